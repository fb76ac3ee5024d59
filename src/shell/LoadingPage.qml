import QtQuick
import QtQuick.Controls
import Tavrin.Core

// Shown while the device session has not finished loading: a dark page with a busy spinner and nothing to touch.
Rectangle {
    objectName: "loadingPage"
    color: AppPalette.darkBackground

    BusyIndicator {
        anchors.centerIn: parent
        running: parent.visible
    }
}
