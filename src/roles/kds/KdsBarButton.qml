import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A square button of the kitchen display's top bar: a short label (or sign) in its colour, with its tooltip.
AbstractButton {
    id: button

    property string label: ""
    property color colour: AppPalette.gray400
    property bool filled: false
    property bool crossed: false
    property string tip: ""

    implicitWidth: Math.max(48, text.implicitWidth + 16)
    implicitHeight: 48
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip

    background: Rectangle {
        radius: 10
        color: button.filled ? Qt.rgba(button.colour.r, button.colour.g, button.colour.b, 0.18)
                             : (button.down ? AppPalette.stone800 : "transparent")
        border.color: button.filled ? button.colour : "transparent"
    }
    contentItem: Item {
        Text {
            id: text
            anchors.centerIn: parent
            text: button.label
            color: button.colour
            font.pixelSize: 16
            font.bold: true
        }
        // The switch is off: its sign is crossed out.
        Rectangle {
            visible: button.crossed
            anchors.centerIn: text
            width: text.implicitWidth + 6
            height: 2
            rotation: -30
            color: button.colour
        }
    }
}
