import QtQuick
import Tavrin.Core

// A list to choose from: one entry per {label, current}, the current one heavier with a check mark. Answers the
// index of the entry chosen; a tap outside or the back key answers nothing.
AppDialog {
    id: dialog

    property var entries: []

    objectName: "settingsList"
    maxWidth: 440

    Repeater {
        model: dialog.entries
        delegate: Rectangle {
            id: entry
            required property var modelData
            required property int index
            objectName: "settingsList.entry_" + index
            width: parent ? parent.width : 360
            height: 56
            radius: 10
            color: touch.pressed ? AppTheme.darkControl : "transparent"

            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 56
                text: entry.modelData.label
                font.pixelSize: 19
                font.weight: entry.modelData.current ? Font.ExtraBold : Font.Normal
                color: AppTheme.darkText
                elide: Text.ElideRight
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.modelData.current === true
                text: "✓"
                font.pixelSize: 20
                font.weight: Font.Bold
                color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
            }
            MouseArea {
                id: touch
                anchors.fill: parent
                onClicked: dialog.answer(entry.index)
            }
        }
    }
}
