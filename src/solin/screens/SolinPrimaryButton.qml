import QtQuick
import Tavrin.Core
import Tavrin.Solin

// The filled button of a set-up page, in the application's primary colour with a white, heavy label.
//   SolinPrimaryButton { text: busy ? "Sending…" : "Send codes"; enabled: !busy; onClicked: ... }
AppButton {
    property real buttonHeight: 54
    width: parent ? parent.width : implicitWidth
    height: buttonHeight
    backdrop: SolinColors.page
    background: Rectangle {
        radius: 12
        color: parent.fill
    }
}
