import QtQuick
import Tavrin.Core

// Asks before this device forgets its pairing. Only "Unpair" unpairs; "Keep it paired", a tap outside or the
// back key leave everything as it is. Open it with `open()`; `session` is the device session.
AppDialog {
    id: root

    required property QtObject session
    property var question: ({})

    objectName: "confirmUnpair"
    maxWidth: 480
    title: question.title || ""
    text: question.text || ""
    cancelText: question.keep || ""
    confirmText: question.unpair || ""
    confirmKind: "text"
    danger: true

    onAboutToShow: question = session ? session.unpairQuestionForScreens() : ({})
    onAnswered: value => { if (value === true && session) session.unpairNow() }
}
