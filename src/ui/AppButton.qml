import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The application's button. Use it for every action on every screen (never a bare Button).
//
//   AppButton { text: "Save"; onClicked: ... }                    filled: the brand's primary colour, white label
//   AppButton { kind: "tonal"; text: "Mobile Till" }             tonal: a raised dark surface with a light label
//   AppButton { kind: "text"; text: "Back" }                     text: no fill, a label in the primary colour
//   AppButton { kind: "text"; danger: true; text: "Unpair" }     danger: the same in red, for what cannot be undone
//
// Properties beside Button's own (`text`, `enabled`, `clicked`, ...):
//   kind     "filled" (default), "tonal" or "text"
//   danger   red instead of the primary colour
//   colour   the fill of a filled button (default the brand's primary colour, or red when `danger`)
//   backdrop the colour the button stands on (default the dark screen background); text and tonal labels keep
//            4.5:1 on it
// At least 48 px in both directions (50 high; filled at least 150 wide, the others 120, as the theme asks), bold
// 16 px labels, and labels that keep 4.5:1 on their fill in every state, disabled included (no fading). Taps do
// not take the keyboard focus from the screen, so the screen's back key keeps working.
Button {
    id: control

    property string kind: "filled"
    property bool danger: false
    property color colour: danger ? AppTheme.danger : AppColors.primary
    property color backdrop: AppTheme.darkBackground

    readonly property bool filled: kind === "filled"
    readonly property bool tonal: kind === "tonal"
    // What is drawn under the label now.
    readonly property color fill: {
        if (filled) {
            if (!enabled)
                return AppPalette.darkControlDisabled
            return down ? Qt.darker(colour, 1.2) : colour
        }
        if (tonal)
            return down ? Qt.lighter(AppTheme.darkControl, 1.35) : AppTheme.darkControl
        return down ? Qt.lighter(backdrop, 1.6) : backdrop
    }
    readonly property color labelColour: {
        if (filled)
            return enabled ? AppTheme.labelOn(fill) : AppTheme.readable(AppTheme.darkText, fill)
        if (!enabled)
            return AppTheme.readable(AppTheme.darkTextMuted, fill)
        if (tonal)
            return danger ? AppTheme.readable(colour, fill) : AppTheme.readable(AppTheme.darkText, fill)
        return AppTheme.readable(colour, fill)
    }

    implicitWidth: Math.max(filled ? AppTheme.filledButtonMinWidth : AppTheme.textButtonMinWidth,
                            implicitContentWidth + 2 * 20)
    implicitHeight: Math.max(AppTheme.buttonHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    // 20 each side where the button has the room; a narrower one (a key of one sign) gives its label the room it
    // needs first, so that the label is never cut short.
    leftPadding: Math.max(2, Math.min(20, (width - implicitContentWidth) / 2))
    rightPadding: Math.max(2, Math.min(20, (width - implicitContentWidth) / 2))
    focusPolicy: Qt.TabFocus
    font.pixelSize: AppTheme.actionTextSize
    font.weight: filled ? Font.ExtraBold : Font.Bold

    contentItem: Text {
        objectName: control.objectName !== "" ? control.objectName + ".label" : ""
        text: control.text
        font: control.font
        color: control.labelColour
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
    }

    background: Rectangle {
        implicitWidth: AppTheme.touchTarget
        implicitHeight: AppTheme.touchTarget
        radius: AppTheme.buttonRadius
        // A text button is drawn only while it is pressed.
        color: control.kind === "text" && !control.down ? "transparent" : control.fill
        border.width: control.tonal || control.visualFocus ? 1 : 0
        border.color: control.visualFocus ? control.labelColour : AppTheme.darkLine
    }
}
