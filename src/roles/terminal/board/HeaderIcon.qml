import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A symbol in the Orders tab's title bar with a 48 px touch area and a tooltip; `tapped` on a tap.
Item {
    id: icon

    property string glyph: ""
    property color tone: AppTheme.darkText
    property string tooltip: ""
    property bool touchable: true

    signal tapped()

    implicitWidth: 48
    implicitHeight: 48

    Text {
        anchors.centerIn: parent
        text: icon.glyph
        color: AppTheme.readable(icon.tone, AppTheme.darkSurface)
        font.pixelSize: 22
    }
    MouseArea {
        anchors.fill: parent
        visible: icon.touchable
        hoverEnabled: true
        ToolTip.visible: containsMouse && icon.tooltip !== ""
        ToolTip.text: icon.tooltip
        onClicked: icon.tapped()
    }
}
