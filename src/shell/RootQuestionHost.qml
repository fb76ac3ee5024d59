import QtQuick
import Tavrin.Core
import Tavrin.Shell

// Shows the root's question above whatever page is on screen, for as long as it is asked; a touch outside it or
// the back key do not dismiss it.
Item {
    id: root

    property QtObject questions: Shell.questions
    readonly property bool asking: questions !== null && questions.asking

    objectName: "rootQuestionHost"

    onAskingChanged: asking ? dialog.open() : dialog.close()
    Component.onCompleted: if (asking) dialog.open()

    AppDialog {
        id: dialog
        objectName: "rootQuestion"
        dismissable: false
        title: root.questions ? root.questions.title : ""
        text: root.questions ? root.questions.text : ""
        cancelText: root.questions ? root.questions.noText : ""
        confirmText: root.questions ? root.questions.yesText : ""
        // Closed because the question was withdrawn, it answers nothing.
        onAnswered: value => { if (value !== undefined && root.questions) root.questions.answer(value === true) }
    }
}
