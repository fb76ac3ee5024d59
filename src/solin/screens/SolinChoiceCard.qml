import QtQuick
import Tavrin.Core
import Tavrin.Solin

// One choice among several: a title, a smaller description, a radio ring (or an `icon` glyph on a tile), and a
// "Coming soon" pill when `comingSoon`. The chosen card has a 2-wide accent border. A card without an action
// (`enabled: false`) is drawn faded (its shapes at 55 %, its texts as faint as still reads) and ignores taps.
Rectangle {
    id: card

    property string title: ""
    property string description: ""
    property bool chosen: false
    property string icon: ""
    property bool comingSoon: false

    signal tapped()

    width: parent ? parent.width : 400
    implicitHeight: Math.max(64, texts.implicitHeight + 28)
    radius: 16
    color: SolinColors.panel
    border.width: chosen ? 2 : 1
    border.color: faded(chosen ? SolinColors.accent : SolinColors.idleBorder, SolinColors.panel)

    // A colour as the faded card shows it: 55 % over what it stands on, texts kept readable.
    function faded(colour, behind) {
        return enabled ? colour : Qt.tint(behind, Qt.rgba(colour.r, colour.g, colour.b, 0.55))
    }
    function shown(colour, behind) {
        return enabled ? colour : AppTheme.readable(faded(colour, behind), behind)
    }

    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checked: chosen

    Item {
        id: mark
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        Rectangle {
            visible: card.icon === ""
            anchors.centerIn: parent
            width: 22
            height: 22
            radius: 11
            color: "transparent"
            border.width: card.chosen ? 7 : 2
            border.color: card.faded(card.chosen ? SolinColors.accent : SolinColors.radio, SolinColors.panel)
        }
        Rectangle {
            visible: card.icon !== ""
            anchors.fill: parent
            radius: 10
            color: SolinColors.field
            Text {
                anchors.centerIn: parent
                text: card.icon
                color: card.shown(SolinColors.accent, SolinColors.field)
                font.pixelSize: 20
            }
        }
    }

    Column {
        id: texts
        anchors.left: mark.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Row {
            spacing: 10
            width: parent.width
            Text {
                id: titleText
                objectName: card.objectName !== "" ? card.objectName + ".title" : ""
                width: Math.min(implicitWidth, parent.width - (soon.visible ? soon.width + 10 : 0))
                text: card.title
                color: card.shown(SolinColors.text, SolinColors.panel)
                font.pixelSize: 17
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            SolinPill {
                id: soon
                visible: card.comingSoon
                text: "Coming soon"
                textColour: card.shown(SolinColors.secondary, SolinColors.field)
            }
        }
        Text {
            width: parent.width
            visible: card.description !== ""
            text: card.description
            color: card.shown(SolinColors.secondary, SolinColors.panel)
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: card.enabled
        onClicked: card.tapped()
    }
}
