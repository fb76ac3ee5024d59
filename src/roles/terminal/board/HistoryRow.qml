import QtQuick
import Tavrin.Core
import Tavrin.Journey

// One order of today's history: its time, reference, where it went and its details, the status chip (none for
// received and served orders) and its total, with the order's journey bar under the line (`journey`, the map the
// tab's state makes for the order, as the journey sheet draws it). Inside a paid-together box (`inGroup`) it is
// framed by the box's sides.
// The header of orders a table paid together (`kind` "group") shows the table, the payment and the sum of them.
// A tap on an order opens its details; the header does nothing. `row` is the history model's row.
Rectangle {
    id: historyRow

    property var row: ({})
    property var journey: ({ plain: true })

    signal details(string orderId)

    readonly property bool group: row.kind === "group"
    readonly property color face: group ? AppPalette.slate50 : "white"

    objectName: (group ? "historyGroup." : "historyRow.") + (row.orderId || "")
    implicitHeight: group ? 48 : 56
    color: face
    border.width: row.inGroup === true ? 1 : 0
    border.color: AppPalette.cardBorder
    radius: group || row.groupEnd === true ? 10 : 0

    MouseArea {
        anchors.fill: parent
        enabled: !historyRow.group
        onClicked: historyRow.details(historyRow.row.orderId)
    }

    // The paid-together header.
    Text {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: groupSum.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: historyRow.group
        text: historyRow.row.groupTitle || ""
        color: AppPalette.nearBlack
        font.pixelSize: 13
        font.weight: Font.ExtraBold
        elide: Text.ElideRight
    }
    Text {
        id: groupSum
        objectName: "historyGroupSum." + (historyRow.row.orderId || "")
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: historyRow.group
        text: historyRow.row.groupSum || ""
        color: AppTheme.readable(AppPalette.gray500, historyRow.face)
        font.pixelSize: 13
        font.weight: Font.ExtraBold
    }

    // An order.
    Row {
        id: line
        visible: !historyRow.group
        x: 10
        width: parent.width - 20
        height: parent.height - 3
        spacing: 6
        Text {
            width: 46
            anchors.verticalCenter: parent.verticalCenter
            text: historyRow.row.time || ""
            color: AppTheme.readable(AppPalette.gray500, "white")
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            width: 52
            anchors.verticalCenter: parent.verticalCenter
            text: historyRow.row.ref || ""
            color: AppPalette.nearBlack
            font.pixelSize: 14
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        Column {
            width: line.width - 46 - 52 - 62 - chip.width - 24
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: historyRow.row.typeLabel || ""
                color: AppPalette.nearBlack
                font.pixelSize: 13
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                text: historyRow.row.detail || ""
                color: AppTheme.readable(AppPalette.gray500, "white")
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Rectangle {
            id: chip
            objectName: "historyChip." + (historyRow.row.orderId || "")
            readonly property color tone: historyRow.row.hasChip === true ? historyRow.row.chipColour : "white"
            readonly property color tint: Qt.tint("white", Qt.rgba(tone.r, tone.g, tone.b, 0.12))
            visible: historyRow.row.hasChip === true
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? chipText.implicitWidth + 12 : 0
            height: 22
            radius: 5
            color: tint
            Text {
                id: chipText
                objectName: "historyChipText." + (historyRow.row.orderId || "")
                anchors.centerIn: parent
                text: historyRow.row.chipLabel || ""
                color: AppTheme.readable(chip.tone, chip.tint)
                font.pixelSize: 11
                font.weight: Font.Black
            }
        }
        Text {
            width: 62
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: historyRow.row.total || ""
            color: AppPalette.nearBlack
            font.pixelSize: 13
            font.bold: true
        }
    }
    // The order's journey under the line.
    JourneyBar {
        objectName: "historyJourney." + (historyRow.row.orderId || "")
        visible: !historyRow.group
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: historyRow.row.inGroup === true ? 1 : 0
        anchors.rightMargin: historyRow.row.inGroup === true ? 1 : 0
        anchors.bottomMargin: historyRow.row.inGroup === true ? 1 : 0
        height: 3
        bar: historyRow.journey
    }
}
