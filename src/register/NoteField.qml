import QtQuick
import Tavrin.Core

// The kitchen note of a line, shared by every note field of the picker.
Column {
    id: field

    required property QtObject picker
    property string label: ""
    property string hint: ""
    property bool focusWhenShown: false

    spacing: 4

    Text { text: field.label; color: AppTheme.darkTextMuted; font.pixelSize: 13 * AppTheme.textFactor; font.weight: Font.Bold }
    AppTextField {
        id: input
        objectName: "picker.note"
        width: field.width
        placeholderText: field.hint
        text: field.picker.note
        onTextEdited: field.picker.note = text
        onVisibleChanged: if (visible && field.focusWhenShown) forceActiveFocus()
    }
}
