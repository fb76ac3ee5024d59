import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// The home button the till's tab screens put in their headers: nothing where the tab rail is on view (840 px wide
// and more) or inside the waiter's handset (a `waiterNav` in the screen tree above it: the waiter's header has
// its own keys), otherwise a home icon that takes the till back to its home screen.
Item {
    id: root

    // The waiter's navigation of the screen tree above, when there is one.
    readonly property QtObject waiterNav: {
        for (let i = root.parent; i; i = i.parent)
            if (i.waiterNav !== undefined && i.waiterNav !== null)
                return i.waiterNav
        return null
    }
    readonly property bool shown: !PosHome.railShown && waiterNav === null
    // The colour of the header it stands on.
    property color backdrop: AppTheme.darkSurface

    objectName: "posHomeButton"
    visible: shown
    implicitWidth: shown ? 52 : 0
    implicitHeight: shown ? 52 : 0

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: touch.pressed ? Qt.lighter(AppTheme.darkControl, 1.3) : "transparent"
    }

    TillIcon {
        anchors.centerIn: parent
        name: "Home"
        size: 30
        colour: AppTheme.readable(AppColors.primary, root.backdrop)
    }

    MouseArea {
        id: touch
        objectName: "posHomeTouch"
        anchors.fill: parent
        enabled: root.shown
        onClicked: PosHome.go()
    }

    ToolTip.visible: touch.containsMouse && root.shown
    ToolTip.text: "Home"
}
