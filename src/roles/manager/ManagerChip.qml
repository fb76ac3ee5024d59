import QtQuick
import Tavrin.Core

// A chip that can be ticked or removed; 48 px high.
Rectangle {
    id: root

    property string text: ""
    property bool ticked: false
    // Shows a cross at the end; a tap then asks for removal.
    property bool removable: false
    signal tapped()

    implicitWidth: label.implicitWidth + (removable ? 56 : 32)
    implicitHeight: 48
    radius: 24
    color: ticked ? AppColors.primary : AppTheme.darkControl
    border.width: 1
    border.color: ticked ? AppColors.primary : AppTheme.darkLine

    Text {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        text: (root.ticked ? "✓ " : "") + root.text
        color: root.ticked ? AppTheme.labelOn(root.color) : AppTheme.darkText
        font.pixelSize: AppTheme.bodyTextSize
    }
    Text {
        visible: root.removable
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 16
        text: "✕"
        color: AppTheme.darkTextMuted
        font.pixelSize: AppTheme.bodyTextSize
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
