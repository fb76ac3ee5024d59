import QtQuick
import Tavrin.Solin

// The page-wide error line, centred in the error colour; it takes no room at all without a message.
Item {
    id: line
    property string message: ""
    readonly property alias text: label.text
    width: parent ? parent.width : label.implicitWidth
    implicitHeight: message === "" ? 0 : label.implicitHeight + 4
    height: implicitHeight
    visible: message !== ""
    Text {
        id: label
        width: line.width
        text: line.message
        color: SolinColors.error
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
