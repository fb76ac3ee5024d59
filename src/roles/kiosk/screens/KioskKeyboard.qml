import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The kiosk's on-screen keyboard, drawn at the foot of a screen on a warm grey panel. It keeps no text: each press
// goes to its owner, which decides what it means.
//
//   KioskKeyboard {
//       capitals: true; digits: true; noSpace: true
//       onKey: text => code += text          // a character key's character, or " " for the space key
//       onBackspace: …; onClear: …; onDone: …
//   }
//
// The character rows (the digits first with `digits`; capitals with `capitals`, small letters otherwise) each span
// the panel, their keys sharing it equally; the bottom row holds clear (3 shares), space (6, not with `noSpace`),
// backspace (3) and done (3). Keys are 62 high with 3 between them, rows 8 apart. This hardware gives no haptic
// feedback, so a tap only runs the key's action.
Rectangle {
    id: keyboard

    property bool digits: false
    property bool capitals: false
    property bool noSpace: false

    signal key(string text)
    signal backspace()
    signal clear()
    signal done()

    readonly property real gap: 3

    color: AppPalette.kioskKeyPanel
    implicitWidth: 820
    implicitHeight: rows.implicitHeight + 2 * 12

    function labelOf(name) {
        if (name === "clear")
            return Strings.language && Strings.t("clear")
        if (name === "space")
            return (Strings.language && Strings.t("space")).toLowerCase()
        if (name === "done")
            return Strings.language && Strings.t("done")
        return "⌫"
    }

    function press(name) {
        if (name === "clear")
            keyboard.clear()
        else if (name === "space")
            keyboard.key(" ")
        else if (name === "backspace")
            keyboard.backspace()
        else
            keyboard.done()
    }

    // One key: a label (or the backspace sign), its share of the row and its kind.
    component Key: Button {
        id: keyButton

        property string label: ""
        property string kind: "normal"
        property bool sign: false

        readonly property color fill: {
            const base = kind === "primary" ? AppColors.accent
                       : kind === "muted" ? AppPalette.kioskKeyMuted : AppPalette.white
            return down ? Qt.darker(base, 1.12) : base
        }

        height: 62
        focusPolicy: Qt.NoFocus
        padding: 2
        font.pixelSize: sign || label.length === 1 ? 26 : 18
        font.weight: label.length === 1 ? Font.ExtraBold : Font.Bold

        contentItem: Text {
            text: keyButton.label
            font: keyButton.font
            color: keyButton.kind === "primary" ? AppTheme.labelOn(keyButton.fill)
                 : keyButton.kind === "muted" ? AppTheme.readable(AppPalette.gray700, keyButton.fill)
                 : AppPalette.nearBlack
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: 10
            color: keyButton.fill
        }
    }

    Column {
        id: rows
        x: 12
        y: 12
        width: keyboard.width - 24
        spacing: 8

        Repeater {
            model: KioskScreens.keyboardRows(keyboard.digits, keyboard.capitals)

            delegate: Row {
                id: row
                required property string modelData
                objectName: "kioskKeyRow"
                width: rows.width
                spacing: keyboard.gap

                Repeater {
                    model: row.modelData.split("")

                    delegate: Key {
                        required property string modelData
                        objectName: "kioskKey." + modelData
                        label: modelData
                        width: (row.width - keyboard.gap * (row.modelData.length - 1)) / row.modelData.length
                        onClicked: keyboard.key(modelData)
                    }
                }
            }
        }

        Row {
            id: bottomRow
            objectName: "kioskKeyBottomRow"
            width: rows.width
            spacing: keyboard.gap

            readonly property var row: KioskScreens.bottomKeys(keyboard.noSpace)
            readonly property int shares: row.reduce((sum, k) => sum + k.shares, 0)

            Repeater {
                model: bottomRow.row

                delegate: Key {
                    required property var modelData
                    objectName: "kioskKey." + modelData.key
                    label: keyboard.labelOf(modelData.key)
                    sign: modelData.key === "backspace"
                    kind: modelData.kind
                    width: (bottomRow.width - keyboard.gap * (bottomRow.row.length - 1)) * modelData.shares / bottomRow.shares
                    onClicked: keyboard.press(modelData.key)
                }
            }
        }
    }
}
