import QtQuick
import QtQuick.Controls

// Asks before this device forgets its pairing. Only "Unpair" unpairs; "Keep it paired", a tap outside or the
// back key leave everything as it is. Open it with `open()`; `session` is the device session.
Dialog {
    id: root

    required property QtObject session
    property var question: ({})

    modal: true
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 32 : 480)
    title: question.title || ""
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: question = session ? session.unpairQuestionForScreens() : ({})
    onAccepted: if (session) session.unpairNow()

    contentItem: Label {
        objectName: "unpairText"
        text: root.question.text || ""
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "keepPairedButton"
            text: root.question.keep || ""
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            id: unpairButton
            objectName: "unpairButton"
            text: root.question.unpair || ""
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            contentItem: Text {
                text: unpairButton.text
                font: unpairButton.font
                color: "#DC2626"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
