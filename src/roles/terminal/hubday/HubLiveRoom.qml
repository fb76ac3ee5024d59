import QtQuick
import Tavrin.Core

// The Live view: the room as the hub last named it (whether this till reads it, when it last changed, and every
// screen attached to the hub). It stands where the orders board's room map will go.
Rectangle {
    id: root

    property QtObject st: null

    objectName: "hub.live"
    color: "#FAF9F6"

    Column {
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 12
        Row {
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                radius: 7
                color: root.st && root.st.connected ? "#2E7D57" : "#A6402E"
            }
            Text {
                text: root.st && root.st.connected ? "Reading the room · last change " + root.st.lastChange
                                                   : "The room is not answering"
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.readable("#1A1A1A", root.color)
            }
        }
        Text {
            text: root.st && root.st.screenCount > 0 ? root.st.screenCount + " screens in the room"
                                                     : "No screen has joined the room."
            font.pixelSize: 15
            color: AppTheme.readable("#6B6459", root.color)
        }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: root.st ? root.st.screenNames : []
                delegate: Rectangle {
                    required property string modelData
                    width: name.implicitWidth + 28
                    height: 48
                    radius: 10
                    color: "#FFFFFF"
                    border.color: "#E4DFD4"
                    Text {
                        id: name
                        anchors.centerIn: parent
                        text: modelData
                        font.pixelSize: 15
                        color: AppTheme.readable("#1A1A1A", "#FFFFFF")
                    }
                }
            }
        }
    }
}
