import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The application's one-line text field: a dark field with light 16 px text, a muted placeholder, a line in the
// primary colour while it has the focus, at least 52 px high. Use it in place of a bare TextField; everything of
// TextField (`text`, `placeholderText`, `readOnly`, `inputMethodHints`, `accepted`, ...) works as there.
//
//   AppTextField { placeholderText: "https://api.yourbrand.example"; onAccepted: ... }
//
// `error`: true draws the frame in the error colour (the message itself is the screen's own text).
TextField {
    id: control

    property bool error: false

    implicitWidth: Math.max(AppTheme.touchTarget * 4, implicitBackgroundWidth + leftInset + rightInset)
    implicitHeight: Math.max(52, contentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    font.pixelSize: AppTheme.bodyTextSize
    color: AppTheme.darkText
    placeholderTextColor: AppTheme.darkTextMuted
    selectionColor: AppColors.primary
    selectedTextColor: AppTheme.labelOn(AppColors.primary)
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        implicitWidth: AppTheme.touchTarget * 4
        implicitHeight: 52
        radius: 12
        color: AppTheme.darkField
        border.width: control.activeFocus || control.error ? 2 : 1
        border.color: control.error ? AppTheme.errorText
                                    : control.activeFocus ? AppTheme.readable(AppColors.primary, AppTheme.darkField)
                                                          : AppTheme.darkLine
    }
}
