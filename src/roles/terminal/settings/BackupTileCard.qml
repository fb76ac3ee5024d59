import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The stand-alone shop's backup: its state in up to three lines (the 30-day warning, the notice, the status line)
// and "Back up now", a spinner in its place while a backup started here runs. Shows nothing without a signed-in
// account. `tile` is the payments section's `BackupTile`.
Item {
    id: root

    property QtObject tile: null
    readonly property bool shown: tile !== null && tile.shown
    readonly property bool warning: shown && tile.warning

    objectName: "payments.backup"
    visible: shown
    width: parent ? parent.width : 480
    height: shown ? Math.max(80, texts.implicitHeight + 28) : 0

    Rectangle {
        x: 18
        width: parent.width - 36
        height: 1
        color: AppTheme.darkLine
    }

    Text {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        horizontalAlignment: Text.AlignHCenter
        text: root.warning ? "⊘" : "☁"
        font.pixelSize: 22
        color: root.warning ? AppTheme.readable(AppPalette.deepOrange, AppTheme.darkSurface)
                            : AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
    }

    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 10
        anchors.right: end.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            text: "Backup"
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppTheme.darkText
        }
        Text {
            objectName: "payments.backup.subtitle"
            width: parent.width
            text: root.shown ? root.tile.subtitle : ""
            font.pixelSize: 14
            color: AppTheme.darkTextMuted
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: end
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: now.width
        height: now.height
        AppButton {
            id: now
            objectName: "payments.backupNow"
            visible: !(root.shown && root.tile.busy)
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Back up now"
            onClicked: root.tile.backUp()
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: root.shown && root.tile.busy
            running: visible
            width: 32
            height: 32
        }
    }
}
