import QtQuick
import Tavrin.Core

// The board of the active view: in the list layout the kitchen summary strip over one row per order with a station
// still to make or hand over ("Nothing waiting" without any); otherwise the three lanes side by side in landscape,
// or, in portrait, the kitchen summary strip and the lanes one under another in a scrolling column (each 186 high,
// 52 without orders, its tiles scrolling sideways).
Item {
    id: board

    property QtObject st: null
    property bool listLayout: false

    signal advance(string orderId)
    signal closeAsked(string orderId)
    signal details(string orderId)

    readonly property bool landscape: width >= height
    // Lanes side by side carry no kitchen summary: its sums wait meanwhile.
    readonly property bool summaryShown: listLayout || !landscape
    onSummaryShownChanged: if (st) st.setSummaryShown(summaryShown)
    onStChanged: if (st) st.setSummaryShown(summaryShown)
    Component.onCompleted: if (st) st.setSummaryShown(summaryShown)
    readonly property QtObject rows: st ? st.listRows : null

    objectName: "board"

    Item {
        id: inner
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 6
        anchors.bottomMargin: 10

        // The list layout.
        Text {
            anchors.centerIn: parent
            visible: board.listLayout && board.rows !== null && board.rows.count === 0
            text: "Nothing waiting"
            color: AppTheme.readable(AppPalette.gray500, AppTheme.darkBackground)
            font.pixelSize: 15
        }
        KitchenSummaryStrip {
            id: listSummary
            objectName: "boardListSummary"
            width: parent.width
            visible: board.listLayout && total > 0
            summary: board.st ? board.st.kitchenSummary : null
        }
        ListView {
            objectName: "boardList"
            anchors.top: listSummary.visible ? listSummary.bottom : parent.top
            anchors.topMargin: listSummary.visible ? 6 : 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: board.listLayout
            spacing: 6
            clip: true
            model: board.listLayout ? board.rows : null
            delegate: ListRow {
                required property var model
                row: model
                width: ListView.view ? ListView.view.width : 300
                onAdvance: id => board.advance(id)
                onCloseAsked: id => board.closeAsked(id)
                onDetails: id => board.details(id)
            }
        }

        // Lanes side by side.
        Row {
            objectName: "boardLanes"
            anchors.fill: parent
            visible: !board.listLayout && board.landscape
            spacing: 8
            Repeater {
                model: !board.listLayout && board.landscape && board.st ? board.st.lanes : []
                delegate: Lane {
                    required property var modelData
                    lane: modelData
                    horizontal: false
                    width: (inner.width - 16) / 3
                    height: inner.height
                    onAdvance: id => board.advance(id)
                    onCloseAsked: id => board.closeAsked(id)
                    onDetails: id => board.details(id)
                }
            }
        }

        // Lanes one under another.
        Flickable {
            objectName: "boardColumn"
            anchors.fill: parent
            visible: !board.listLayout && !board.landscape
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                width: parent.width
                spacing: 8
                KitchenSummaryStrip {
                    objectName: "boardColumnSummary"
                    width: column.width
                    visible: !board.listLayout && !board.landscape && total > 0
                    summary: board.st ? board.st.kitchenSummary : null
                }
                Repeater {
                    model: !board.listLayout && !board.landscape && board.st ? board.st.lanes : []
                    delegate: Lane {
                        required property var modelData
                        lane: modelData
                        horizontal: true
                        width: column.width
                        height: count > 0 ? 186 : 52
                        onAdvance: id => board.advance(id)
                        onCloseAsked: id => board.closeAsked(id)
                        onDetails: id => board.details(id)
                    }
                }
            }
        }
    }
}
