import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Checkout
import Tavrin.Bookings
import Tavrin.Terminal

// The till: its root navigator, whose first page is the tab shell; over every page the open checkout, the pages
// opened over a checkout, the bookings popup (new bookings and due reminders), the customise bars and a listener
// that hears every touch. Seating a booking opens the table's bill as a page. The till's
// objects are named here for the screens below ("tillApp", "tableStore", "menuRepo", "registerHost", "tillLayout",
// "checkoutHost"). The navigator's depth (pages above the first, and the dialogs and sheets over them) goes to the
// role app's `routeDepth`. The till layout screen opens on the navigator when the register asks for it.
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
    // A checkout is open: it covers the tab shell and every page on it (pages opened meanwhile cover it).
    readonly property bool checkoutOpen: checkoutHost !== null && checkoutHost.current !== null

    objectName: "terminalRoleApp"
    color: AppTheme.darkBackground

    Component.onCompleted: if (app) app.setScreen(page)

    // Opens a page over the tabs (settings, the loyalty desk, the diagnostics log, the till layout); while a
    // checkout is shown, over the checkout (the diagnostics log from its pad), which is there again when it closes.
    function openPage(component, properties) {
        if (page.checkoutOpen)
            return overCheckout.push(component, properties || {})
        return stack.push(component, properties || {})
    }
    function closePage() {
        if (overCheckout.depth > 1)
            overCheckout.pop()
        else if (stack.depth > 1)
            stack.pop()
    }
    // The diagnostics log screen, by its address (its module is loaded when it opens).
    function openDevLog() {
        return openPage(Qt.resolvedUrl("qrc:/Tavrin/Diagnostics/DevLogScreen.qml"), { app: page.app, navigator: page })
    }

    function recount() {
        const depth = Math.max(0, stack.depth - 1) + Math.max(0, overCheckout.depth - 1) + OpenDialogs.count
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
        CheckoutPage {
            id: checkoutPage
            anchors.fill: parent
            host: page.checkoutHost
            visible: page.checkoutOpen && overCheckout.depth <= 1
        }

        // Pages opened while a checkout is shown, over it (its first page is empty and never shown).
        StackView {
            id: overCheckout
            objectName: "overCheckout"
            anchors.fill: parent
            visible: depth > 1
            initialItem: Item {}
            onDepthChanged: page.recount()
        }

        ReservationPopup {
            anchors.fill: parent
            book: page.app ? page.app.reservations : null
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

    // The bill screen of a table's tab that seating opened.
    Component {
        id: billPage
        TableBillStandIn {
            onCloseRequested: page.closePage()
        }
    }
    Connections {
        target: page.app ? page.app.billOpener : null
        function onBillWanted(tabId) { page.openPage(billPage, { tabId: tabId }) }
    }

    // The checkout's hidden way into the diagnostics log.
    Connections {
        target: page.app ? page.app.checkoutPages : null
        function onLogScreenWanted() { page.openDevLog() }
    }

    Connections {
        target: OpenDialogs
        function onCountChanged() { page.recount() }
    }
}
