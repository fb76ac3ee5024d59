import QtQuick
import Tavrin.Core
import Tavrin.Kiosk

// The kiosk's page and dialog heading: the text in upper-case serif letters over a short gold rule, in a column as
// narrow as its content (at most `maxWidth` when one is given, the text wrapping within it).
//
//   KioskHeading { text: Strings.t("where_eat"); size: 52; colour: AppPalette.white }
//
// Properties: text, size (font size in logical pixels), centred (centre both; otherwise both start at the leading
// edge), colour (the text), accent (the rule, the kiosk's gold), maxWidth.
Column {
    id: heading

    property string text: ""
    property real size: 26
    property bool centred: false
    property color colour: AppPalette.nearBlack
    property color accent: AppPalette.kioskGold
    property real maxWidth: 0

    spacing: 9

    Text {
        id: label
        objectName: "kioskHeadingText"
        text: heading.text.toUpperCase()
        font.family: "serif"
        font.pixelSize: heading.size
        font.letterSpacing: KioskScreens.headingLetterSpacing(heading.size)
        lineHeight: 1.05
        color: heading.colour
        wrapMode: Text.WordWrap
        width: heading.maxWidth > 0 ? Math.min(implicitWidth, heading.maxWidth) : implicitWidth
        horizontalAlignment: heading.centred ? Text.AlignHCenter : (LayoutMirroring.enabled ? Text.AlignRight
                                                                                           : Text.AlignLeft)
    }

    Rectangle {
        objectName: "kioskHeadingRule"
        width: 32
        height: 1.5
        color: heading.accent
        x: heading.centred ? (label.width - width) / 2 : 0
    }
}
