import QtQuick
import Tavrin.Core
import Tavrin.Manager

// Today: the day's four figures and its most recent orders. Pull the list down to load again.
Item {
    id: root

    property QtObject session: null
    // The shop's currency ("GBP" until the console is given the shop's).
    property string currency: ""
    readonly property alias today: today

    objectName: "todayView"

    TodayState {
        id: today
        session: root.session
        currency: root.currency
    }

    ManagerErrorView {
        anchors.fill: parent
        visible: today.error !== ""
        text: today.error
        onRetry: today.load()
    }

    BusyIndicatorDots {
        anchors.centerIn: parent
        visible: today.error === "" && !today.ready
    }

    ListView {
        id: list
        objectName: "today.list"
        anchors.fill: parent
        visible: today.error === "" && today.ready
        clip: true
        model: today.rows
        onDragEnded: if (verticalOvershoot < -70) today.load()

        header: Column {
            width: list.width
            padding: 16
            spacing: 12

            Grid {
                columns: 2
                spacing: 12
                width: list.width - 32
                StatTile { width: (parent.width - 12) / 2; label: "Orders today"; value: String(today.orders) }
                StatTile { width: (parent.width - 12) / 2; label: "Revenue today"; value: today.revenue }
                StatTile { width: (parent.width - 12) / 2; label: "Average order"; value: today.average }
                StatTile {
                    objectName: "today.stillOpen"
                    width: (parent.width - 12) / 2
                    label: "Still open"
                    value: String(today.stillOpen)
                    edge: today.stillOpen >= 1 ? AppTheme.danger : AppTheme.darkLine
                    alert: today.stillOpen >= 1
                }
            }
            ManagerHeading { text: "RECENT ORDERS"; topPadding: 8 }
            Text {
                objectName: "today.nothing"
                visible: today.orders === 0
                text: "Nothing yet today"
                color: AppTheme.darkTextMuted
                font.pixelSize: AppTheme.bodyTextSize
            }
        }

        delegate: OrderRow {
            required property var modelData
            width: list.width
            row: modelData
        }
    }
}
