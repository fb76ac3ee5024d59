import QtQuick

// Put one inside a screen (`ScreenFocus {}`): the screen takes the keyboard focus whenever it is shown (made in a
// window, made visible, back on top of its stack) and whenever the focus comes to rest on nothing or on one of the
// layers around the screen (a dialog over it closed, its stack focused the page that holds it), so its back key
// and Escape reach it without anyone else handing it the focus.
Item {
    id: helper

    readonly property Item screen: parent
    readonly property var shownIn: screen ? screen.Window.window : null
    readonly property bool shown: shownIn !== null && screen.visible

    function take() {
        if (shown && !screen.activeFocus)
            screen.forceActiveFocus()
    }

    // Whether `item` is one of the layers the screen lies in.
    function holds(item) {
        for (let p = screen ? screen.parent : null; p; p = p.parent) {
            if (p === item)
                return true
        }
        return false
    }

    visible: false
    onShownChanged: take()
    Component.onCompleted: take()

    // While the screen is being taken down its window can be, for a moment, an object without the signal: there is
    // nothing to follow then.
    Connections {
        target: helper.shownIn
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            const now = helper.shownIn.activeFocusItem
            if (now === null || now === helper.shownIn.contentItem || helper.holds(now))
                helper.take()
        }
    }
}
