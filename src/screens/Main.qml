import QtQuick

// The root page of the application. The app shell replaces its contents with the role gate.
Rectangle {
    id: root
    objectName: "rootPage"
    color: "#101418"

    Text {
        anchors.centerIn: parent
        text: "Tavrin"
        color: "#f2f2f2"
        font.pixelSize: 48
        font.family: "DejaVu Sans"
    }
}
