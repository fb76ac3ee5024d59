import QtQuick
import Tavrin.Core

// One way to start on the welcome view. Without an action (`enabled` false) it does nothing when touched, and looks
// it: a filled card turns grey and the symbol turns grey, while every text stays readable.
Rectangle {
    id: card

    property string icon: ""
    property color iconColor: AppPalette.gray100
    property string title: ""
    property string subtitle: ""
    property bool large: false
    property bool primary: false
    // The theme's primary colour (filled cards).
    property color primaryColor: AppPalette.brandPrimary

    signal tapped()

    implicitWidth: 420
    implicitHeight: Math.max(large ? 104 : 84, texts.implicitHeight + (large ? 40 : 28))
    radius: 14
    color: primary ? (enabled ? primaryColor : AppPalette.darkControlDisabled) : AppTheme.darkSurface
    border.width: primary ? 0 : 1
    border.color: AppTheme.darkLine

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: if (card.enabled) card.tapped()

    Text {
        id: glyph
        x: card.large ? 24 : 18
        anchors.verticalCenter: parent.verticalCenter
        width: card.large ? 44 : 36
        horizontalAlignment: Text.AlignHCenter
        text: card.icon
        color: !card.enabled ? AppTheme.readable(AppTheme.darkTextMuted, card.color)
               : card.primary ? AppTheme.labelOn(card.color) : AppTheme.readable(card.iconColor, card.color)
        font.pixelSize: card.large ? 34 : 28
    }

    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: card.large ? 18 : 14
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "cardTitle"
            width: parent.width
            text: card.title
            color: card.primary ? AppTheme.labelOn(card.color) : AppTheme.darkText
            font.pixelSize: card.large ? 20 : 17
            font.bold: true
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "cardSubtitle"
            width: parent.width
            text: card.subtitle
            // On a filled card a pale tint of the card, as light (or dark) as it must be to stay readable there.
            color: card.primary ? AppTheme.readable(Qt.tint(AppTheme.labelOn(card.color), Qt.rgba(card.color.r, card.color.g, card.color.b, 0.12)),
                                                    card.color)
                                : AppTheme.darkTextMuted
            font.pixelSize: card.large ? 15 : 13.5
            wrapMode: Text.WordWrap
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: card.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
