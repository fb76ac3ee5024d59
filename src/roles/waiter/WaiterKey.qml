import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// One key of the waiter's header: a 56 by 56 square holding an icon (a till icon by name, or a sign) of size 28
// with its tooltip. Without `action` (a function) the key is shown disabled. Screens build their own header keys
// with it (search, allergies, the staff key).
Item {
    id: key

    property string icon: ""
    property string glyph: ""
    property bool filled: false
    property string tooltip: ""
    property var action: null
    property real iconSize: 28
    property color tint: AppPalette.white
    readonly property bool usable: typeof action === "function"

    signal pressed()

    width: 56
    height: 56
    opacity: usable ? 1 : 0.5

    Rectangle {
        anchors.centerIn: parent
        width: 48
        height: 48
        radius: 24
        color: touch.pressed ? AppTheme.darkControl : "transparent"
    }
    TillIcon {
        visible: key.icon !== ""
        anchors.centerIn: parent
        name: key.icon
        filled: key.filled
        size: key.iconSize
        colour: key.tint
    }
    Text {
        visible: key.icon === ""
        anchors.centerIn: parent
        text: key.glyph
        color: key.tint
        font.pixelSize: key.iconSize
    }
    MouseArea {
        id: touch
        objectName: key.objectName !== "" ? key.objectName + ".touch" : "waiterKey.touch"
        anchors.fill: parent
        enabled: key.usable
        onClicked: {
            key.action()
            key.pressed()
        }
    }
    // A touch screen shows the tip while the key is held.
    ToolTip.visible: touch.pressed && key.tooltip !== ""
    ToolTip.text: key.tooltip
}
