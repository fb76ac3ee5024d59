import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Manager

// Tables: the shop's table definitions, which every till and handheld offers. A row edits a table; its menu
// retires, restores or deletes it; "Add table" makes one.
Item {
    id: root

    property QtObject session: null
    readonly property alias tables: tables
    readonly property alias sheet: sheet
    readonly property alias deleteDialog: deleteDialog

    objectName: "tablesView"

    TablesEditorState {
        id: tables
        session: root.session
        onNotice: (text, bad) => notice.show(text, bad)
    }

    function askDelete(index) {
        deleteDialog.index = index
        deleteDialog.title = tables.deleteTitle(index)
        deleteDialog.open()
    }

    ManagerErrorView {
        anchors.fill: parent
        visible: tables.error !== ""
        symbol: ""
        actionText: "Retry"
        text: tables.error
        onRetry: tables.load()
    }

    ManagerErrorView {
        objectName: "tables.empty"
        anchors.fill: parent
        visible: tables.error === "" && tables.ready && tables.rows.length === 0
        symbol: ""
        actionText: ""
        text: "No tables yet. Add them here and every till and handheld will offer this list instead of an empty number box."
    }

    BusyIndicatorDots {
        anchors.centerIn: parent
        visible: tables.error === "" && !tables.ready
    }

    ListView {
        id: list
        objectName: "tables.list"
        anchors.fill: parent
        visible: tables.error === "" && tables.ready && tables.rows.length > 0
        clip: true
        model: tables.rows
        onDragEnded: if (verticalOvershoot < -70) tables.load()
        footer: Item { width: 1; height: 96 }

        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            objectName: "tables.row." + index
            width: list.width
            height: 72
            color: "transparent"

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: AppTheme.darkLine
            }
            MouseArea {
                anchors.fill: parent
                onClicked: sheet.openFor(row.index, tables.sheetOf(row.index))
            }
            Rectangle {
                id: badge
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 22
                color: row.modelData.active ? AppColors.primary : AppPalette.gray600
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 6
                    horizontalAlignment: Text.AlignHCenter
                    text: row.modelData.badge
                    color: AppTheme.labelOn(badge.color)
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
            }
            Column {
                anchors.left: badge.right
                anchors.leftMargin: 14
                anchors.right: more.left
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: row.modelData.title
                    color: row.modelData.active ? AppTheme.darkText : AppTheme.darkTextMuted
                    font.pixelSize: AppTheme.bodyTextSize
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: row.modelData.detail
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 14
                }
            }
            AppButton {
                id: more
                objectName: "tables.more." + row.index
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                kind: "text"
                implicitWidth: 56
                text: "⋮"
                onClicked: menu.popup()
                Menu {
                    id: menu
                    MenuItem { objectName: "tables.edit"; height: 48; text: "Edit"; onTriggered: sheet.openFor(row.index, tables.sheetOf(row.index)) }
                    MenuItem {
                        objectName: row.modelData.active ? "tables.retire" : "tables.restore"
                        height: 48
                        text: row.modelData.active ? "Retire" : "Restore"
                        onTriggered: tables.setActive(row.index, !row.modelData.active)
                    }
                    MenuItem { objectName: "tables.delete"; height: 48; text: "Delete"; onTriggered: root.askDelete(row.index) }
                }
            }
        }
    }

    AppButton {
        objectName: "tables.add"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "+ Add table"
        onClicked: sheet.openFor(-1, tables.sheetOf(-1))
    }

    TableSheet {
        id: sheet
        onSave: (index, number, name, room, seats) => tables.save(index, number, name, room, seats)
    }

    AppDialog {
        id: deleteDialog
        property int index: -1
        objectName: "tables.deleteDialog"
        text: "Past orders keep the number. If the table still exists but is out of use, retire it instead — that keeps the history tidy."
        cancelText: "Keep"
        confirmText: "Delete"
        danger: true
        onAnswered: value => { if (value === true) tables.remove(index) }
    }

    ManagerNotice {
        id: notice
    }
}
