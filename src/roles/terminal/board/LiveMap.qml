import QtQuick
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Board

// The live room map on the till's Hub tab: a bar that sums up the room (linked or not, the kiosks and screens, the
// orders on their way) over the drawing of the shop's network, whose pulses run as orders arrive. Its state
// (`tabState`, the till's one `LiveMapState`) loads the room and runs its frame ticker only while the map is on
// view.
Rectangle {
    id: map

    property QtObject app: null
    property QtObject tabState: null
    // Off where the screen around it has its own.
    property bool homeButton: true
    readonly property QtObject st: tabState

    objectName: "liveMap"
    color: AppPalette.mapGround

    function follow() {
        if (!tabState)
            return
        if (visible)
            tabState.opened()
        else
            tabState.closed()
    }
    onTabStateChanged: follow()
    onVisibleChanged: follow()
    Component.onCompleted: follow()
    Component.onDestruction: if (tabState) tabState.closed()


    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        color: "white"

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            PosHomeButton {
                anchors.verticalCenter: parent.verticalCenter
                visible: map.homeButton && shown
                backdrop: "white"
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                radius: 4.5
                color: map.st && map.st.lanConnected ? AppPalette.hubGreen : AppPalette.hubBrown
            }
            Text {
                objectName: "liveMap.title"
                anchors.verticalCenter: parent.verticalCenter
                text: map.st ? map.st.barTitle : ""
                color: AppPalette.mapInk
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                objectName: "liveMap.counts"
                anchors.verticalCenter: parent.verticalCenter
                text: map.st ? map.st.barCounts : ""
                color: AppPalette.mapGrey
                font.pixelSize: 14
            }
        }
        Text {
            objectName: "liveMap.orders"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: map.st ? map.st.barOrders : ""
            color: map.st && map.st.busy ? AppTheme.readable(AppPalette.mapAmber, "white") : AppPalette.mapGrey
            font.pixelSize: 14
            font.bold: true
        }
    }

    LiveMapView {
        objectName: "liveMap.drawing"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        mapState: map.st
    }
}
