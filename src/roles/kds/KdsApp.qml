import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tavrin.Core
import Tavrin.Kitchen

// The kitchen display's frame, titled "Tavrin Kitchen Display": a dark page (#0C0A09, amber #FBBF24 as its
// primary colour) whose home is the staff gate, over the role app's feed, menu and screen state. The window
// takes the title while it shows.
Rectangle {
    id: page

    required property QtObject app

    objectName: "kdsApp"
    color: AppPalette.stone950
    palette.window: AppPalette.stone950
    palette.highlight: AppPalette.amber400
    palette.button: AppPalette.amber400
    palette.windowText: "white"

    Behavior on color { ColorAnimation { duration: 200 } }

    Component.onCompleted: {
        if (page.Window.window && app)
            page.Window.window.title = app.title
    }

    KdsStaffGate {
        anchors.fill: parent
        app: page.app
    }
}
