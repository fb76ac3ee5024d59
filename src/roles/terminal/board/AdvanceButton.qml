import QtQuick
import Tavrin.Core

// The button that moves an order on (the advance step): its word ("START", "READY", "DONE") on green for a step
// to ready or served, else on the brand's colour. It is drawn 34 high; its touch area is 48 high round it. A press
// calls `advance`, a long press `closeAsked` (the "Close …?" dialog). Nothing shows for an order that cannot move.
Item {
    id: button

    property bool can: false
    property string label: ""
    property bool green: false
    property string orderId: ""

    signal advance(string orderId)
    signal closeAsked(string orderId)

    readonly property color fill: green ? AppPalette.deepGreen : AppColors.primary

    visible: can
    implicitHeight: can ? 40 : 0

    Rectangle {
        id: shape
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 34
        radius: 8
        color: touch.pressed ? Qt.darker(button.fill, 1.2) : button.fill
        Text {
            anchors.centerIn: parent
            text: button.label
            color: AppTheme.labelOn(shape.color)
            font.pixelSize: 16
            font.weight: Font.Black
            font.letterSpacing: 1.0
        }
    }
    MouseArea {
        id: touch
        objectName: "advance." + button.orderId
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: shape.verticalCenter
        height: 48
        enabled: button.can
        onClicked: button.advance(button.orderId)
        onPressAndHold: button.closeAsked(button.orderId)
    }
}
