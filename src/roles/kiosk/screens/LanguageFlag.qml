import QtQuick
import Tavrin.Core

// A language's flag, `h` high and 1.5 h wide with corners of 0.16 h. The application carries no flag pictures, so
// the language's two-letter mark is drawn: heavy capitals in the brand's primary colour (moved within its hue to
// stay readable) on a 10 % tint of it with a 35 % border.
Rectangle {
    id: flag

    property string code: "en"
    property real h: 22

    readonly property color tint: Qt.rgba(AppColors.primary.r, AppColors.primary.g, AppColors.primary.b, 0.10)
    readonly property color ground: Qt.tint(AppPalette.white, tint)

    width: h * 1.5
    height: h
    radius: 0.16 * h
    color: ground
    border.width: Math.max(1, h * 0.05)
    border.color: Qt.rgba(AppColors.primary.r, AppColors.primary.g, AppColors.primary.b, 0.35)

    Text {
        anchors.centerIn: parent
        text: Strings.languageMark(flag.code)
        font.pixelSize: 0.55 * flag.h
        font.weight: Font.Black
        color: AppTheme.readable(AppColors.primary, flag.ground)
    }
}
