import QtQuick
import Tavrin.Solin

// The page-wide error line, centred in the error colour; it takes no room at all without a message.
Text {
    property string message: ""
    width: parent ? parent.width : implicitWidth
    height: message === "" ? 0 : implicitHeight + 4
    visible: message !== ""
    text: message
    color: SolinColors.error
    font.pixelSize: 15
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
}
