import QtQuick
import QtQuick.Controls
import Tavrin.Signage

// Signage's frame, titled "Tavrin Signage": a black page holding the signage screen, over the role app's
// `SignageState`, hidden from accessibility services. The device setup page opens on its stack.
Rectangle {
    id: frame

    required property QtObject app
    readonly property string title: app ? app.title : "Tavrin Signage"

    objectName: "signageApp"
    color: "black"
    Accessible.ignored: true

    Behavior on color {
        ColorAnimation { duration: 200 }
    }

    StackView {
        id: stack
        objectName: "signageStack"
        anchors.fill: parent
        initialItem: screen
    }

    Component {
        id: screen
        SignageScreen {
            signage: frame.app ? frame.app.state : null
        }
    }
}
