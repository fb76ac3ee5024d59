import QtQuick
import Tavrin.Shell

// The root of the application proper: the loading page until the device session has loaded, then the role gate,
// which follows the session from there.
Item {
    id: root

    readonly property QtObject session: Shell.device
    readonly property bool loaded: session !== null && session.loaded

    objectName: "tavrinApp"

    Loader {
        anchors.fill: parent
        active: !root.loaded
        source: "LoadingPage.qml"
    }

    Loader {
        id: gate
        objectName: "roleGateLoader"
        // A binding, not anchors: the role gate's first screen is made as this loader completes, at its final size.
        width: parent.width
        height: parent.height
        active: root.loaded
        sourceComponent: RoleGateView {}
    }
}
