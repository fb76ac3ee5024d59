pragma Singleton
import QtQuick
import Tavrin.Core

// The type scale of the shared screens: a font size drawn with the theme's text factor (1 on a till; a handset's
// where its screens scale their text). A binding that sizes its font with `px` follows the factor when it changes.
QtObject {
    readonly property real factor: AppTheme.textFactor

    function px(size) {
        return size * factor
    }
}
