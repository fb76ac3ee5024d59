import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Terminal

// The till: its root navigator, whose first page is the tab shell; over every page the open checkout, the bookings
// popup, the customise bars and a listener that hears every touch. The till's objects are named here for the
// screens below ("tillApp", "tableStore", "menuRepo", "registerHost", "tillLayout", "checkoutHost"). The
// navigator's depth (pages above the first, and the dialogs and sheets over them) goes to the role app's
// `routeDepth`. The till layout screen opens on the navigator when the register asks for it.
Rectangle {
    id: page

    required property QtObject app
    readonly property QtObject tillApp: app
    readonly property QtObject tableStore: app ? app.tables : null
    readonly property QtObject menuRepo: app ? app.menuLink : null
    readonly property QtObject registerHost: app ? app.registerHost : null
    readonly property QtObject tillLayout: app ? app.tillLayout : null
    readonly property QtObject checkoutHost: app ? app.checkoutHost : null

    // The depth last reported.
    property int reportedDepth: 0
    // A checkout is open; the checkout's screens are loaded when the first one opens, and kept.
    readonly property bool checkoutOpen: checkoutHost !== null && checkoutHost.current !== null
    property bool checkoutUsed: false
    onCheckoutOpenChanged: if (checkoutOpen) checkoutUsed = true

    objectName: "terminalRoleApp"
    color: AppTheme.darkBackground

    Component.onCompleted: if (app) app.setScreen(page)

    // Opens a page over the tabs (settings, the loyalty desk, the diagnostics log, the till layout).
    function openPage(component, properties) {
        return stack.push(component, properties || {})
    }
    function closePage() {
        if (stack.depth > 1)
            stack.pop()
    }

    function recount() {
        const depth = Math.max(0, stack.depth - 1) + OpenDialogs.count
        if (page.app && depth !== reportedDepth) {
            page.app.routeDepth.add(depth - reportedDepth)
            reportedDepth = depth
        }
    }

    CustomiseOverlay {
        anchors.fill: parent

        StackView {
            id: stack
            objectName: "tillNavigator"
            anchors.fill: parent
            // Hidden while a checkout covers it, so that no touch or key reaches the register beneath.
            visible: !page.checkoutOpen
            initialItem: PosTabs {
                app: page.app
                navigator: page
            }
            onDepthChanged: page.recount()
        }

        // The open checkout, over the tab shell and every page on it.
        Loader {
            id: checkout
            anchors.fill: parent
            active: page.checkoutOpen || page.checkoutUsed
            Component.onCompleted: setSource("qrc:/Tavrin/Checkout/CheckoutPage.qml", { "host": page.checkoutHost })
        }
        Binding {
            target: checkout.item
            property: "host"
            value: page.checkoutHost
            when: checkout.item !== null
        }

        ReservationPopup {
            anchors.fill: parent
            depth: page.app ? page.app.routeDepth.depth : 0
            onOpened: day => {
                if (page.app)
                    page.app.openBookingDay(day)
                PosHome.showTab("Reservations")
            }
        }
    }

    // Every touch reaches `PosIdle`, and goes on to what lies beneath.
    Item {
        objectName: "touchListener"
        anchors.fill: parent
        z: 1000
        PointHandler {
            onActiveChanged: if (active) PosIdle.touch()
        }
    }

    // The till layout screen, for the register's shortcut strips; the register waits until it has gone.
    Component {
        id: layoutPage
        TillLayoutScreen {
            app: page.app
            StackView.onRemoved: if (page.tillLayout) page.tillLayout.closed()
        }
    }
    Connections {
        target: page.tillLayout
        function onOpenRequested() { page.openPage(layoutPage) }
    }

    Connections {
        target: OpenDialogs
        function onCountChanged() { page.recount() }
    }
}
