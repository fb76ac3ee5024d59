import QtQuick
import Tavrin.Core

// One part of the till that staff can hide or move. Outside customise mode a hidden part is not shown and takes
// no room, a visible one is its child unchanged. In customise mode every part shows (hidden ones dimmed), does not
// react to taps itself, and a tap selects it for the customise bar.
Item {
    id: root

    property string partId: ""
    property string label: ""
    // The row or rail it lies in; "" for a part outside any.
    property string slot: ""
    property bool canHide: true
    default property alias content: holder.data

    readonly property Item child: holder.children.length > 0 ? holder.children[0] : null
    readonly property bool editing: TillCustomise.editing
    readonly property bool hiddenPart: TillCustomise.revision >= 0 && TillCustomise.isHidden(partId)
    readonly property bool selected: editing && TillCustomise.hasSelection && TillCustomise.selectedId === partId

    visible: editing || !hiddenPart
    implicitWidth: child ? child.width : 0
    implicitHeight: child ? child.height : 0

    Item {
        id: holder
        anchors.fill: parent
        opacity: root.editing && root.hiddenPart ? 0.3 : 1
        enabled: !root.editing
    }

    Rectangle {
        objectName: "customiseOutline"
        anchors.fill: parent
        visible: root.editing
        radius: 10
        color: root.selected ? Qt.rgba(outlineColor.r, outlineColor.g, outlineColor.b, 0.12) : "transparent"
        readonly property color outlineColor: root.hiddenPart ? AppPalette.gray400 : AppColors.primary
        border.color: outlineColor
        border.width: root.selected ? 3 : 1.5

        MouseArea {
            objectName: "customiseSelect"
            anchors.fill: parent
            onClicked: TillCustomise.select(root.partId, root.label, root.slot, root.canHide)
        }
    }

    // The eye badge: struck through when the part is hidden.
    Rectangle {
        objectName: "customiseBadge"
        visible: root.editing
        width: 20
        height: 20
        radius: 10
        x: root.width - width / 2 - 2
        y: -height / 2 + 2
        color: root.hiddenPart ? AppPalette.gray500 : AppColors.primary
        border.color: "white"
        border.width: 1.5

        Rectangle {
            anchors.centerIn: parent
            width: 12
            height: 7
            radius: 3.5
            color: "transparent"
            border.color: "white"
            border.width: 1.5
        }
        Rectangle {
            anchors.centerIn: parent
            width: 3
            height: 3
            radius: 1.5
            color: "white"
        }
        Rectangle {
            objectName: "customiseBadgeStrike"
            visible: root.hiddenPart
            anchors.centerIn: parent
            width: 15
            height: 1.5
            rotation: -40
            color: "white"
        }
    }
}
