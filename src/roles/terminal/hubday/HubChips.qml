import QtQuick
import Tavrin.Core

// Choice chips side by side without check marks, one of them chosen; tapping one reports its index through
// `chosen` (the owner sets `selected`). Each chip is a 48 px touch target with a 16 px label.
Row {
    id: root

    property var options: []
    property int selected: 0
    property string name: "hub.chip"
    property color backdrop: AppTheme.darkSurface

    signal chosen(int index)

    spacing: 6

    Repeater {
        model: root.options
        delegate: Rectangle {
            id: chip
            required property int index
            required property string modelData
            readonly property bool on: index === root.selected
            objectName: root.name + "." + modelData
            width: Math.max(AppTheme.touchTarget, label.implicitWidth + 28)
            height: AppTheme.touchTarget
            radius: height / 2
            color: on ? AppColors.primary : touch.pressed ? Qt.lighter(AppTheme.darkControl, 1.3) : AppTheme.darkControl
            Text {
                id: label
                anchors.centerIn: parent
                text: chip.modelData
                font.pixelSize: 16
                font.bold: true
                color: chip.on ? AppTheme.labelOn(chip.color) : AppTheme.readable(AppTheme.darkText, chip.color)
            }
            MouseArea {
                id: touch
                objectName: root.name + ".touch." + chip.modelData
                anchors.fill: parent
                onClicked: root.chosen(chip.index)
            }
        }
    }
}
