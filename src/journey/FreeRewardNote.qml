import QtQuick
import Tavrin.Core

// The note the action bar shows for an order paid with a free loyalty reward: nothing to refund.
Rectangle {
    objectName: "freeRewardNote"
    implicitWidth: label.implicitWidth + 32
    implicitHeight: 50
    radius: 8
    color: "transparent"
    border.color: AppTheme.success
    border.width: 1.5
    Text {
        id: label
        anchors.centerIn: parent
        text: "★  Free — loyalty reward. Nothing to refund."
        color: AppTheme.readable(AppTheme.success, AppTheme.darkSurface)
        font.pixelSize: 16
        font.bold: true
    }
}
