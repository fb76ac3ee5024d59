import QtQuick
import Tavrin.Core
import Tavrin.Manager

// Staff: every account with its role and a switch that deactivates or reactivates it; a row edits the account,
// "Add staff" makes one.
Item {
    id: root

    property QtObject session: null
    readonly property alias staff: staff
    readonly property alias sheet: sheet

    objectName: "staffView"

    StaffEditorState {
        id: staff
        session: root.session
        onNotice: (text, bad) => notice.show(text, bad)
    }

    ManagerErrorView {
        anchors.fill: parent
        visible: staff.error !== ""
        symbol: ""
        text: staff.error
        onRetry: staff.load()
    }

    BusyIndicatorDots {
        anchors.centerIn: parent
        visible: staff.error === "" && !staff.ready
    }

    ListView {
        id: list
        objectName: "staff.list"
        anchors.fill: parent
        visible: staff.error === "" && staff.ready
        clip: true
        model: staff.rows
        onDragEnded: if (verticalOvershoot < -70) staff.load()
        footer: Item { width: 1; height: 96 }

        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            objectName: "staff.row." + index
            width: list.width
            height: 76
            color: "transparent"

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: AppTheme.darkLine
            }
            MouseArea {
                anchors.fill: parent
                onClicked: sheet.openFor(row.index, staff.sheetOf(row.index))
            }
            Rectangle {
                id: badge
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 22
                color: row.modelData.active ? Qt.tint(AppTheme.darkBackground, Qt.rgba(AppColors.primary.r, AppColors.primary.g,
                                                                                        AppColors.primary.b, 0.25))
                                            : AppTheme.darkControl
                Text {
                    anchors.centerIn: parent
                    text: row.modelData.initial
                    color: row.modelData.active ? AppTheme.readable(AppColors.primary, badge.color) : AppTheme.darkTextMuted
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }
            Column {
                anchors.left: badge.right
                anchors.leftMargin: 14
                anchors.right: tag.left
                anchors.rightMargin: 8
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
                    text: row.modelData.email
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                id: tag
                anchors.right: toggle.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: roleText.implicitWidth + 14
                height: roleText.implicitHeight + 8
                radius: 6
                color: row.modelData.roleKey === "manager" ? AppPalette.managerChip
                       : row.modelData.roleKey === "kitchen" ? AppPalette.kitchenChip : AppTheme.darkControl
                Text {
                    id: roleText
                    anchors.centerIn: parent
                    text: row.modelData.role
                    color: AppTheme.darkText
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
            ManagerSwitch {
                id: toggle
                objectName: "staff.switch." + row.index
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                on: row.modelData.active
                onFlipped: wanted => staff.setActive(row.index, wanted)
            }
        }
    }

    AppButton {
        objectName: "staff.add"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        visible: staff.error === "" && staff.ready
        text: "+ Add staff"
        onClicked: sheet.openFor(-1, staff.sheetOf(-1))
    }

    StaffSheet {
        id: sheet
        onSave: (index, first, last, email, password, role) => staff.save(index, first, last, email, password, role)
    }

    ManagerNotice {
        id: notice
    }
}
