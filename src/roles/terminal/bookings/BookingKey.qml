import QtQuick
import Tavrin.Core

// One action button of the booking detail: outlined, at least 110 by 50, its label red for a harmful step.
AppButton {
    property bool dangerous: false
    property color surface: AppTheme.darkSurface

    kind: "tonal"
    danger: dangerous
    colour: dangerous ? AppPalette.red700 : AppColors.primary
    backdrop: surface
    implicitWidth: Math.max(110, implicitContentWidth + 40)
    implicitHeight: 50
}
