import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Floor
import Tavrin.Register
import Tavrin.Home
import Tavrin.Waiter

// The waiter's home: the floor plan, the waiter's orders, the sales screen and the home tiles, all four built at
// once and kept (each keeps its scroll, choices and timers), one of them visible by the navigation's index; above
// them the green ready banner while orders of the waiter's are ready. A tap on the banner clears it and shows the
// orders.
Item {
    id: home

    property QtObject app: null
    readonly property QtObject nav: app ? app.nav : null
    readonly property int shown: nav ? nav.index : 3
    readonly property QtObject orders: app ? app.orders : null
    readonly property string bannerText: orders ? orders.bannerText : ""

    objectName: "waiterHome"

    Component {
        id: header
        WaiterHeader {}
    }
    // The navigation keys alone, for the sales screen's wide header, which keeps a bar of its own.
    Component {
        id: menuKeys
        WaiterMenuButton {}
    }

    Rectangle {
        id: banner
        objectName: "waiterBanner"
        visible: home.bannerText !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        height: visible ? 52 : 0
        color: AppPalette.green800
        z: 2
        Text {
            id: bell
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "♨"
            color: AppPalette.white
            font.pixelSize: WaiterType.body + 4
        }
        Text {
            objectName: "waiterBanner.text"
            anchors.left: bell.right
            anchors.leftMargin: 10
            anchors.right: bannerBadge.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: home.bannerText
            color: AppPalette.white
            font.pixelSize: WaiterType.body
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        MouseArea {
            objectName: "waiterBanner.touch"
            anchors.fill: parent
            onClicked: {
                if (home.app && home.app.tables)
                    home.app.tables.clearReadyAlert()
                if (home.nav)
                    home.nav.go(1)
            }
        }
        LanConnectionStatusWidget {
            id: bannerBadge
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            showLabel: true
            backdrop: AppPalette.green800
        }
    }

    Item {
        id: screens
        anchors.top: banner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        TablesScreen {
            objectName: "waiterTables"
            anchors.fill: parent
            visible: home.shown === 0
            orderOnly: true
            host: home.app ? home.app.floorHost : null
            waiterNav: home.nav
            waiterHeader: header
        }
        WaiterOrdersScreen {
            objectName: "waiterOrders"
            anchors.fill: parent
            visible: home.shown === 1
            app: home.app
        }
        RegisterScreen {
            objectName: "waiterSales"
            anchors.fill: parent
            visible: home.shown === 2
            orderOnly: true
            host: home.app ? home.app.registerHost : null
            waiterNav: home.nav
            waiterHeader: header
            waiterMenu: menuKeys
        }
        TerminalHome {
            objectName: "waiterTiles"
            anchors.fill: parent
            visible: home.shown === 3
            app: home.app
            tabs: ["Tables", "Orders", "Sales"]
            tillShell: false
            onOpenTab: index => { if (home.nav && index >= 0 && index <= 2) home.nav.go(index) }
        }
    }
}
