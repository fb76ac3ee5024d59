import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Diagnostics

// The Cold tab: the shop's fridge and freezer sensors. The title bar says when they were last read and reads them
// again; the body shows a spinner until the first read, why there is nothing to show (no sensor key, a read that
// failed with nothing shown yet), or the banner over the tiles. Its state (`tabState`) is the till's one
// `ColdChecksState`, told when the screen is shown and when it goes.
Rectangle {
    id: checks

    property QtObject app: null
    property QtObject tabState: null
    readonly property QtObject st: tabState
    readonly property string view: st ? st.view : "waiting"
    // The alarm colour: a dark red.
    readonly property color alarm: AppPalette.red700

    objectName: "checksScreen"
    color: AppTheme.darkBackground

    onTabStateChanged: if (tabState) tabState.opened()
    Component.onDestruction: if (tabState) tabState.closed()

    // The top bar.
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        PosHomeButton {
            id: home
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.left: home.right
            anchors.leftMargin: 12
            anchors.right: tools.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Fridges and freezers"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "cold.readAgo"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: checks.st ? checks.st.readAgo : ""
                font.pixelSize: 14
                color: AppTheme.darkTextMuted
            }
            AppButton {
                objectName: "cold.refresh"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "↻"
                onClicked: if (checks.st) checks.st.load()
            }
        }
    }

    BusyIndicator {
        objectName: "cold.waiting"
        anchors.centerIn: parent
        visible: checks.view === "waiting"
        running: visible
    }

    // Nothing to show: no sensor key, or a read that failed.
    Column {
        objectName: "cold.message"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 8
        visible: checks.view === "noKey" || checks.view === "error"
        Text {
            objectName: "cold.messageText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: checks.view === "noKey" ? "No sensor key for this shop yet." : checks.st ? checks.st.error : ""
            font.pixelSize: 20
            font.weight: Font.Bold
            color: AppTheme.darkText
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "cold.messageNote"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: checks.view === "noKey" ? "A manager can add it in Settings → The shop."
                                          : "The shop carries on; this screen does not."
            font.pixelSize: 15
            color: AppTheme.darkTextMuted
            wrapMode: Text.Wrap
        }
    }

    // The banner over the tiles.
    Rectangle {
        id: banner
        objectName: "cold.bannerBox"
        visible: checks.view === "tiles"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        height: bannerText.implicitHeight + 24
        radius: 12
        readonly property bool fine: checks.st ? checks.st.allFine : true
        readonly property color tone: fine ? AppPalette.green500 : checks.alarm
        color: Qt.tint(AppTheme.darkSurface, Qt.rgba(tone.r, tone.g, tone.b, 0.16))
        border.width: 1
        border.color: tone
        Text {
            id: bannerMark
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            text: banner.fine ? "✓" : "⚠"
            font.pixelSize: 20
            font.weight: Font.Bold
            color: AppTheme.readable(banner.tone, banner.color)
        }
        Text {
            id: bannerText
            objectName: "cold.banner"
            anchors.left: bannerMark.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: checks.st ? checks.st.banner : ""
            font.pixelSize: 17
            font.weight: Font.Bold
            color: AppTheme.readable(banner.tone, banner.color)
            wrapMode: Text.Wrap
        }
    }

    GridView {
        id: tiles
        objectName: "cold.tiles"
        visible: checks.view === "tiles"
        anchors.top: banner.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        cellWidth: 242
        cellHeight: 178
        // Tiles are made as they come into view, never ahead, so a new list meets no tile half made.
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        model: checks.st ? checks.st.sensors : null
        delegate: ColdTile {
            required property int index
            required name
            required freezer
            required level
            required temp
            required note
            required hasTime
            required ago
            required stale
            required lowBattery
            required history
            required limit
            objectName: "cold.tile_" + index
            alarm: checks.alarm
        }
    }
}
