import QtQuick
import Tavrin.Core

// A section heading of the diagnostics screens: small, bold, grey, letter-spaced capitals.
//   DiagHeading { text: "CHOOSE A PRINTER" }
Text {
    width: parent ? parent.width : implicitWidth
    topPadding: 14
    bottomPadding: 4
    leftPadding: 4
    font.pixelSize: 13
    font.weight: Font.Bold
    font.letterSpacing: 1.4
    color: AppTheme.darkTextMuted
    elide: Text.ElideRight
}
