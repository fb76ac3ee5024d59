import QtQuick
import QtQuick.Controls

// A page of a part of the application that is not built yet: it names what it will be. `closed` is emitted when it
// leaves its stack.
Rectangle {
    id: page

    property string title: ""
    property string subtitle: ""
    property string purpose: ""
    property bool closable: true

    signal closed()

    objectName: "placeholderPage"
    color: "#101418"

    StackView.onRemoved: closed()

    Button {
        objectName: "placeholderBack"
        visible: page.closable && page.StackView.view !== null && page.StackView.index > 0
        x: 16
        y: 16
        text: "Back"
        flat: true
        onClicked: page.StackView.view.pop()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 12

        Text {
            objectName: "placeholderTitle"
            width: parent.width
            text: page.title
            color: "#F3F4F6"
            font.pixelSize: 28
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            visible: page.subtitle !== ""
            text: page.subtitle
            color: "#D1D5DB"
            font.pixelSize: 17
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "placeholderPurpose"
            width: parent.width
            text: page.purpose
            color: "#9CA3AF"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
