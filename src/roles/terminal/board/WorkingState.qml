import QtQuick
import Tavrin.Core

// The working strip: a band that warns when status changes pile up or were set aside (red), or when changes wait
// or the till works without the shop hub (amber). It takes no room when there is nothing to say.
Rectangle {
    id: strip

    property QtObject st: null

    readonly property bool shown: st !== null && st.stripShown
    readonly property bool red: st !== null && st.stripRed

    objectName: "workingStrip"
    visible: shown
    implicitHeight: shown ? Math.max(40, text.implicitHeight + 16) : 0
    color: red ? AppPalette.red700 : AppPalette.amber700

    Text {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: strip.red ? "⚠" : "☁"
        color: "white"
        font.pixelSize: 16
    }
    Text {
        id: text
        objectName: "workingStrip.text"
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: strip.st ? strip.st.stripText : ""
        color: "white"
        font.pixelSize: 13
        font.bold: true
        wrapMode: Text.Wrap
    }
}
