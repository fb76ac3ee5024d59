import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The application's dialog: a dark panel in the middle of the window over a dimmed screen, with a title, a text,
// any content of the caller's and a row of buttons. It answers once per opening, as AppSheet does.
//
//   AppDialog {
//       id: ask
//       title: "Branch master?"
//       text: "..."
//       cancelText: "No"            // answers false
//       confirmText: "Yes"          // answers true
//       onAnswered: value => { if (value === true) ... }   // undefined: dismissed
//   }
//   ask.open()
//
// Properties beside AppSheet's (`answered`, `answer(value)`, `dismissable`, `maxWidth`):
//   title, text    the heading and the message (either may be empty)
//   cancelText     the left button, answering false (empty: none)
//   confirmText    the right button, answering true (empty: none)
//   danger         the confirming button in red, for what cannot be undone
//   confirmColour  the confirming button's fill (default the brand's primary colour, red when `danger`)
//   confirmKind    the confirming button's AppButton kind ("filled" by default; "text" for a red-text "Unpair")
//   actions        further buttons (AppButton) before those two, answering what their own onClicked gives
// Children given to it go between the text and the buttons (a field, a list). Width: `maxWidth` (520), at most the
// window's width less 88. Its parts are named for tests: "confirmTitle", "confirmText", "confirmCancel", "confirmOk".
AppSheet {
    id: dialog

    property string title: ""
    property string text: ""
    property string cancelText: ""
    property string confirmText: ""
    property bool danger: false
    property color confirmColour: danger ? AppTheme.danger : AppColors.primary
    property string confirmKind: "filled"
    property alias actions: extraActions.data
    default property alias content: body.data

    centred: true
    maxWidth: 520
    padding: 28

    // Laid out by the time it reports `opened`, so a touch straight after finds every button where it is drawn.
    onOpened: {
        body.forceLayout()
        buttonRow.forceLayout()
        column.forceLayout()
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        contentWidth: width
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 16

            Text {
                objectName: "confirmTitle"
                width: parent.width
                visible: dialog.title !== ""
                text: dialog.title
                font.pixelSize: AppTheme.dialogTitleSize
                font.weight: Font.ExtraBold
                color: AppTheme.darkText
                wrapMode: Text.WordWrap
            }

            Text {
                objectName: "confirmText"
                width: parent.width
                visible: dialog.text !== ""
                text: dialog.text
                font.pixelSize: AppTheme.dialogTextSize
                lineHeight: AppTheme.dialogLineHeight
                color: AppPalette.gray300
                wrapMode: Text.WordWrap
            }

            Column {
                id: body
                width: parent.width
                spacing: 12
                visible: children.length > 0
            }

            // Right-aligned; buttons that do not fit beside each other go to the next line.
            Flow {
                id: buttonRow
                width: parent.width
                layoutDirection: Qt.RightToLeft
                spacing: 12

                AppButton {
                    objectName: "confirmOk"
                    visible: dialog.confirmText !== ""
                    text: dialog.confirmText
                    kind: dialog.confirmKind
                    danger: dialog.danger
                    colour: dialog.confirmColour
                    backdrop: AppTheme.darkSurface
                    onClicked: dialog.answer(true)
                }
                AppButton {
                    objectName: "confirmCancel"
                    visible: dialog.cancelText !== ""
                    kind: "text"
                    text: dialog.cancelText
                    backdrop: AppTheme.darkSurface
                    onClicked: dialog.answer(false)
                }
                Row {
                    id: extraActions
                    spacing: 12
                    layoutDirection: Qt.LeftToRight
                }
            }
        }
    }
}
