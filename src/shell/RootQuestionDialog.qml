import QtQuick
import Tavrin.Core

// The dialog of the root's question (`questions`: the root's questions), which `RootQuestionHost` makes when the
// first question is asked; a touch outside it or the back key do not dismiss it.
AppDialog {
    id: dialog

    property QtObject questions: null

    objectName: "rootQuestion"
    dismissable: false
    title: questions ? questions.title : ""
    text: questions ? questions.text : ""
    cancelText: questions ? questions.noText : ""
    confirmText: questions ? questions.yesText : ""
    // Closed because the question was withdrawn, it answers nothing.
    onAnswered: value => { if (value !== undefined && questions) questions.answer(value === true) }
}
