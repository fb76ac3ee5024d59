import QtQuick
import Tavrin.Core

// What the order journey shows over the whole till: the journey sheet of an order (opened by the orders board, a
// collection card or the tab shell's `showOrderDetails`), the questions its actions and the shelf's ask, and their
// short messages. `journey` is the till's order journey (the Collections tab's state).
Item {
    id: overlay

    property QtObject journey: null
    // The till's first frame is on screen: the questions' dialogs are made then, in the frames' spare time (a
    // question asked before shows once they are made).
    property bool settled: true
    readonly property QtObject host: journey ? journey.host : null

    objectName: "journeyOverlay"

    Connections {
        target: overlay.host
        function onShowSheet(sheet) { sheets.show(sheet) }
        function onNotice(text, colour, ms) { notice.show(text, colour, ms) }
    }

    JourneySheetLoader {
        id: sheets
        anchors.fill: parent
    }
    Loader {
        id: questions
        anchors.fill: parent
        active: overlay.settled
        asynchronous: true
        source: "qrc:/Tavrin/Journey/JourneyDialogs.qml"
    }
    Binding {
        target: questions.item
        property: "dialogs"
        value: overlay.journey ? overlay.journey.dialogs : null
        when: questions.item !== null
    }
    // The short messages, loaded with the first one.
    Loader {
        id: notice
        active: false
        function show(text, colour, ms) {
            if (!active) {
                setSource("qrc:/Tavrin/Journey/JourneyNotice.qml", { "parent": overlay })
                active = true
            }
            if (item)
                item.show(text, colour, ms)
        }
    }
}
