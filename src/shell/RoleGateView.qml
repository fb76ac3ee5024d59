import QtQuick
import Tavrin.Core
import Tavrin.Shell

// What the role gate shows: the role app's page (given the role app as `app`), the unknown-role page (given the
// role), the unpaired frame, or the broken-screen notice for a role app that could not be made. Over it, while the
// screen is locked, the kiosk escape corner.
Item {
    id: root

    readonly property QtObject gate: Shell.gate
    // The page shown now.
    readonly property Item page: shown.item

    objectName: "roleGateView"

    function refresh() {
        if (!gate || !gate.started) {
            shown.clear()
            return
        }
        if (gate.view === "app" && gate.app) {
            shown.show(gate.app.page, { "app": gate.app })
        } else if (gate.view === "unknown") {
            shown.show(gate.unknownPage, { "role": gate.unknownRole })
        } else if (gate.view === "unpaired") {
            shown.show(gate.unpairedPage, {})
        } else {
            shown.showBroken(gate.failure)
        }
        // Every role but the kiosk runs in English; the kiosk's own screens choose its language.
        if (!(gate.view === "app" && gate.app && gate.app.role === "kiosk"))
            Strings.language = "en"
    }

    ScreenLoader {
        id: shown
        objectName: "roleGateContent"
        anchors.fill: parent
    }

    // While the screen is locked: the hidden corner that lets staff unlock it, over the role's screens.
    Loader {
        objectName: "kioskEscape"
        anchors.fill: parent
        active: root.gate !== null && root.gate.locked
        source: "qrc:/Tavrin/Core/KioskEscape.qml"
    }

    Connections {
        target: root.gate
        function onShownChanged() { root.refresh() }
    }

    Component.onCompleted: {
        // The gate's first showing starts it, and its first decision arrives as a change.
        if (gate && !gate.started)
            gate.start()
        else
            refresh()
    }
}
