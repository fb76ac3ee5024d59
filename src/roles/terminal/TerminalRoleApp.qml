import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Terminal

// The till: its root navigator, whose first page is the tab shell; over every page the open checkout, the pages
// opened over a checkout, the bookings popup (new bookings and due reminders), the customise bars and a listener
// that hears every touch. Seating a booking opens the table's bill as a page. The till's
// objects are named here for the screens below ("tillApp", "tableStore", "menuRepo", "registerHost", "tillLayout",
// "checkoutHost", "floorHost"). The navigator's depth (pages above the first, and the dialogs and sheets over them)
// goes to the role app's `routeDepth`. The till layout screen opens on the navigator when the register asks for it,
// and the floor's pages (a table's bill, its close screen, the register for a table, the table picker) when the
// floor's host asks.
Rectangle {
    id: page

    required property QtObject app
    readonly property QtObject tillApp: app
    readonly property QtObject tableStore: app ? app.tables : null
    readonly property QtObject menuRepo: app ? app.menuLink : null
    readonly property QtObject registerHost: app ? app.registerHost : null
    readonly property QtObject tillLayout: app ? app.tillLayout : null
    readonly property QtObject checkoutHost: app ? app.checkoutHost : null
    readonly property QtObject floorHost: app ? app.floorHost : null

    // The depth last reported.
    property int reportedDepth: 0
    // A checkout is open: it covers the tab shell and every page on it (pages opened meanwhile cover it). The
    // checkout's screens are loaded when the first one opens, and kept.
    readonly property bool checkoutOpen: checkoutHost !== null && checkoutHost.current !== null
    property bool checkoutUsed: false
    onCheckoutOpenChanged: if (checkoutOpen) checkoutUsed = true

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
                id: tabShell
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
            visible: page.checkoutOpen && overCheckout.depth <= 1
            Component.onCompleted: setSource("qrc:/Tavrin/Checkout/CheckoutPage.qml", { "host": page.checkoutHost })
        }
        Binding {
            target: checkout.item
            property: "host"
            value: page.checkoutHost
            when: checkout.item !== null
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

        // The bookings popup shows nothing until a booking or a reminder comes: it is made once the first frame is
        // on screen, in the frames' spare time.
        Loader {
            id: bookingsPopup
            anchors.fill: parent
            active: tabShell.tabsState.firstFrameDrawn
            asynchronous: true
            source: "qrc:/Tavrin/Bookings/ReservationPopup.qml"
        }
        Binding {
            target: bookingsPopup.item
            property: "book"
            value: page.app ? page.app.reservations : null
            when: bookingsPopup.item !== null
        }
        Binding {
            target: bookingsPopup.item
            property: "depth"
            value: page.app ? page.app.routeDepth.depth : 0
            when: bookingsPopup.item !== null
        }
        Connections {
            target: bookingsPopup.item
            function onOpened(day) {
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

    // The till layout screen, for the register's shortcut strips; the register waits until it has gone. Its module's
    // screens, like the floor's pages below, are loaded when first opened.
    Connections {
        target: page.tillLayout
        function onOpenRequested() {
            page.openPage(Qt.resolvedUrl("qrc:/Tavrin/Terminal/TillLayoutPage.qml"), { app: page.app })
        }
    }

    // The floor's pages: each hands its answer back to the floor's host once it has gone.
    Component {
        id: registerPage
        Item {
            id: holder
            property int pageId: -1
            property string tabId: ""
            objectName: "tableRegisterPage"
            Loader {
                anchors.fill: parent
                Component.onCompleted: setSource("qrc:/Tavrin/Register/RegisterScreen.qml", { tabId: holder.tabId })
            }
            Connections {
                target: holder.children.length > 0 ? holder.children[0].item : null
                ignoreUnknownSignals: true
                function onLeaveRequested() { page.closePage() }
                function onCloseRequested() { page.closePage() }
            }
            StackView.onRemoved: if (page.floorHost) page.floorHost.pageClosed(pageId, undefined)
        }
    }
    Connections {
        target: page.floorHost
        function onPageRequested(pageId, kind, args) {
            const given = { pageId: pageId, host: page.floorHost, navigator: page }
            if (kind === "bill")
                page.openPage(Qt.resolvedUrl("qrc:/Tavrin/Floor/FloorBillPage.qml"), given)
            else if (kind === "close")
                page.openPage(Qt.resolvedUrl("qrc:/Tavrin/Floor/FloorClosePage.qml"), given)
            else if (kind === "pick")
                page.openPage(Qt.resolvedUrl("qrc:/Tavrin/Floor/FloorPickPage.qml"),
                              Object.assign(given, { title: args.title || "", note: args.note || "" }))
            else if (kind === "register")
                page.openPage(registerPage, { pageId: pageId, tabId: args.tabId || "" })
            else
                page.floorHost.pageClosed(pageId, undefined)
        }
    }
    // Seating a booking opens its table's bill through the floor's host.
    Connections {
        target: page.app ? page.app.billOpener : null
        function onBillWanted(tabId) { if (page.floorHost) page.floorHost.openBill(tabId) }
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
