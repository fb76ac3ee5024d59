import QtQuick
import Tavrin.Core

// A section heading of the booking form and its pickers: size 16, heaviest, with 8 px below it.
Text {
    bottomPadding: 8
    color: AppTheme.darkText
    font.pixelSize: 16
    font.weight: Font.Black
}
