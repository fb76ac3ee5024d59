import QtQuick
import Tavrin.Core

// The body of the current split mode in a scrolling panel.
Rectangle {
    id: panel

    required property QtObject checkout

    radius: 14
    color: AppTheme.darkSurface
    border.width: 1
    border.color: AppTheme.darkLine
    clip: true

    Flickable {
        anchors.fill: parent
        anchors.margins: 12
        contentHeight: modeBody.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        CheckoutModeBody {
            id: modeBody
            width: parent.width
            checkout: panel.checkout
        }
    }
}
