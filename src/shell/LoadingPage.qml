import QtQuick
import QtQuick.Controls

// Shown while the device session has not finished loading: a dark page with a busy spinner and nothing to touch.
Rectangle {
    objectName: "loadingPage"
    color: "#101418"

    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
    }
}
