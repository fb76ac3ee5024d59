import QtQuick
import QtQuick.Controls
import Tavrin.Kitchen
import Tavrin.Core

// The kitchen display's top bar: the station chip (or the menu sign) and the device's label on the left; on the
// right the last poll's time, the hub link, the view (LIVE / ALL), the product totals, the bell, auto-print,
// refresh and the menu. Compact (a single column of cards, or a bar narrower than 900 px) it keeps the station,
// the hub link, the view, the totals and the menu, and the menu takes over the rest.
Rectangle {
    id: bar

    property QtObject kds: null
    readonly property bool compact: (kds && kds.oneColumn) || width < 900
    readonly property bool hasStation: kds ? kds.station !== "" : false

    signal menuRequested()

    objectName: "kdsTopBar"
    implicitHeight: 64
    color: AppPalette.stone900

    function stationSign(icon) {
        switch (icon) {
        case "bar": return "▽"
        case "kitchen": return "♨"
        case "grill": return "▤"
        case "bakery": return "◔"
        default: return "☰"
        }
    }

    Row {
        id: left
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        width: Math.max(0, right.x - 24)
        clip: true

        Rectangle {
            visible: bar.hasStation
            anchors.verticalCenter: parent.verticalCenter
            width: stationRow.implicitWidth + 20
            height: 36
            radius: 18
            color: AppPalette.amber400
            Row {
                id: stationRow
                anchors.centerIn: parent
                spacing: 6
                Text {
                    visible: !bar.compact
                    text: bar.kds ? bar.stationSign(bar.kds.stationIcon) : ""
                    color: AppPalette.stone950
                    font.pixelSize: 18
                    font.bold: true
                }
                Text {
                    objectName: "kdsStation"
                    text: bar.kds ? bar.kds.station.toUpperCase() : ""
                    color: AppPalette.stone950
                    font.pixelSize: 18
                    font.weight: Font.Black
                }
            }
        }
        Text {
            visible: !bar.hasStation
            anchors.verticalCenter: parent.verticalCenter
            text: "☰"
            color: AppPalette.amber400
            font.pixelSize: 24
        }
        Text {
            objectName: "kdsDeviceLabel"
            visible: !(bar.compact && bar.hasStation)
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, left.width - x)
            text: bar.kds ? bar.kds.deviceLabel : ""
            color: "white"
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
        }
    }

    Row {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "kdsLastSync"
            visible: !bar.compact && bar.kds !== null && bar.kds.lastSyncText !== ""
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 6
            text: "↻ " + (bar.kds ? bar.kds.lastSyncText : "")
            color: AppPalette.stone400
            font.pixelSize: 16
        }
        // The hub link: a filled green hub while connected, an outlined grey one while the cloud is polled.
        Item {
            id: hub
            objectName: "kdsHub"
            readonly property bool live: bar.kds ? bar.kds.hubConnected : false
            readonly property string tip: live ? "Live — connected to the till over the branch LAN"
                                               : "Polling the cloud — no LAN link to the till"
            width: 36
            height: 48
            Accessible.name: tip
            Rectangle {
                anchors.centerIn: parent
                width: 22
                height: 22
                radius: 11
                color: hub.live ? AppPalette.green500 : "transparent"
                border.color: hub.live ? AppPalette.green500 : AppPalette.gray400
                border.width: 3
            }
        }
        // The view.
        AbstractButton {
            id: mode
            objectName: "kdsMode"
            readonly property bool all: bar.kds ? bar.kds.all : false
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 48
            implicitWidth: modeRow.implicitWidth + 28
            focusPolicy: Qt.NoFocus
            onClicked: if (bar.kds) bar.kds.setAll(!mode.all)
            background: Rectangle {
                radius: 24
                color: mode.all ? AppPalette.amber400 : "transparent"
                border.color: mode.all ? AppPalette.amber400 : AppPalette.stone500
                border.width: 2
            }
            contentItem: Item {
                Row {
                    id: modeRow
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        visible: !mode.all
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        radius: 5
                        color: AppPalette.green500
                    }
                    Text {
                        visible: mode.all
                        text: "⟲"
                        color: AppPalette.stone950
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Text {
                        objectName: "kdsModeLabel"
                        text: bar.kds ? bar.kds.modeLabel : "LIVE"
                        color: mode.all ? AppPalette.stone950 : "white"
                        font.pixelSize: 16
                        font.bold: true
                    }
                }
            }
        }
        KdsBarButton {
            objectName: "kdsTotals"
            readonly property bool on: bar.kds ? bar.kds.productTotals : false
            label: "▥"
            filled: on
            colour: on ? AppPalette.amber400 : AppPalette.gray400
            tip: on ? "Hide totals" : "Show totals"
            onClicked: if (bar.kds) bar.kds.act("totals")
        }
        KdsBarButton {
            objectName: "kdsBell"
            visible: !bar.compact
            readonly property bool on: bar.kds ? bar.kds.bellOn : false
            label: "BELL"
            crossed: !on
            colour: on ? AppPalette.green500 : AppPalette.red400
            tip: on ? "New-order bell on" : "New-order bell off"
            onClicked: if (bar.kds) bar.kds.act("bell")
        }
        KdsBarButton {
            objectName: "kdsPrinter"
            visible: !bar.compact
            readonly property bool on: bar.kds ? bar.kds.printerOn : false
            label: "PRINT"
            crossed: !on
            colour: on ? AppPalette.green500 : AppPalette.red400
            tip: on ? "Auto-print on" : "Auto-print off"
            onClicked: if (bar.kds) bar.kds.act("printer")
        }
        KdsBarButton {
            objectName: "kdsRefresh"
            visible: !bar.compact
            label: "↻"
            colour: AppPalette.stone300
            tip: "Refresh"
            onClicked: if (bar.kds) bar.kds.act("refresh")
        }
        KdsBarButton {
            objectName: "kdsMenuButton"
            label: "⋮"
            colour: bar.compact && bar.kds && (!bar.kds.bellOn || !bar.kds.printerOn) ? AppPalette.red400 : AppPalette.stone400
            tip: "Menu"
            onClicked: bar.menuRequested()
        }
    }
}
