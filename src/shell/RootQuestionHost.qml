import QtQuick
import QtQuick.Controls
import Tavrin.Shell

// Shows the root's question above whatever page is on screen; a touch outside it does not dismiss it.
Item {
    id: root

    property QtObject questions: Shell.questions

    objectName: "rootQuestionHost"

    Dialog {
        id: dialog
        objectName: "rootQuestion"
        modal: true
        visible: root.questions !== null && root.questions.asking
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: parent
        width: Math.min(520, root.width - 32)
        title: root.questions ? root.questions.title : ""

        contentItem: Label {
            objectName: "rootQuestionText"
            text: root.questions ? root.questions.text : ""
            wrapMode: Text.WordWrap
        }

        footer: DialogButtonBox {
            Button {
                objectName: "rootQuestionNo"
                text: root.questions ? root.questions.noText : ""
                flat: true
                onClicked: root.questions.answer(false)
            }
            Button {
                objectName: "rootQuestionYes"
                text: root.questions ? root.questions.yesText : ""
                highlighted: true
                onClicked: root.questions.answer(true)
            }
        }
    }
}
