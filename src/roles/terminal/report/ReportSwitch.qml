import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A switch of a few segments side by side, one of them chosen; tapping one reports its index through `chosen`
// (the owner sets `selected`). Each segment is a 48 px touch target with a 16 px label.
Row {
    id: root

    property var options: []
    property int selected: 0
    property string name: "reportSwitch"
    // What the switch stands on.
    property color backdrop: AppTheme.darkSurface

    signal chosen(int index)

    spacing: 0

    Repeater {
        model: root.options
        delegate: Rectangle {
            id: segment
            required property int index
            required property string modelData
            readonly property bool on: index === root.selected
            objectName: root.name + "." + index
            width: Math.max(AppTheme.touchTarget, label.implicitWidth + 28)
            height: AppTheme.touchTarget
            radius: 10
            color: on ? AppColors.primary : touch.pressed ? Qt.lighter(AppTheme.darkControl, 1.3) : AppTheme.darkControl
            border.color: root.backdrop
            border.width: 1
            Text {
                id: label
                anchors.centerIn: parent
                text: segment.modelData
                font.pixelSize: 16
                font.bold: true
                color: segment.on ? AppTheme.labelOn(segment.color) : AppTheme.readable(AppTheme.darkText, segment.color)
            }
            MouseArea {
                id: touch
                objectName: root.name + ".touch." + segment.index
                anchors.fill: parent
                onClicked: root.chosen(segment.index)
            }
        }
    }
}
