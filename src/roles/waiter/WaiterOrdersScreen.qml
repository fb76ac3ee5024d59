import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Waiter

// The waiter's "Orders": the orders in the kitchen now (all, or only the waiter's own with "My"), ready ones first,
// each with its COLLECT key; under "EARLIER · n" the day's orders that have left the kitchen, faded. A pull-down
// asks the table store to check the ready orders at once (the earlier cards are greyed rather than drawn at 55%
// opacity, which no text colour passes 4.5:1 at). A collect shows "Collected · …" on green with an
// "EARLIER" action that opens the section, or the store's text on red. The overflow menu unpairs the device.
Rectangle {
    id: screen

    property QtObject app: null
    readonly property QtObject st: app ? app.orders : null

    objectName: "waiterOrdersScreen"
    color: AppPalette.gray100

    ScreenFocus {}

    Connections {
        target: screen.st
        function onCollected(text) { snack.show(text, false) }
        function onCollectFailed(text) { snack.show(text, true) }
    }

    WaiterHeader {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        title: "Orders"
        waiterNav: screen.app ? screen.app.nav : null
        menu: [{ value: "unpair", text: "Unpair this device", icon: "" }]
        onSelected: value => { if (value === "unpair") unpair.open() }
    }

    ListView {
        id: list
        objectName: "waiterOrders.list"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 8
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        model: screen.st ? screen.st.active : null
        onDragEnded: if (contentY < originY - 70 && screen.st) screen.st.pullDown()

        header: Column {
            width: list.width
            spacing: 8
            bottomPadding: 8
            Row {
                objectName: "waiterOrders.chips"
                visible: screen.st !== null && screen.st.me !== ""
                spacing: 8
                Repeater {
                    model: [{ text: "My", mine: true }, { text: "All", mine: false }]
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        readonly property bool chosen: screen.st !== null && screen.st.mineOnly === modelData.mine
                        objectName: "waiterOrders.chip." + modelData.text
                        width: Math.max(72, chipText.implicitWidth + 32)
                        height: 48
                        radius: 24
                        color: chosen ? AppColors.primary : AppPalette.white
                        border.color: chosen ? AppColors.primary : AppPalette.gray300
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: chip.modelData.text
                            color: chip.chosen ? AppTheme.labelOn(AppColors.primary) : AppPalette.gray900
                            font.pixelSize: WaiterType.body
                            font.bold: chip.chosen
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: screen.st.mineOnly = chip.modelData.mine
                        }
                    }
                }
            }
            Text {
                objectName: "waiterOrders.empty"
                visible: text !== ""
                width: parent.width
                topPadding: 24
                bottomPadding: 24
                horizontalAlignment: Text.AlignHCenter
                text: screen.st ? screen.st.emptyText : ""
                color: AppPalette.gray600
                font.pixelSize: WaiterType.body
                wrapMode: Text.WordWrap
            }
        }

        delegate: WaiterOrderCard {
            required property var model
            objectName: "waiterOrders.card." + model.orderId
            width: list.width
            title: model.title
            age: model.age
            tone: model.tone
            ready: model.ready
            preparing: model.preparing
            ref: model.ref
            summary: model.summary
            collecting: model.collecting
            collectable: true
            onCollect: screen.st.collect(model.orderId)
        }

        footer: Column {
            width: list.width
            topPadding: 8
            spacing: 8
            visible: screen.st !== null && screen.st.earlierTitle !== ""
            Rectangle {
                objectName: "waiterOrders.earlier"
                width: parent.width
                height: 52
                radius: 10
                color: AppPalette.gray200
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.st ? screen.st.earlierTitle : ""
                    color: AppPalette.gray700
                    font.pixelSize: WaiterType.body
                    font.bold: true
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.st && screen.st.earlierOpen ? "▴" : "▾"
                    color: AppPalette.gray700
                    font.pixelSize: WaiterType.body
                }
                MouseArea {
                    objectName: "waiterOrders.earlier.touch"
                    anchors.fill: parent
                    onClicked: screen.st.earlierOpen = !screen.st.earlierOpen
                }
            }
            Repeater {
                model: screen.st && screen.st.earlierOpen ? screen.st.earlier : null
                delegate: WaiterOrderCard {
                    required property var model
                    objectName: "waiterOrders.earlierCard." + model.orderId
                    width: list.width
                    title: model.title
                    age: model.age
                    tone: model.tone
                    preparing: model.preparing
                    ref: model.ref
                    summary: model.summary
                    faded: true
                }
            }
        }
    }

    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: bar.bottom
        anchors.topMargin: 8
        running: visible
        visible: screen.st !== null && screen.st.refreshing
    }

    // The confirmation of a collect, or its failure.
    Rectangle {
        id: snack
        objectName: "waiterOrders.snack"
        property bool error: false
        property string text: ""
        function show(text, error) {
            snack.text = text
            snack.error = error
            snack.visible = true
            hide.restart()
        }
        visible: false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        height: 56
        radius: 10
        color: error ? AppPalette.red700 : AppPalette.green800
        z: 3
        Text {
            objectName: "waiterOrders.snack.text"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: earlierAction.left
            anchors.verticalCenter: parent.verticalCenter
            text: snack.text
            color: AppPalette.white
            font.pixelSize: WaiterType.body
            font.bold: !snack.error
            elide: Text.ElideRight
        }
        AppButton {
            id: earlierAction
            objectName: "waiterOrders.snack.earlier"
            visible: !snack.error
            width: visible ? implicitWidth : 0
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            colour: AppPalette.white
            backdrop: AppPalette.green800
            text: "EARLIER"
            onClicked: {
                if (screen.st)
                    screen.st.earlierOpen = true
                snack.visible = false
            }
        }
        Timer {
            id: hide
            interval: 2000
            onTriggered: snack.visible = false
        }
    }

    LazyPopup {
        id: unpair
        objectName: "waiterOrders.unpair"
        host: screen
        source: "qrc:/Tavrin/Core/ConfirmUnpair.qml"
        properties: ({ "session": screen.app ? screen.app.session : null })
    }
}
