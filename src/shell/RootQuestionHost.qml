import QtQuick
import Tavrin.Core
import Tavrin.Shell

// Shows the root's question above whatever page is on screen, for as long as it is asked; a touch outside it or
// the back key do not dismiss it. The dialog is made when the first question is asked.
Item {
    id: root

    property QtObject questions: Shell.questions
    readonly property bool asking: questions !== null && questions.asking

    objectName: "rootQuestionHost"

    onAskingChanged: asking ? dialog.open() : dialog.close()
    Component.onCompleted: if (asking) dialog.open()

    LazyPopup {
        id: dialog
        host: root
        source: Qt.resolvedUrl("RootQuestionDialog.qml")
        properties: ({ "questions": Qt.binding(() => root.questions) })
    }
}
