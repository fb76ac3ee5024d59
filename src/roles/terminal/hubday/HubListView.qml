import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The List view: the status line with the search box, the column titles, and the day's orders by sitting (an
// order alone in its sitting as its row, a larger sitting as one row that opens onto its rounds).
Item {
    id: root

    property QtObject st: null
    readonly property color paper: AppPalette.paper

    // The status line.
    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60
        color: root.paper
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                radius: 6
                color: root.st && root.st.connected ? AppPalette.hubGreen : AppPalette.hubBrown
            }
            Text {
                objectName: "hub.roomState"
                anchors.verticalCenter: parent.verticalCenter
                text: root.st && root.st.connected ? "Reading the room" : "The room is not answering"
                color: AppTheme.readable(AppPalette.nearBlack, root.paper)
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                objectName: "hub.count"
                anchors.verticalCenter: parent.verticalCenter
                text: root.st ? root.st.countLine : ""
                color: AppTheme.readable(AppPalette.hubStone, root.paper)
                font.pixelSize: 15
            }
            Text {
                objectName: "hub.lastChange"
                anchors.verticalCenter: parent.verticalCenter
                text: "last change " + (root.st ? root.st.lastChange : "·")
                color: AppTheme.readable(AppPalette.hubStone, root.paper)
                font.pixelSize: 15
            }
            HubSearchField {
                width: 250
                anchors.verticalCenter: parent.verticalCenter
                name: "hub.search"
                hint: "Search order #, table, item..."
                onEdited: text => { if (root.st) root.st.setSearch(text) }
            }
        }
        Text {
            objectName: "hub.screens"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - 860)
            horizontalAlignment: Text.AlignRight
            visible: text !== "" && width > 40
            text: root.st ? root.st.screensLine : ""
            color: AppTheme.readable(AppPalette.hubStone, root.paper)
            font.pixelSize: 14
            elide: Text.ElideRight
        }
    }
    Rectangle {
        id: rule
        anchors.top: bar.bottom
        width: parent.width
        height: 1
        color: AppPalette.faint
    }
    // The column titles.
    Rectangle {
        id: head
        anchors.top: rule.bottom
        width: parent.width
        height: 30
        color: AppPalette.paperShade
        Row {
            anchors.fill: parent
            Repeater {
                model: [["NO", 62], ["TABLE", 96], ["ORDER", -1], ["PAID", 84], ["TAKEN", 88], ["STARTED", 88],
                        ["READY", 88], ["COLLECTED", 88], ["", 48]]
                delegate: Text {
                    required property var modelData
                    width: modelData[1] > 0 ? modelData[1] : Math.max(120, head.width - 62 - 96 - 84 - 88 * 4 - 48)
                    height: head.height
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: modelData[0]
                    font.pixelSize: 12
                    font.bold: true
                    color: AppTheme.readable(AppPalette.hubMuted, AppPalette.paperShade)
                }
            }
        }
    }
    Rectangle {
        id: rule2
        anchors.top: head.bottom
        width: parent.width
        height: 1
        color: AppPalette.faint
    }

    ListView {
        id: list
        objectName: "hub.list"
        anchors.top: rule2.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: root.st ? root.st.listModel : null
        delegate: Item {
            id: entry
            required property var row
            width: ListView.view.width
            height: loader.item ? loader.item.height : 0
            Loader {
                id: loader
                width: entry.width
                sourceComponent: entry.row.kind === "sitting" ? sittingRow : orderRow
            }
            Component {
                id: orderRow
                HubOrderRow { row: entry.row; st: root.st }
            }
            Component {
                id: sittingRow
                HubSittingRow { row: entry.row; st: root.st }
            }
        }
    }

    Text {
        objectName: "hub.empty"
        anchors.centerIn: list
        width: Math.min(list.width - 32, 560)
        horizontalAlignment: Text.AlignHCenter
        visible: list.count === 0
        text: root.st ? root.st.emptyText : ""
        color: AppTheme.readable(AppPalette.hubMuted, root.paper)
        font.pixelSize: 16
        wrapMode: Text.WordWrap
    }
}
