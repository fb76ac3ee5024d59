import QtQuick
import Tavrin.Core

// A section heading of the settings: the title in capitals, small, bold, grey and letter-spaced.
//   SectionTitle { title: "Who is serving" }
Text {
    property string title: ""

    width: parent ? parent.width : implicitWidth
    topPadding: 10
    leftPadding: 4
    text: title.toUpperCase()
    font.pixelSize: 13
    font.weight: Font.Bold
    font.letterSpacing: 1.4
    color: AppTheme.darkTextMuted
    elide: Text.ElideRight
}
