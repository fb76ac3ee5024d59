import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Board

// The till's Orders tab: the shop's live orders and this till's own that still wait for the hub or the cloud. The
// title bar holds the hub link dot (which opens the connected displays), the bell, auto-print and refresh; on
// screens narrower than 520 the view and layout switch stands there too, on wider ones it stands in the body with
// the count pills. Under it the working strip, then the board (the "active" view) or today's history ("all"), a
// spinner while the feed loads, or what there is not. Its state (`tabState`) is the till's one
// `OrdersScreenState`, told when the screen comes on view and when it leaves. A tap on an order's "Details" goes to the
// till's order details (the journey sheet), else to this screen's own short sheet.
Rectangle {
    id: screen

    property QtObject app: null
    property QtObject tabState: null
    readonly property QtObject st: tabState
    readonly property bool narrow: width < 520
    readonly property bool all: st !== null && st.view === "all"

    objectName: "ordersScreen"
    color: AppTheme.darkBackground

    // The board follows the feed and its tick runs only while the tab is on view.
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

    ScreenFocus {}

    Connections {
        target: screen.st
        function onDetailsStandIn(details) {
            standIn.details = details
            standIn.open()
        }
        function onNotice(text) {
            notice.text = text
            notice.visible = true
            noticeTimer.restart()
        }
    }

    function askClose(orderId) {
        if (!st)
            return
        closeDialog.orderId = orderId
        closeDialog.title = st.closeTitle(orderId)
        closeDialog.open()
    }

    // The title bar.
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        FlashingConnectionDot {
            id: leftDot
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: screen.narrow
            showLabel: false
            linked: screen.st !== null && screen.st.dotBlue
            flashing: screen.st !== null && screen.st.dotFlashing
            label: screen.st ? screen.st.dotLabel : ""
            tooltip: screen.st ? screen.st.dotTooltip : ""
            onTapped: displays.open()
        }
        Column {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: tools.left
            anchors.verticalCenter: parent.verticalCenter
            visible: !screen.narrow
            Text {
                objectName: "orders.title"
                text: "Orders"
                color: AppTheme.darkText
                font.pixelSize: 22
                font.bold: true
            }
            Text {
                objectName: "orders.subtitle"
                width: parent.width
                visible: text !== ""
                text: screen.st ? screen.st.subtitle : ""
                color: AppTheme.darkTextMuted
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            BarSegments {
                visible: screen.narrow
                anchors.verticalCenter: parent.verticalCenter
                st: screen.st
            }
            HeaderIcon {
                visible: !screen.narrow
                touchable: false
                glyph: "☷"
                tone: screen.st && screen.st.lanConnected ? AppPalette.liveGreen : AppTheme.darkTextMuted
            }
            HeaderIcon {
                visible: !screen.narrow
                touchable: false
                glyph: screen.st && screen.st.offline ? "⊘" : "☁"
                tone: screen.st && screen.st.offline ? AppTheme.darkTextMuted : AppPalette.liveGreen
            }
            Text {
                objectName: "orders.lastSync"
                anchors.verticalCenter: parent.verticalCenter
                visible: !screen.narrow && text !== ""
                text: screen.st ? screen.st.lastSync : ""
                color: AppTheme.darkTextMuted
                font.pixelSize: 13
            }
            HeaderIcon {
                objectName: "orders.bell"
                glyph: screen.st && screen.st.bellOn ? "♪" : "⊘"
                tooltip: screen.narrow ? (screen.st && screen.st.bellOn ? "Sound on" : "Sound off")
                                       : (screen.st && screen.st.bellOn ? "Sound ON" : "Sound OFF (muted)")
                onTapped: if (screen.st) screen.st.toggleBell()
            }
            HeaderIcon {
                objectName: "orders.autoPrint"
                glyph: screen.st && screen.st.printerEnabled ? "▤" : "⊘"
                tooltip: screen.narrow ? (screen.st && screen.st.printerEnabled ? "Auto-print on" : "Auto-print off")
                                       : (screen.st && screen.st.printerEnabled ? "Auto-print ON" : "Auto-print OFF")
                onTapped: if (screen.st) screen.st.togglePrinter()
            }
            FlashingConnectionDot {
                id: rightDot
                anchors.verticalCenter: parent.verticalCenter
                visible: !screen.narrow
                linked: screen.st !== null && screen.st.dotBlue
                flashing: screen.st !== null && screen.st.dotFlashing
                label: screen.st ? screen.st.dotLabel : ""
                tooltip: screen.st ? screen.st.dotTooltip : ""
                onTapped: displays.open()
            }
            HeaderIcon {
                objectName: "orders.refresh"
                visible: !screen.narrow
                glyph: "↻"
                tooltip: "Refresh"
                onTapped: if (screen.st) screen.st.refresh()
            }
            PosHomeButton {
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // The view switch and the counts (wide screens).
    Item {
        id: switches
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: screen.narrow ? 0 : 60
        visible: !screen.narrow

        Row {
            id: viewSwitch
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: [{ view: "active", word: "Active" }, { view: "all", word: "All" }]
                delegate: AppButton {
                    required property var modelData
                    objectName: "orders.view." + modelData.view
                    kind: screen.st && screen.st.view === modelData.view ? "filled" : "tonal"
                    text: modelData.word
                    onClicked: if (screen.st) screen.st.setView(modelData.view)
                }
            }
        }
        Row {
            anchors.left: viewSwitch.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            visible: !screen.all && switches.width >= 520
            Count {
                anchors.verticalCenter: parent.verticalCenter
                label: "kitchen"
                number: screen.st ? screen.st.kitchenCount : 0
                tone: AppPalette.amber700
            }
            Count {
                anchors.verticalCenter: parent.verticalCenter
                label: "ready"
                number: screen.st ? screen.st.readyCount : 0
                tone: AppPalette.deepGreen
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: [{ layout: "grid", glyph: "▦" }, { layout: "list", glyph: "☰" }]
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool current: screen.st !== null && screen.st.layout === modelData.layout
                    width: 48
                    height: 48
                    radius: 8
                    color: current ? AppTheme.darkControl : "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: modelData.glyph
                        color: AppTheme.darkText
                        font.pixelSize: 22
                    }
                    MouseArea {
                        objectName: "orders.layout." + modelData.layout
                        anchors.fill: parent
                        onClicked: if (screen.st) screen.st.setLayout(modelData.layout)
                    }
                }
            }
        }
    }

    WorkingState {
        id: strip
        anchors.top: switches.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        st: screen.st
    }

    Item {
        id: body
        anchors.top: strip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "orders.loading"
            anchors.centerIn: parent
            running: visible
            visible: screen.st !== null && screen.st.loading
        }
        Column {
            anchors.centerIn: parent
            visible: screen.st !== null && !screen.st.loading && screen.st.shownCount === 0
            spacing: 8
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "▤"
                color: AppTheme.darkTextMuted
                font.pixelSize: 40
            }
            Text {
                objectName: "orders.empty"
                text: screen.st ? screen.st.emptyText : ""
                color: AppTheme.darkTextMuted
                font.pixelSize: 17
            }
        }
        Board {
            anchors.fill: parent
            visible: screen.st !== null && !screen.st.loading && screen.st.shownCount > 0 && !screen.all
            st: screen.st
            listLayout: screen.st !== null && screen.st.layout === "list"
            onAdvance: id => screen.st.advance(id)
            onCloseAsked: id => screen.askClose(id)
            onDetails: id => screen.st.showOrderDetails(id)
        }
        History {
            anchors.fill: parent
            visible: screen.st !== null && !screen.st.loading && screen.st.shownCount > 0 && screen.all
            st: screen.st
            onDetails: id => screen.st.showOrderDetails(id)
        }
    }

    Rectangle {
        id: notice
        objectName: "orders.notice"
        property alias text: noticeText.text
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: noticeText.implicitWidth + 32
        height: 44
        radius: 8
        color: AppTheme.darkControl
        Text {
            id: noticeText
            anchors.centerIn: parent
            color: AppTheme.darkText
            font.pixelSize: 15
        }
        Timer {
            id: noticeTimer
            interval: 2000
            onTriggered: notice.visible = false
        }
    }

    ConnectedDisplays {
        id: displays
        st: screen.st
    }

    AppDialog {
        id: closeDialog
        property string orderId: ""
        objectName: "orders.closeDialog"
        text: "Marks every station served and takes it off the board. Use this for an order that has already gone out."
        cancelText: "Cancel"
        actions: AppButton {
            objectName: "orders.closeServed"
            text: "Served"
            colour: AppPalette.deepGreen
            backdrop: AppTheme.darkSurface
            onClicked: closeDialog.answer(true)
        }
        onAnswered: function(value) {
            if (value === true && screen.st)
                screen.st.closeOrder(closeDialog.orderId)
        }
    }

    OrderDetailsStandIn {
        id: standIn
    }
}
