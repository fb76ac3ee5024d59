import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The narrow title bar's switches: "Live" / "All" (the view) and a button that lays the board out as cards or as a
// list.
Row {
    id: segments

    property QtObject st: null

    readonly property string view: st ? st.view : "active"
    readonly property string layout: st ? st.layout : "grid"

    objectName: "barSegments"
    spacing: 4

    Rectangle {
        id: pill
        readonly property color face: Qt.tint(AppTheme.darkSurface, Qt.rgba(1, 1, 1, 0.24))
        width: words.implicitWidth + 8
        height: 48
        radius: 10
        color: face
        Row {
            id: words
            anchors.centerIn: parent
            spacing: 0
            Repeater {
                model: [{ view: "active", word: "Live" }, { view: "all", word: "All" }]
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool current: segments.view === modelData.view
                    width: Math.max(48, word.implicitWidth + 20)
                    height: 40
                    radius: 8
                    color: current ? "white" : "transparent"
                    Text {
                        id: word
                        anchors.centerIn: parent
                        text: modelData.word
                        color: parent.current ? AppTheme.readable(AppColors.primary, "white") : "white"
                        font.pixelSize: 14
                        font.weight: Font.Black
                    }
                    MouseArea {
                        objectName: "view." + modelData.view
                        anchors.centerIn: parent
                        width: parent.width
                        height: 48
                        onClicked: if (segments.st) segments.st.setView(modelData.view)
                    }
                }
            }
        }
    }
    Rectangle {
        width: 48
        height: 48
        radius: 10
        color: "transparent"
        Text {
            anchors.centerIn: parent
            text: segments.layout === "list" ? "▦" : "☰"
            color: "white"
            font.pixelSize: 22
        }
        MouseArea {
            objectName: "layoutSwitch"
            anchors.fill: parent
            hoverEnabled: true
            ToolTip.visible: containsMouse
            ToolTip.text: segments.layout === "list" ? "Show as cards" : "Show as a list"
            onClicked: if (segments.st) segments.st.setLayout(segments.layout === "list" ? "grid" : "list")
        }
    }
}
