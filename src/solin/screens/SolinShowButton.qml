import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// The show/hide button at the end of a password entry.
AppButton {
    property bool shown: false
    signal flip()
    kind: "text"
    implicitWidth: 76
    width: 76
    height: 48
    leftPadding: 8
    rightPadding: 8
    colour: SolinColors.label
    backdrop: SolinColors.field
    text: shown ? "Hide" : "Show"
    ToolTip.visible: hovered
    ToolTip.text: shown ? "Hide password" : "Show password"
    Accessible.name: shown ? "Hide password" : "Show password"
    onClicked: flip()
}
