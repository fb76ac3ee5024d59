import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Home

// The bar of the home screen's arrange mode: the hint (on wide screens), Smaller and Bigger (for the selected
// tile), Put everything back, and Done.
Rectangle {
    id: bar

    property bool showHint: true
    property bool canResize: false
    signal smaller()
    signal bigger()
    signal putBack()
    signal done()

    objectName: "homeArrangeBar"
    height: 62
    radius: 16
    color: AppTheme.darkSurface
    border.color: AppTheme.darkLine

    component IconTouch: Rectangle {
        id: button
        property string icon: ""
        property string tip: ""
        property bool active: true
        signal tapped()
        width: 48
        height: 48
        radius: 24
        color: touchArea.pressed ? AppTheme.darkControl : "transparent"
        TillIcon {
            anchors.centerIn: parent
            name: button.icon
            size: 28
            colour: button.active ? AppTheme.readable(AppColors.primary, AppTheme.darkSurface) : AppPalette.arrangeGrey
        }
        MouseArea {
            id: touchArea
            objectName: "arrange_" + button.icon
            anchors.fill: parent
            enabled: button.active
            onClicked: button.tapped()
        }
        ToolTip.visible: touchArea.containsMouse
        ToolTip.text: button.tip
    }

    Row {
        anchors.centerIn: parent
        spacing: 6

        Text {
            visible: bar.showHint
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 8
            text: "Drag to move. Pull the corner to resize."
            color: AppTheme.darkText
            font.pixelSize: 16
            font.bold: true
        }
        IconTouch {
            anchors.verticalCenter: parent.verticalCenter
            icon: "smaller"
            tip: "Smaller"
            active: bar.canResize
            onTapped: bar.smaller()
        }
        IconTouch {
            anchors.verticalCenter: parent.verticalCenter
            icon: "bigger"
            tip: "Bigger"
            active: bar.canResize
            onTapped: bar.bigger()
        }
        IconTouch {
            anchors.verticalCenter: parent.verticalCenter
            icon: "reset"
            tip: "Put everything back"
            onTapped: bar.putBack()
        }
        Item { width: 4; height: 1 }
        AppButton {
            objectName: "arrangeDone"
            anchors.verticalCenter: parent.verticalCenter
            text: "Done"
            backdrop: AppTheme.darkSurface
            onClicked: bar.done()
        }
    }
}
