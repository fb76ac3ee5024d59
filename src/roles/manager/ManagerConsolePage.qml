import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Manager

// The manager console over the whole window; it closes when the manager goes back or signs out.
Popup {
    id: page

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(page, visible)
    Component.onDestruction: OpenDialogs.track(page, false)

    signal answered(var value)

    objectName: "managerConsolePage"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    background: Rectangle { color: AppTheme.darkBackground }

    contentItem: ManagerApp {
        focus: true
        onClosed: page.close()
    }

    onClosed: answered(true)
}
