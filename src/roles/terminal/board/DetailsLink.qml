import QtQuick
import Tavrin.Core

// The "Details" link of a tile or a list row: grey, underlined, its touch area 48 px round the word. A tap opens
// the order's details and does not move the order on (it is the innermost touch area).
Item {
    id: link

    property string orderId: ""
    property color backdrop: "white"

    signal opened(string orderId)

    implicitWidth: word.implicitWidth
    implicitHeight: word.implicitHeight

    Text {
        id: word
        anchors.centerIn: parent
        text: "Details"
        color: AppTheme.readable(AppPalette.gray500, link.backdrop)
        font.pixelSize: 13
        font.weight: Font.ExtraBold
        font.underline: true
    }
    MouseArea {
        objectName: "details." + link.orderId
        anchors.centerIn: parent
        width: Math.max(48, word.implicitWidth + 12)
        height: 48
        onClicked: link.opened(link.orderId)
    }
}
