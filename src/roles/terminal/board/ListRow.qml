import QtQuick
import Tavrin.Core

// One order in the board's list layout: its reference over "Details", where it goes and how many lines it has,
// its status and age (red once it is late), and the button that moves it on. A tap moves it on, a long press opens
// its details. `row` is the list model's row (see board_view.h).
Rectangle {
    id: listRow

    property var row: ({})

    signal advance(string orderId)
    signal closeAsked(string orderId)
    signal details(string orderId)

    readonly property bool late: row.late === true

    objectName: "listRow." + (row.orderId || "")
    implicitHeight: 64
    radius: 10
    color: "white"
    border.width: late ? 1.5 : 1
    border.color: late ? AppPalette.red700 : AppPalette.cardBorder

    MouseArea {
        anchors.fill: parent
        onClicked: listRow.advance(listRow.row.orderId)
        onPressAndHold: listRow.details(listRow.row.orderId)
    }

    Column {
        id: refColumn
        x: 10
        width: 74
        anchors.verticalCenter: parent.verticalCenter
        Text {
            // The order's number is shown whole, in smaller type where it is long.
            property bool whole: true
            width: parent.width
            text: listRow.row.ref || ""
            color: AppPalette.nearBlack
            font.pixelSize: 17
            font.weight: Font.Black
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        DetailsLink {
            orderId: listRow.row.orderId || ""
            onOpened: id => listRow.details(id)
        }
    }
    Column {
        anchors.left: refColumn.right
        anchors.leftMargin: 8
        anchors.right: button.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: listRow.row.line || ""
            color: AppPalette.nearBlack
            font.pixelSize: 14
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "listStatus." + (listRow.row.orderId || "")
            width: parent.width
            text: listRow.row.statusLine || ""
            color: AppTheme.readable(listRow.row.statusColour || AppPalette.statusBlue, "white")
            font.pixelSize: 12
            font.weight: Font.ExtraBold
            font.letterSpacing: 0.4
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    AdvanceButton {
        id: button
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -3
        width: 108
        can: listRow.row.canAdvance === true
        label: listRow.row.advanceLabel || ""
        green: listRow.row.advanceGreen === true
        orderId: listRow.row.orderId || ""
        onAdvance: id => listRow.advance(id)
        onCloseAsked: id => listRow.closeAsked(id)
    }
}
