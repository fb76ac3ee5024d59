import QtQuick

// A dialog or sheet that is made the first time it opens, and kept from then on, so that a screen does not build
// (nor load the files of) what it may never show. It opens, closes and tells `opened` and `visible` as the popup
// does, so that callers use it where they would use the popup itself.
//
//   LazyPopup {
//       id: serverDialog
//       host: page                                  // the item the popup belongs to (its parent)
//       source: Qt.resolvedUrl("ServerDialog.qml")  // the popup's file (resolved where it is named)
//       properties: ({ address: Qt.binding(() => setup.cloudBase) })   // given as it is made
//       onMade: popup => popup.saved.connect(text => setup.saveServer(text))
//   }
//   serverDialog.open()
//
// `popup` is the popup once made (null before).
QtObject {
    id: lazy

    property url source
    property Item host: null
    property var properties: ({})
    property QtObject popup: null
    readonly property bool opened: popup !== null && popup.opened
    readonly property bool visible: popup !== null && popup.visible

    signal made(QtObject popup)

    // Makes the popup when it is not made yet; it, or null while there is no host.
    function make() {
        if (popup !== null || host === null)
            return popup
        const component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.error("LazyPopup: " + component.errorString())
            return null
        }
        // Plain values are given as it is made (required properties among them); a value made with Qt.binding is
        // given once it is made, so that it stays a binding.
        const values = {}
        const bindings = {}
        for (const name in properties) {
            if (typeof properties[name] === "function")
                bindings[name] = properties[name]
            else
                values[name] = properties[name]
        }
        const created = component.createObject(host, values)
        if (created === null) {
            console.error("LazyPopup: " + source + " could not be made")
            return null
        }
        for (const name in bindings)
            created[name] = bindings[name]
        popup = created
        made(popup)
        return popup
    }
    function open() {
        if (make() !== null)
            popup.open()
    }
    function close() {
        if (popup !== null)
            popup.close()
    }
}
