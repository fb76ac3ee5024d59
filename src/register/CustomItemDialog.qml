import QtQuick
import Tavrin.Core

// "Custom item": what it is, its price and a note for the kitchen, each typed on the keypad, and where it prints.
// "Add" (on once a station is chosen) answers the four texts; "Cancel" nothing. The name and the note are typed in
// sentence capitals and kept as typed.
AppDialog {
    id: dialog

    property string station: ""
    // What amounts start with: the shop currency's symbol.
    property string prefix: "£ "

    objectName: "register.customItem"
    title: "Custom item"

    function ask(field, title, number) {
        TouchKeyboard.askWithKeyboard(field, title, { initial: field.text, mode: number ? "number" : "text",
                                                       prefix: number ? field.prefix : "",
                                                       capitals: number ? "" : "sentence" }).then(text => {
            if (text !== undefined)
                field.text = text
        })
    }

    AppTextField {
        id: name
        objectName: "customItem.name"
        width: parent ? parent.width : 400
        readOnly: true
        placeholderText: "What is it?"
        inputMethodHints: Qt.ImhNoPredictiveText
        TapHandler { onTapped: dialog.ask(name, "What is it?", false) }
    }
    AppTextField {
        id: price
        objectName: "customItem.price"
        property string prefix: dialog.prefix
        width: parent ? parent.width : 400
        readOnly: true
        placeholderText: "Price"
        leftPadding: 40
        Text { x: 16; anchors.verticalCenter: parent.verticalCenter; text: price.prefix; color: AppTheme.darkTextMuted; font.pixelSize: 16 * AppTheme.textFactor }
        TapHandler { onTapped: dialog.ask(price, "Price", true) }
    }
    AppTextField {
        id: note
        objectName: "customItem.note"
        width: parent ? parent.width : 400
        readOnly: true
        placeholderText: "Note for the kitchen (optional)"
        TapHandler { onTapped: dialog.ask(note, "Note for the kitchen", false) }
    }
    Text {
        text: dialog.station === "" ? "Prints at — choose one" : "Prints at"
        color: dialog.station === "" ? AppPalette.red400 : AppTheme.darkTextMuted
        font.pixelSize: 12 * AppTheme.textFactor
        font.weight: Font.Bold
    }
    Row {
        spacing: 8
        SeatChip { objectName: "customItem.kitchen"; label: "Kitchen"; chosen: dialog.station === "kitchen"; onTapped: dialog.station = "kitchen" }
        SeatChip { objectName: "customItem.bar"; label: "Bar"; chosen: dialog.station === "bar"; onTapped: dialog.station = "bar" }
    }

    actions: [
        AppButton {
            objectName: "customItem.cancel"
            kind: "text"
            text: "Cancel"
            backdrop: AppTheme.darkSurface
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "customItem.add"
            text: "Add"
            enabled: dialog.station !== ""
            backdrop: AppTheme.darkSurface
            onClicked: dialog.answer({ name: name.text, price: price.text, note: note.text, station: dialog.station })
        }
    ]
}
