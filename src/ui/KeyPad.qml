import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The application's own keypad in a bottom sheet. DONE answers the typed text (possibly ""); CANCEL or a
// dismissal answers nothing. Opened with `TouchKeyboard.askWithKeyboard` or by a number field's focus. What it opens
// with is shown as chosen: the first key typed replaces it, "⌫" edits it. In text mode ⇧ gives the next letter as a
// capital; a pad asked for sentence capitals starts so. A physical keyboard types into it too: digits, letters as
// it types them, the space bar, Backspace, and Enter for DONE.
AppSheet {
    id: root

    property string title: ""
    property string initial: ""
    // "text" or "number"
    property string mode: "text"
    property string prefix: ""
    // "sentence": the text starts with a capital and goes on in small letters.
    property string capitals: ""

    maxWidth: mode === "number" ? 480 : 900

    KeyPadState {
        id: pad
        mode: root.mode
        text: root.initial
        capitals: root.capitals
    }

    component PadKey: Rectangle {
        id: key
        property string label: ""
        property bool shaded: false
        property color face: shaded ? AppPalette.darkControlPressed : AppTheme.darkControl
        signal tapped()
        height: 62
        radius: 10
        color: face
        border.width: 1
        border.color: AppTheme.darkLine
        Text {
            anchors.centerIn: parent
            text: key.label
            font.pixelSize: key.label.length > 1 ? 18 : 24
            font.bold: true
            color: AppTheme.labelOn(key.face)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: key.tapped()
        }
    }

    contentItem: Column {
        id: body
        spacing: 8
        focus: true

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                root.answer(pad.text)
                event.accepted = true
            } else {
                event.accepted = pad.press(event.key, event.text)
            }
        }

        Text {
            objectName: "padTitle"
            width: root.availableWidth
            text: root.title
            font.pixelSize: 18
            font.bold: true
            color: AppTheme.darkText
            elide: Text.ElideRight
        }

        Rectangle {
            width: root.availableWidth
            height: 64
            radius: 10
            color: "white"
            border.color: AppPalette.gray300
            TextMetrics { id: prefixWidth; font: typed.font; text: root.prefix }
            TextMetrics { id: chosenWidth; font: typed.font; text: pad.text }
            // What the pad opened with, shown as chosen until a key is pressed.
            Rectangle {
                objectName: "padChosen"
                visible: pad.chosen
                x: 12 + prefixWidth.advanceWidth - 2
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(chosenWidth.advanceWidth + 4, parent.width - x - 8)
                height: 44
                radius: 4
                color: AppPalette.blue200
            }
            Text {
                id: typed
                objectName: "padText"
                anchors.fill: parent
                anchors.margins: 12
                verticalAlignment: Text.AlignVCenter
                text: root.prefix + pad.text
                font.pixelSize: 30
                font.bold: true
                color: AppPalette.gray900
                elide: Text.ElideLeft
            }
        }

        Repeater {
            model: pad.rows
            Row {
                id: keyRow
                readonly property var keys: modelData
                // SPACE takes four shares of its row and ⌫ beside it two; other keys one each.
                readonly property int shares: {
                    let n = 0
                    for (let i = 0; i < keys.length; ++i)
                        n += keys[i] === "SPACE" ? 4 : (keys[i] === "⌫" && keys.length === 2 ? 2 : 1)
                    return n
                }
                width: root.availableWidth
                spacing: 6
                Repeater {
                    model: keyRow.keys
                    PadKey {
                        readonly property string typed: pad.shift ? modelData.toUpperCase() : modelData
                        objectName: "padKey_" + typed
                        readonly property int share: modelData === "SPACE" ? 4 : (modelData === "⌫" && keyRow.keys.length === 2 ? 2 : 1)
                        width: (keyRow.width - keyRow.spacing * (keyRow.keys.length - 1)) * share / keyRow.shares
                        label: typed
                        shaded: modelData === "⌫" || modelData === "⇧"
                        face: modelData === "⇧" && pad.shift ? AppTheme.darkText : (shaded ? AppPalette.darkControlPressed : AppTheme.darkControl)
                        onTapped: pad.tap(typed)
                    }
                }
            }
        }

        Row {
            width: root.availableWidth
            spacing: 6
            PadKey {
                objectName: "padCancel"
                width: (parent.width - parent.spacing) / 2
                label: "CANCEL"
                shaded: true
                onTapped: root.answer(undefined)
            }
            PadKey {
                objectName: "padDone"
                width: (parent.width - parent.spacing) / 2
                label: "DONE"
                face: AppTheme.success
                onTapped: root.answer(pad.text)
            }
        }
    }
}
