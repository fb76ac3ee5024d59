import QtQuick
import Tavrin.Core

// A small heading in capitals over a part of a screen or sheet.
Text {
    color: AppTheme.darkTextMuted
    font.pixelSize: 13
    font.weight: Font.Bold
    font.letterSpacing: 1
}
