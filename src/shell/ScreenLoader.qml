import QtQuick

// Loads one screen (a page given by its address and initial values). A screen that fails to build is replaced by
// `BrokenScreen` with the error; the failure itself is told by the engine's failure hook.
Item {
    id: root

    // The screen shown now, or null.
    readonly property Item item: loader.item
    property string failure: ""
    property url source: ""

    // Shows the page at `url` with its initial property values; a new page every time, also for the same address.
    function show(url, values) {
        failure = ""
        loader.active = false
        loader.setSource("")
        source = url
        loader.active = true
        loader.setSource(url, values || {})
    }

    // Shows the broken-screen notice with `text`.
    function showBroken(text) {
        loader.active = false
        loader.setSource("")
        source = ""
        failure = text
    }

    function clear() {
        loader.active = false
        loader.setSource("")
        source = ""
        failure = ""
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        onStatusChanged: {
            if (status === Loader.Error) {
                const c = Qt.createComponent(root.source)
                root.failure = c.status === Component.Error ? c.errorString() : "The screen could not be made."
            }
        }
    }

    // The notice is made with the first failure, and kept.
    Loader {
        id: broken
        anchors.fill: parent
        active: false
        visible: root.failure !== ""
        source: "BrokenScreen.qml"
        onLoaded: item.error = Qt.binding(() => root.failure)
    }
    onFailureChanged: if (failure !== "") broken.active = true
}
