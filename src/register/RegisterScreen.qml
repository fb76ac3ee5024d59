import QtQuick
import Tavrin.Core
import Tavrin.Register

// The till's order entry (the Sales tab, a table's round, the waiter's order page): a thin view over its
// RegisterState. The state comes from the register host of the screen tree (`host`), or is handed in whole
// (`register`). The tab's own width chooses the layout: wide (ticket panel beside the menu) from 840 px, narrow
// (the ticket as a bar that pulls up into a sheet) below.
Item {
    id: screen

    objectName: "registerScreen"

    // The till's register host (else the one the screen tree names "registerHost"), and what this screen is for.
    property QtObject host: null
    property string tabId: ""
    property bool orderOnly: false
    // The state, made through the host when not handed in.
    property QtObject register: null
    // The waiter role's navigation (its page, `go(n)`, `goHome()`) and its 64 px header, when the register is the
    // waiter's order page; none on a till.
    property QtObject waiterNav: null
    property Component waiterHeader: null
    // The waiter's navigation keys for the wide layout's header (the narrow one takes the whole `waiterHeader`).
    property Component waiterMenu: null

    readonly property bool wide: width >= 840
    readonly property bool ready: register !== null

    // Asked of whoever shows the screen: close what stands above the first page, close this screen, open the
    // register of another table in its place.
    signal closeRequested()
    signal leaveRequested()
    signal tableRequested(string tabId)

    function toast(text, error, ms) {
        notice.show(text, error, ms > 0 ? ms : 3000)
    }

    Component.onCompleted: {
        const from = host ? host : RegisterHosts.find(screen)
        if (!register && from)
            register = from.open(screen, tabId, orderOnly)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.darkBackground
    }

    ScreenFocus {}

    Binding {
        target: screen.register
        when: screen.register !== null && screen.Window.window !== null
        property: "screenWidth"
        value: screen.Window.window ? screen.Window.window.width : screen.width
    }

    Connections {
        target: screen.register
        ignoreUnknownSignals: true
        function onToast(text, error, ms) { screen.toast(text, error, ms) }
        function onCloseRoutes() {
            if (layout.item && layout.item.closeSheet)
                layout.item.closeSheet()
            screen.closeRequested()
        }
        function onLeave() { screen.leaveRequested() }
        function onOpenTable(tabId) { screen.tableRequested(tabId) }
    }

    // While the menu fetches its pictures for offline use, only this shows.
    Column {
        objectName: "register.preparing"
        anchors.centerIn: parent
        spacing: 12
        visible: screen.ready && screen.register.grid.precaching

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 46
            height: 46
            radius: 23
            color: "transparent"
            border.width: 4
            border.color: AppColors.primary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Preparing menu… " + Math.round((screen.ready ? screen.register.grid.precacheProgress : 0) * 100) + "%"
            color: AppTheme.darkText
            font.pixelSize: 18 * AppTheme.textFactor
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Downloading images for offline use"
            color: AppTheme.darkTextMuted
            font.pixelSize: 14 * AppTheme.textFactor
        }
    }

    // The layout for the width of the tab; the narrow one's ticket sheet goes when the tab grows wide. While the
    // pictures are fetched it is hidden, not let go: it comes back as it was, and is never made again as a fetch
    // starts and ends (a layout let go while the engine was still making it would leave that making behind).
    Loader {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        active: screen.ready
        visible: !(screen.ready && screen.register.grid.precaching)
        sourceComponent: screen.wide ? wideLayout : narrowLayout
    }

    Component {
        id: wideLayout
        SalesWide {
            register: screen.register
            waiterNav: screen.waiterNav
            waiterMenu: screen.waiterMenu
            onTableRequested: tabId => screen.tableRequested(tabId)
        }
    }

    Component {
        id: narrowLayout
        SalesNarrow {
            register: screen.register
            waiterNav: screen.waiterNav
            waiterHeader: screen.waiterHeader
            onTableRequested: tabId => screen.tableRequested(tabId)
        }
    }

    RegisterNotice {
        id: notice
        anchors.fill: parent
    }

    // A receipt, bill or kitchen ticket that did not print stays told over the screen until it prints or is put
    // away: over the layout's title room, where nothing is tapped (across the top where the layout has none). It
    // moves nothing.
    PrintTroubleBar {
        id: printTrouble
        readonly property rect room: layout.item && layout.item.noticeBox !== undefined ? layout.item.noticeBox
                                                                                        : Qt.rect(0, 0, 0, 0)
        readonly property bool hasRoom: room.width >= 48
        x: hasRoom ? layout.x + room.x : 8
        y: hasRoom ? layout.y + room.y : 4
        width: hasRoom ? room.width : parent.width - 16
        height: hasRoom ? room.height : 52
        troubles: screen.ready ? screen.register.printTroubles : null
    }
}
