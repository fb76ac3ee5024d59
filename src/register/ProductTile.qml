import QtQuick
import Tavrin.Core

// A product: its pastel colour under its picture, a star for a favourite and a badge for take-away only, the name
// and price on a dark band, the count on the ticket, and a pulsing red frame while it holds an allergy in force.
// A tap sells it; a long press marks or unmarks it as a favourite.
Item {
    id: tile

    property bool narrow: false
    property string name: ""
    property string price: ""
    property string thumb: ""
    property int count: 0
    property bool featured: false
    property bool takeawayOnly: false
    property bool flagged: false
    property color colour: AppPalette.orange100

    signal tapped()
    signal held()

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 10
        color: tile.colour
        clip: true

        Image {
            anchors.fill: parent
            visible: tile.thumb !== "" && status === Image.Ready
            source: tile.thumb !== "" ? Pictures.sizedImage(tile.thumb, 300) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        Text {
            x: 8
            y: 6
            visible: tile.featured && !tile.takeawayOnly
            text: "★"
            color: AppPalette.amber700
            font.pixelSize: 18 * AppTheme.textFactor
        }
        Rectangle {
            x: 6
            y: 6
            visible: tile.takeawayOnly
            width: badge.implicitWidth + 12
            height: 22
            radius: 6
            color: AppPalette.gray800
            Text { id: badge; anchors.centerIn: parent; text: "Takeaway only"; color: AppPalette.white; font.pixelSize: 11 * AppTheme.textFactor; font.weight: Font.Bold }
        }
        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            visible: tile.count > 0
            width: Math.max(26, countText.implicitWidth + 12)
            height: 26
            radius: 13
            color: AppColors.primary
            Text { id: countText; anchors.centerIn: parent; text: tile.count; color: AppTheme.labelOn(AppColors.primary); font.pixelSize: 14 * AppTheme.textFactor; font.weight: Font.Black }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: band.implicitHeight + 10
            color: Qt.rgba(0, 0, 0, 0.62)
            Column {
                id: band
                anchors.centerIn: parent
                width: parent.width - 10
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.name
                    color: AppPalette.white
                    font.pixelSize: 14 * AppTheme.textFactor
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                    maximumLineCount: tile.narrow ? 6 : 4
                    elide: Text.ElideRight
                }
                Text {
                    property bool whole: true
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.price
                    color: AppPalette.white
                    font.pixelSize: 13 * AppTheme.textFactor
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    elide: Text.ElideRight
                }
            }
        }
    }

    // The allergy pulse: a red frame whose opacity swings between 0.25 and 1 every 550 ms.
    Rectangle {
        objectName: "productTile.allergy"
        anchors.fill: parent
        visible: tile.flagged
        radius: 14
        color: "transparent"
        border.width: 3
        border.color: AppPalette.red700
        SequentialAnimation on opacity {
            running: tile.flagged
            loops: Animation.Infinite
            NumberAnimation { from: 0.25; to: 1; duration: 550 }
            NumberAnimation { from: 1; to: 0.25; duration: 550 }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: tile.tapped()
        onPressAndHold: tile.held()
    }
}
