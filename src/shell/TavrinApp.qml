import QtQuick
import Tavrin.Shell

// The root of the application proper: the loading page until the device session has loaded, then the role gate,
// which follows the session from there.
Item {
    id: root

    readonly property QtObject session: Shell.device
    readonly property bool loaded: session !== null && session.loaded

    objectName: "tavrinApp"

    LoadingPage {
        anchors.fill: parent
        visible: !root.loaded
    }

    Loader {
        id: gate
        objectName: "roleGateLoader"
        anchors.fill: parent
        active: root.loaded
        sourceComponent: RoleGateView {}
    }
}
