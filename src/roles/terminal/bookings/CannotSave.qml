import QtQuick
import Tavrin.Core

// The strip that says the bookings book could not be read, with "Try again": why (the server takes no bookings
// from a till, no connection yet, or no connection since a time) on an amber tint. `view` is the tab's state.
Rectangle {
    id: banner

    property QtObject view: null
    signal retry()

    readonly property color ink: AppTheme.readable(AppPalette.amber700, color)

    objectName: "cannotSave"
    implicitHeight: Math.max(56, words.implicitHeight + 16)
    color: AppPalette.darkAmberWash

    Text {
        id: mark
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "⊘"
        font.pixelSize: 20
        color: banner.ink
    }
    Text {
        id: words
        objectName: "cannotSave.text"
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: again.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: banner.view ? banner.view.offlineText : ""
        wrapMode: Text.WordWrap
        font.pixelSize: 16
        font.bold: true
        color: banner.ink
    }
    AppButton {
        id: again
        objectName: "cannotSave.retry"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        kind: "text"
        backdrop: banner.color
        colour: AppPalette.amber500
        text: "Try again"
        implicitWidth: Math.max(96, implicitContentWidth + 40)
        onClicked: banner.retry()
    }
}
