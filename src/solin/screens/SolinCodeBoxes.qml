import QtQuick
import Tavrin.Core
import Tavrin.Solin

// The entry of a six-digit code: six boxes in a row, each showing one digit in a fixed-width face, under one
// hidden entry that covers the whole row (digits only, at most six, numeric keyboard, no cursor or selection), so
// a tap anywhere focuses it. While it has the focus, the box after the last digit is marked in the accent (the
// sixth stays marked once six are typed); without the focus none is.
//
//   SolinCodeBoxes { objectName: "solin.emailCode"; label: "E-mail code"; text: state.emailCode
//                    onEdited: text => state.emailCode = text }
Item {
    id: boxes

    property alias text: input.text
    property string label: ""
    property bool autofocus: false
    readonly property bool focused: input.activeFocus
    // The marked box, -1 for none.
    readonly property int activeIndex: input.activeFocus ? Math.min(input.text.length, 5) : -1

    signal edited(string text)

    width: parent ? parent.width : 360
    height: 52

    Row {
        id: row
        anchors.fill: parent
        spacing: 8
        Repeater {
            model: 6
            delegate: Rectangle {
                required property int index
                width: (row.width - 5 * row.spacing) / 6
                height: 52
                radius: 10
                color: SolinColors.field
                border.width: index === boxes.activeIndex ? 1.5 : 1
                border.color: index === boxes.activeIndex ? SolinColors.accent : SolinColors.idleBorder
                Text {
                    anchors.centerIn: parent
                    text: index < input.text.length ? input.text.charAt(index) : ""
                    color: SolinColors.text
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: 26
                    font.weight: Font.Bold
                }
            }
        }
    }

    TextInput {
        id: input
        // The title the application's own number pad shows over it.
        property string label: boxes.label
        objectName: boxes.objectName !== "" ? boxes.objectName + ".entry" : ""
        anchors.fill: parent
        color: "transparent"
        font.pixelSize: 1
        cursorVisible: false
        cursorDelegate: Item {}
        selectByMouse: false
        persistentSelection: false
        // Room for a pasted code with blanks between its digits; only the first six digits stay.
        maximumLength: 64
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
        // With the application's own number pad the boxes wait for a tap: taking the focus by themselves would
        // open the pad over the page before it has been read.
        focus: boxes.autofocus && !TouchKeyboard.installed
        Accessible.role: Accessible.EditableText
        Accessible.name: boxes.label
        onTextChanged: {
            const digits = text.replace(/[^0-9]/g, "").substring(0, 6)
            if (digits !== text)
                text = digits
        }
        onTextEdited: boxes.edited(text)
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => { input.forceActiveFocus(); Qt.inputMethod.show(); mouse.accepted = true }
        }
    }
}
