import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Shell
import Tavrin.Terminal
import Tavrin.Journey
import Tavrin.Home

// The till's body: every tab's screen built once, when it is first shown (or, for the tabs that work while hidden,
// once the first frame is on screen), and kept, one on view; the tab rail from 840 px wide; the home screen raised
// over everything at start and whenever staff go home; and, topmost, the online-order notice.
// Report, Stock and Hub open only after a manager's approval (see `PosTabsState`).
FocusScope {
    id: posTabs

    property QtObject app: null
    // Opens pages over the tabs (`openPage(component, properties)`, `closePage()`).
    property var navigator: null

    readonly property bool wide: width >= 840
    readonly property QtObject tabsState: tabs

    objectName: "posTabs"

    PosTabsState {
        id: tabs
        session: posTabs.app ? posTabs.app.session : null
        app: posTabs.app
        shell: posTabs
        onPopToFirst: if (body.depth > 1) body.pop(null)
    }

    ScreenFocus {}
    // The back key at the root of the tab body: the body stays, and the attempt is logged.
    function back() {
        if (body.depth > 1)
            body.pop()
        else if (posTabs.app)
            posTabs.app.refusePop(new Error().stack)
    }
    Keys.onEscapePressed: event => { posTabs.back(); event.accepted = true }
    Keys.onBackPressed: event => { posTabs.back(); event.accepted = true }

    // The settings screen, by its address (its module is loaded when it opens).
    function openSettings() {
        if (navigator)
            navigator.openPage(Qt.resolvedUrl("qrc:/Tavrin/Settings/SettingsScreen.qml"),
                               { app: posTabs.app, navigator: posTabs.navigator })
    }
    // The order journey (the Collections tab's state): the sheets, the shelf and their questions.
    readonly property QtObject journey: app && app.feed ? app.tabState("Collections") : null
    // The journey sheet of an order, over the tabs: the orders board and the kitchen display open it here.
    function showOrderDetails(orderId) {
        if (journey)
            journey.host.showOrder(orderId)
    }

    // The diagnostics log (the till's page opens it by its address).
    function openDevLog() {
        if (navigator && navigator.openDevLog)
            navigator.openDevLog()
    }

    // The tab rail, made when the tabs are first shown (under the home screen the rail and the tab body are
    // covered: once made they stay, unseen).
    Loader {
        id: rail
        readonly property bool wanted: posTabs.wide && !tabs.home
        visible: wanted
        width: posTabs.wide ? 88 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        active: false
        function make() {
            if (active)
                return
            setSource("qrc:/Tavrin/Terminal/PosTabRail.qml", { "shell": posTabs })
            active = true
        }
        onWantedChanged: if (wanted) make()
        Component.onCompleted: if (wanted) make()
    }

    Rectangle {
        id: divider
        visible: posTabs.wide
        anchors.left: rail.right
        width: posTabs.wide ? 1 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: AppTheme.darkLine
    }

    // The tab body: a navigator whose first page holds one slot per tab, each built once and kept.
    StackView {
        id: body
        objectName: "tabBody"
        visible: !tabs.home
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        initialItem: slots
    }

    Item {
        id: slots
        // A slot for every tab a till can show (the tab table). While its tab is offered, whatever the order, a
        // slot makes its tab's screen when the tab is first shown (an early tab's once the first frame is on
        // screen) and keeps it. The screen is made in one go, never in the frames' spare time: made that way, every
        // loader inside it is made in spare time too, and one of them let go before its making ended (the slot's
        // tab taken off, a layout switched as the menu fetched its pictures) leaves the QML engine of this Qt
        // writing into the freed making later on, which corrupted the heap of tills just after they were paired.
        // Each shows its tab's screen, given the role app and the tab's state object when it takes them, or the
        // placeholder for a tab without a screen yet.
        Repeater {
            model: tabs.allTabs
            delegate: Loader {
                id: slot
                required property string modelData
                readonly property string page: tabs.tabPage(modelData)
                readonly property bool offered: tabs.tabs.indexOf(modelData) >= 0
                readonly property bool onView: offered && !tabs.home && tabs.tabs[tabs.tab] === modelData
                readonly property bool early: tabs.tabEarly(modelData) && tabs.firstFrameDrawn
                // Shown once while offered: the screen stays.
                property bool shown: false
                onOnViewChanged: if (onView) shown = true
                onOfferedChanged: if (!offered) shown = false
                objectName: "tab:" + modelData
                width: slots.width
                height: slots.height
                active: offered && (shown || onView || early)
                visible: onView
                source: page !== "" ? page : "TabPlaceholder.qml"
                onLoaded: {
                    if (page === "") {
                        item.title = modelData
                        return
                    }
                    if ("app" in item)
                        item.app = posTabs.app
                    if ("tabState" in item && posTabs.app)
                        item.tabState = posTabs.app.tabState(modelData)
                }
            }
        }
    }

    // The home screen over the whole shell, rail included.
    TerminalHome {
        objectName: "terminalHome"
        anchors.fill: parent
        visible: tabs.home
        app: posTabs.app
        tabs: tabs.tabs
        tillShell: true
        navigator: posTabs.navigator
        sheets: Till
        loyaltyPage: "qrc:/Tavrin/Bookings/LoyaltyScreen.qml"
        onOpenTab: index => tabs.switchTab(index)
        onOpenSettings: posTabs.openSettings()
    }

    // The journey's sheets, questions and notes.
    JourneyOverlay {
        anchors.fill: parent
        journey: posTabs.journey
        settled: tabs.firstFrameDrawn
    }
    // "Add items" on a takeaway: the register, adding to that order.
    Connections {
        target: posTabs.journey
        function onAddItemsAsked(orderId) {
            if (posTabs.navigator)
                posTabs.navigator.openPage(Qt.resolvedUrl("qrc:/Tavrin/Register/RegisterScreen.qml"),
                                           { host: posTabs.journey })
        }
    }

    // Online orders not yet seen, above everything.
    WebArrivalNotice {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: tabs.arrivalTitle
        onOpen: tabs.openArrivals()
        onDismiss: tabs.dismissArrivals()
    }

    Binding {
        target: PosHome
        property: "railShown"
        value: posTabs.wide
    }

    Component.onCompleted: {
        PosHome.attach(tabs)
        PosIdle.attach(tabs)
    }
    Component.onDestruction: {
        PosHome.detach(tabs)
        PosIdle.detach(tabs)
    }
}
