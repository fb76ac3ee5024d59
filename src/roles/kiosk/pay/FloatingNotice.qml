import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// A floating notice at the foot of the kiosk's screen: white heavy text of 18 on dark green (accepted) or dark red
// (refused), with its mark on the left, for `ms` milliseconds. It does not dim the screen or take its touches.
Popup {
    id: notice

    // In the kiosk frame's popup layer: lowered and scaled with the pages.
    KioskGlass.fitted: true

    property string text: ""
    property bool good: true
    property string mark: good ? "✓" : "!"
    property int ms: 3000

    objectName: "kioskNotice"
    modal: false
    dim: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 18
    width: parent ? Math.min(parent.width - 48, 720) : 720
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 48 : 0

    function show(text, good, ms) {
        notice.text = text
        notice.good = good
        notice.ms = ms
        life.restart()
        open()
    }

    background: Rectangle {
        objectName: "kioskNoticeCard"
        radius: 14
        color: notice.good ? AppPalette.green800 : AppPalette.red800
    }

    contentItem: Row {
        spacing: 14
        Label {
            text: notice.mark
            color: AppPalette.white
            font.pixelSize: 22
            font.weight: Font.Black
        }
        Label {
            objectName: "kioskNoticeText"
            width: notice.availableWidth - 40
            wrapMode: Text.WordWrap
            text: notice.text
            color: AppPalette.white
            font.pixelSize: 18
            font.weight: Font.ExtraBold
        }
    }

    Timer {
        id: life
        interval: notice.ms
        onTriggered: notice.close()
    }
}
