import QtQuick
import Tavrin.Core
import Tavrin.Waiter

// One order on the waiter's orders screen: the title (the table, else the order type), its age in minutes (grey,
// amber from 10, red from 18), "READY" when it is, its short reference, what it holds on two lines, and the
// COLLECT key when the card has one (green when ready; off while its collect is under way). The edge stripe is
// green when ready, amber while preparing. A `faded` card (an earlier order) is drawn greyed: its ground and
// lines in grey, its texts in a grey that still reads 4.5:1 (a card at 55% opacity would not).
Rectangle {
    id: card

    property string title: ""
    property int age: 0
    property int tone: 0
    property bool ready: false
    property bool preparing: false
    property string ref: ""
    property string summary: ""
    property bool collectable: false
    property bool collecting: false
    property bool faded: false

    signal collect()

    readonly property color ageColour: faded ? AppPalette.gray600 : tone === 2 ? AppPalette.red700 : tone === 1 ? AppPalette.amber800 : AppPalette.gray600

    implicitHeight: Math.max(76, lines.implicitHeight + 24)
    radius: 12
    color: faded ? AppPalette.gray100 : ready ? AppPalette.green50 : AppPalette.white
    border.color: faded ? AppPalette.gray200 : ready ? AppPalette.green600 : AppPalette.gray200
    border.width: ready ? 1.8 : 1
    clip: true

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 6
        radius: 3
        color: card.faded ? AppPalette.gray300 : card.ready ? AppPalette.green600 : card.preparing ? AppPalette.amber500 : AppPalette.gray300
    }

    Column {
        id: lines
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: key.visible ? key.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Row {
            width: parent.width
            spacing: 8
            Text {
                id: titleText
                objectName: "card.title"
                text: card.title
                color: card.faded ? AppPalette.gray600 : card.ready ? AppPalette.green900 : AppPalette.gray900
                font.pixelSize: WaiterType.cardTitle
                font.weight: Font.Black
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width - ageText.width - readyTag.width - refText.width - 24)
            }
            Text {
                id: ageText
                objectName: "card.age"
                anchors.baseline: titleText.baseline
                text: card.age + " min"
                color: card.ageColour
                font.pixelSize: WaiterType.small
                font.bold: card.tone > 0
            }
            Rectangle {
                id: readyTag
                visible: card.ready
                width: visible ? tagText.implicitWidth + 12 : 0
                height: tagText.implicitHeight + 4
                radius: 4
                color: AppPalette.green800
                anchors.verticalCenter: titleText.verticalCenter
                Text {
                    id: tagText
                    anchors.centerIn: parent
                    text: "READY"
                    color: AppPalette.white
                    font.pixelSize: WaiterType.small
                    font.bold: true
                }
            }
            Item {
                width: Math.max(0, parent.width - titleText.width - ageText.width - readyTag.width - refText.width - 32)
                height: 1
            }
            Text {
                id: refText
                anchors.baseline: titleText.baseline
                text: "#" + card.ref
                color: AppPalette.gray600
                font.pixelSize: WaiterType.small
            }
        }
        Text {
            objectName: "card.summary"
            width: parent.width
            text: card.summary
            color: card.faded ? AppPalette.gray600 : AppPalette.gray700
            font.pixelSize: WaiterType.small
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    Rectangle {
        id: key
        objectName: "card.collect"
        visible: card.collectable
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 68
        color: card.ready ? AppPalette.green700 : AppPalette.gray200
        opacity: card.collecting ? 0.6 : 1
        Column {
            anchors.centerIn: parent
            spacing: 2
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "✔"
                color: card.ready ? AppPalette.white : AppPalette.gray700
                font.pixelSize: WaiterType.cardTitle + 4
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                horizontalAlignment: Text.AlignHCenter
                text: "COLLECT"
                color: card.ready ? AppPalette.white : AppPalette.gray700
                font.pixelSize: WaiterType.small
                font.bold: true
                // The key is 68 wide whatever the type scale: the word shrinks to fit it.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
            }
        }
        MouseArea {
            objectName: "card.collect.touch"
            anchors.fill: parent
            enabled: !card.collecting
            onClicked: card.collect()
        }
    }
}
