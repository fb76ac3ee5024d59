import QtQuick
import Tavrin.Core

// One table of the floor: free, open with what is due, paid, part paid, merged into a group, or being paid by
// someone, with how long it has been open. Everything it draws comes worked out from the floor's grid (the model's
// roles); a tap anywhere on it runs `tapped`. `compact` draws the small tile of a narrow screen. Every text keeps
// its colour's hue and is darkened where it would not read on the tile's ground.
Item {
    id: cell

    property bool compact: false
    property string number: ""
    property string title: ""
    property bool open: false
    property int mark: 0  // 0 none, 1 selected, 2 not selected, 3 paid
    property string chip: ""
    property color chipColour: AppPalette.blue600
    property string line1: ""
    property color line1Colour: AppPalette.black
    property bool line1Large: false
    property string line2: ""
    property color line2Colour: AppPalette.black
    property string since: ""
    property color accent: AppPalette.freeGrey
    property color ground: AppPalette.freeGround
    property color border: AppPalette.freeGrey
    property real borderWidth: 1.5
    property real radius: 14
    property string paying: ""

    signal tapped()

    function ink(colour) { return AppTheme.readable(colour, cell.ground) }

    Rectangle {
        id: card
        objectName: "floorCell.card"
        anchors.fill: parent
        radius: cell.radius
        color: cell.ground
        border.color: cell.border
        border.width: cell.borderWidth
        clip: true

        // The selection mark, or the paid check.
        Rectangle {
            id: mark
            objectName: "floorCell.mark"
            visible: cell.mark !== 0
            width: cell.compact ? 20 : 26
            height: width
            radius: width / 2
            anchors.right: cell.compact ? undefined : parent.right
            anchors.horizontalCenter: cell.compact ? parent.horizontalCenter : undefined
            anchors.top: parent.top
            anchors.margins: cell.compact ? 6 : 10
            // The selected mark's orange (#FF8F00) darkened within its hue, so that the white check keeps 4.5:1.
            color: cell.mark === 1 ? AppPalette.amber700 : cell.mark === 3 ? AppPalette.deepGreen : "transparent"
            border.width: cell.mark === 2 ? 2 : 0
            border.color: AppPalette.gray500
            Text {
                anchors.centerIn: parent
                visible: cell.mark === 1 || cell.mark === 3
                text: "✓"
                color: AppPalette.white
                font.pixelSize: parent.width * 0.7
                font.bold: true
            }
        }

        // The group chip.
        Rectangle {
            id: chipBox
            objectName: "floorCell.chip"
            visible: cell.chip !== ""
            height: cell.compact ? 18 : 22
            width: Math.min(chipText.implicitWidth + 14, parent.width - 16)
            radius: height / 2
            color: cell.chipColour
            anchors.top: parent.top
            anchors.topMargin: cell.compact ? 6 : 10
            anchors.right: cell.compact ? undefined : parent.right
            anchors.rightMargin: 10
            anchors.horizontalCenter: cell.compact ? parent.horizontalCenter : undefined
            Text {
                id: chipText
                anchors.centerIn: parent
                width: parent.width - 10
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: cell.chip
                color: AppTheme.readable(AppPalette.white, cell.chipColour)
                font.pixelSize: (cell.compact ? 10 : 12) * AppTheme.textFactor
                font.bold: true
            }
        }

        // The wide tile: the title row, then the figures at the foot.
        Text {
            objectName: "floorCell.title"
            visible: !cell.compact
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: chipBox.visible ? chipBox.left : mark.visible ? mark.left : parent.right
            anchors.rightMargin: 8
            anchors.top: parent.top
            anchors.topMargin: 10
            text: cell.title
            elide: Text.ElideRight
            color: cell.ink(AppPalette.gray800)
            font.pixelSize: 16 * AppTheme.textFactor
            font.bold: true
        }

        Column {
            visible: !cell.compact
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            spacing: 2

            Text {
                objectName: "floorCell.free"
                visible: !cell.open
                text: "○  " + cell.line1
                color: cell.ink(cell.line1Colour)
                font.pixelSize: 16 * AppTheme.textFactor
                font.bold: true
            }
            Text {
                objectName: "floorCell.line1"
                visible: cell.open && cell.line1 !== ""
                width: parent.width
                elide: Text.ElideRight
                text: cell.line1
                color: cell.ink(cell.line1Colour)
                font.pixelSize: (cell.line1Large ? 22 : 15) * AppTheme.textFactor
                font.bold: true
            }
            Text {
                objectName: "floorCell.line2"
                visible: cell.open && cell.line2 !== ""
                width: parent.width
                elide: Text.ElideRight
                text: cell.line2
                color: cell.ink(cell.line2Colour)
                font.pixelSize: 13 * AppTheme.textFactor
                font.bold: true
            }
            Text {
                objectName: "floorCell.since"
                visible: cell.since !== ""
                width: parent.width
                elide: Text.ElideRight
                text: cell.since
                color: cell.ink(cell.accent)
                font.pixelSize: 12 * AppTheme.textFactor
            }
            Rectangle {
                objectName: "floorCell.paying"
                visible: cell.paying !== ""
                width: Math.min(parent.width, payingText.implicitWidth + 12)
                height: 22
                radius: 11
                color: AppPalette.amber100
                border.color: AppPalette.amber500
                Text {
                    id: payingText
                    anchors.centerIn: parent
                    width: parent.width - 10
                    elide: Text.ElideRight
                    text: "◷ " + cell.paying
                    color: AppTheme.readable(AppPalette.amber700, AppPalette.amber100)
                    font.pixelSize: 12 * AppTheme.textFactor
                    font.bold: true
                }
            }
        }

        // The compact tile: the number, the amount or the linked table, the age.
        Column {
            visible: cell.compact
            anchors.centerIn: parent
            anchors.verticalCenterOffset: chipBox.visible || mark.visible ? 8 : 0
            width: parent.width - 8
            spacing: 1
            Text {
                objectName: "floorCell.number"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: cell.number
                color: cell.ink(AppPalette.gray800)
                font.pixelSize: 22 * AppTheme.textFactor
                font.bold: true
            }
            Text {
                visible: cell.open && cell.line1 !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: cell.line1
                color: cell.ink(cell.line1Colour)
                font.pixelSize: 12 * AppTheme.textFactor
                font.bold: true
            }
            Text {
                visible: cell.since !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: cell.since
                color: cell.ink(cell.accent)
                font.pixelSize: 11 * AppTheme.textFactor
            }
        }
    }

    MouseArea {
        objectName: "floorCell.touch"
        // A small tile keeps its drawn shape; its touch area is at least 48 px around it.
        anchors.centerIn: parent
        width: Math.max(parent.width, 48)
        height: Math.max(parent.height, 48)
        onClicked: cell.tapped()
    }
}
