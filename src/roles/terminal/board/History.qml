import QtQuick
import Tavrin.Core

// Today's history (the "all" view): the staff chips (with more than one named server, or while a filter is set),
// the number and sum of the listed orders, and one row per order, newest first, with the orders a table paid
// together under one header. "Nothing for this filter" when the filter leaves nothing.
Item {
    id: history

    property QtObject st: null

    signal details(string orderId)

    readonly property QtObject rows: st ? st.history : null

    objectName: "history"

    Column {
        id: top
        width: parent.width

        ListView {
            objectName: "staffChips"
            visible: history.st !== null && history.st.chipsShown
            width: parent.width
            height: visible ? 76 : 0
            orientation: ListView.Horizontal
            leftMargin: 10
            rightMargin: 10
            topMargin: 10
            spacing: 8
            clip: true
            model: history.st ? history.st.chips : []
            delegate: StaffChip {
                required property var modelData
                key: modelData.key
                name: modelData.name
                sums: modelData.sums
                selected: modelData.selected
                onTapped: key => history.st.tapChip(key)
            }
        }
        Rectangle {
            objectName: "historyTotals"
            visible: history.rows !== null && history.rows.count > 0
            width: parent.width
            height: visible ? 44 : 0
            color: "white"
            Text {
                objectName: "historyCount"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: history.st ? history.st.listedCount : ""
                color: AppTheme.readable(AppPalette.gray500, "white")
                font.pixelSize: 13
                font.bold: true
            }
            Text {
                objectName: "historyTotal"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: history.st ? history.st.listedTotal : ""
                color: AppPalette.nearBlack
                font.pixelSize: 16
                font.weight: Font.Black
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: AppPalette.cardBorder
        }
    }

    Text {
        objectName: "historyNothing"
        anchors.centerIn: list
        visible: history.rows !== null && history.rows.count === 0
        text: "Nothing for this filter"
        color: AppTheme.readable(AppPalette.gray500, AppTheme.darkBackground)
        font.pixelSize: 15
    }
    ListView {
        id: list
        objectName: "historyList"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        clip: true
        model: history.rows
        delegate: HistoryRow {
            required property var model
            row: model
            // Drawn again with every rebuild of the tab (a change of the feed, the tick), as the spans grow.
            journey: history.st && history.st.shownCount >= 0 ? history.st.journeyBar(model.orderId) : ({ plain: true })
            width: ListView.view ? ListView.view.width : 300
            onDetails: id => history.details(id)
        }
    }
}
