import QtQuick
import Tavrin.Core
import Tavrin.Board

// The Live view: the live room map of the orders board (`map`, the till's map state); without one, the room as the
// hub last named it (whether this till reads it, when it last changed, and every screen attached to the hub).
Rectangle {
    id: root

    property QtObject st: null
    property QtObject map: null

    objectName: "hub.live"
    color: AppPalette.paper

    LiveMap {
        anchors.fill: parent
        visible: root.map !== null
        tabState: root.map
        homeButton: false
    }

    Column {
        visible: root.map === null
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
                color: root.st && root.st.connected ? AppPalette.hubGreen : AppPalette.hubBrown
            }
            Text {
                text: root.st && root.st.connected ? "Reading the room · last change " + root.st.lastChange
                                                   : "The room is not answering"
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.readable(AppPalette.nearBlack, root.color)
            }
        }
        Text {
            text: root.st && root.st.screenCount > 0 ? root.st.screenCount + " screens in the room"
                                                     : "No screen has joined the room."
            font.pixelSize: 15
            color: AppTheme.readable(AppPalette.hubMuted, root.color)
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
                    color: AppPalette.white
                    border.color: AppPalette.faint
                    Text {
                        id: name
                        anchors.centerIn: parent
                        text: modelData
                        font.pixelSize: 15
                        color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
                    }
                }
            }
        }
    }
}
