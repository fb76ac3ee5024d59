import QtQuick
import Tavrin.Core

// The parked tickets' bar: nothing while none are parked, else "Saved (<n>)" at its right end.
Rectangle {
    id: bar

    required property QtObject register

    objectName: "register.savedBar"
    visible: register.bars.heldCount > 0
    height: visible ? 52 : 0
    color: AppTheme.darkSurface

    AppButton {
        objectName: "register.saved"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        kind: "text"
        text: "▣ Saved (" + bar.register.bars.heldCount + ")"
        backdrop: AppTheme.darkSurface
        onClicked: bar.register.openSaved()
    }
}
