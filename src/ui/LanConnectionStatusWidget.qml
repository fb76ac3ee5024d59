import QtQuick
import Tavrin.Core

// Whether this device talks to the shop hub over the local network or through the cloud, and an alarm when
// orders cannot leave it. Tapping it opens a sheet that explains the state. The till's table store comes from
// `tables`, else from the screen tree ("tableStore"); without one the badge shows the cloud form (or the alarm
// while the device must stay on the local network).
Item {
    id: root

    property bool showLabel: false
    property QtObject tables: null

    property QtObject foundTables: null
    readonly property QtObject store: tables ? tables : foundTables
    readonly property bool connected: store ? store.hubConnected === true : false
    readonly property int waiting: store ? (store.heldForHub || 0) : 0
    readonly property var look: HubStatus.look(connected, waiting, HubStatus.lanOnly)
    readonly property string form: look.form
    // The animation's value, 0 to 1 every 2400 ms.
    property real phase: 0
    readonly property color cycle: HubStatus.colourAt(phase)

    // What the badge stands on (the header behind it); its word keeps 4.5:1 on the pill drawn over it.
    property color backdrop: AppTheme.darkBackground

    implicitWidth: pill.width
    implicitHeight: pill.height

    Component.onCompleted: if (!tables) foundTables = HubStatus.tableStoreOf(root)

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 2400
        loops: Animation.Infinite
        running: root.visible
    }

    Rectangle {
        id: pill
        objectName: "hubBadgePill"
        width: content.implicitWidth + 16
        height: Math.max(28, content.implicitHeight + 8)
        radius: height / 2
        color: root.form === "alarm" ? AppPalette.red600
             : root.form === "local" ? Qt.rgba(root.cycle.r, root.cycle.g, root.cycle.b, 0.18)
             : Qt.rgba(0.086, 0.639, 0.290, 0.12)
        border.width: root.form === "alarm" ? 0 : 1
        border.color: root.form === "local" ? root.cycle : Qt.rgba(0.086, 0.639, 0.290, 0.40)

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6

            // No-network icon of the alarm, made while the alarm shows (hidden, a text still makes its font).
            Loader {
                visible: active
                active: root.form === "alarm"
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Text {
                    text: "⊘"
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            Text {
                objectName: "hubBadgeAlarm"
                visible: root.form === "alarm"
                anchors.verticalCenter: parent.verticalCenter
                text: root.look.text
                color: "white"
                font.pixelSize: 13
                font.bold: true
            }

            SunStar {
                objectName: "hubBadgeSymbol"
                visible: root.form === "local"
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                color: root.cycle
            }

            Rectangle {
                objectName: "hubBadgeDot"
                visible: root.form === "cloud"
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: AppPalette.green600
            }

            Text {
                objectName: "hubBadgeLabel"
                visible: root.showLabel && root.form !== "alarm"
                anchors.verticalCenter: parent.verticalCenter
                text: root.form === "local" ? "Local network" : "Cloud"
                color: AppTheme.labelOn(Qt.tint(root.backdrop, pill.color))
                font.pixelSize: 13
                font.bold: true
            }
        }
    }

    // The touch area reaches 48 px around the smaller pill.
    MouseArea {
        objectName: "hubBadgeTap"
        anchors.centerIn: pill
        width: Math.max(pill.width, AppTheme.touchTarget)
        height: Math.max(pill.height, AppTheme.touchTarget)
        onClicked: HubStatus.showSheet(root, root.connected)
    }
}
