import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The Payments view: the hub's payments of the day as the hub holds them. A search over card digits, amounts,
// order numbers, times and what the orders held; the count and the money kept; one row per payment with its
// receipts, "Print" and its refund (a card-machine payment), or what stands instead. A tap opens its detail.
Rectangle {
    id: root

    property QtObject payments: null
    readonly property string stage: payments ? payments.stage : "offline"

    objectName: "hub.payments"
    color: AppPalette.white

    Connections {
        target: root.payments
        function onNotice(text) {
            note.text = text
            note.open()
        }
    }
    Notice {
        id: note
        parent: Overlay.overlay
    }

    Text {
        objectName: "hub.payments.message"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 560)
        horizontalAlignment: Text.AlignHCenter
        visible: root.stage === "offline" || root.stage === "empty"
        text: root.payments ? root.payments.message : ""
        font.pixelSize: 16
        color: AppTheme.readable(AppPalette.hubMuted, root.color)
        wrapMode: Text.WordWrap
    }
    BusyIndicator {
        objectName: "hub.payments.loading"
        anchors.centerIn: parent
        running: root.stage === "loading"
        visible: running
    }

    Item {
        anchors.fill: parent
        visible: root.stage === "list"

        Rectangle {
            id: top
            width: parent.width
            height: 72
            color: AppPalette.slate50
            HubSearchField {
                id: search
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(520, parent.width - 230)
                name: "hub.payments.search"
                hint: "Search card last 4 (e.g. 8210), amount, order #, time..."
                onEdited: text => { if (root.payments) root.payments.setSearch(text) }
            }
            Column {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "hub.payments.count"
                    anchors.right: parent.right
                    text: root.payments ? root.payments.countText : ""
                    font.pixelSize: 15
                    font.bold: true
                    color: AppTheme.readable(AppPalette.nearBlack, top.color)
                }
                Text {
                    objectName: "hub.payments.kept"
                    anchors.right: parent.right
                    text: root.payments ? root.payments.keptText : ""
                    font.pixelSize: 14
                    color: AppTheme.readable(AppPalette.green700, top.color)
                }
            }
        }
        Rectangle {
            id: rule
            anchors.top: top.bottom
            width: parent.width
            height: 1
            color: AppPalette.slate200
        }
        ListView {
            id: list
            objectName: "hub.payments.list"
            anchors.top: rule.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            model: root.payments ? root.payments.rows : null
            delegate: HubPaymentRow {
                required property var row
                width: ListView.view.width
                payment: row
                payments: root.payments
                onOpen: id => detail.show(id)
            }
        }
        Text {
            anchors.centerIn: list
            visible: root.payments !== null && root.payments.noneMatch
            text: "No payments matching your search."
            font.pixelSize: 16
            color: AppTheme.readable(AppPalette.hubMuted, root.color)
        }
    }

    HubPaymentSheet {
        id: detail
        parent: Overlay.overlay
        payments: root.payments
    }
}
