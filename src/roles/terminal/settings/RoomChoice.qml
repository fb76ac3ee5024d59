import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Settings

// The room of a table: one chip per room on the plan and "New room…", which asks for a name (a blank or dismissed
// answer leaves the choice as it was). `room` is the room chosen ("" for none).
Flow {
    id: root

    property var rooms: []
    property string room: ""
    // The rooms offered: those given, the chosen one added when it is not among them, and new ones typed here.
    property var offered: []

    function offer(name) {
        if (name !== "" && offered.indexOf(name) < 0)
            offered = offered.concat([name])
    }

    width: parent ? parent.width : 400
    spacing: 8

    Component.onCompleted: {
        offered = rooms.slice()
        offer(room)
    }

    Repeater {
        model: root.offered.concat(["New room…"])
        delegate: Rectangle {
            id: chip
            required property string modelData
            required property int index
            readonly property bool isNew: index === root.offered.length
            readonly property bool chosen: !isNew && root.room === modelData
            objectName: "roomChoice_" + modelData
            width: Math.max(88, label.implicitWidth + 28)
            height: 48
            radius: 24
            color: chosen ? AppColors.primary : AppTheme.darkControl
            border.width: 1
            border.color: chosen ? AppColors.primary : AppTheme.darkLine
            Text {
                id: label
                anchors.centerIn: parent
                text: chip.modelData
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: chip.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (chip.isNew)
                        newRoom.open()
                    else
                        root.room = chip.modelData
                }
            }
        }
    }

    AskTextDialog {
        id: newRoom
        parent: Overlay.overlay
        title: "New room"
        hint: "Inside, Outdoor, Upstairs"
        onAnswered: value => {
            if (typeof value !== "string" || value.trim() === "")
                return
            root.offer(value.trim())
            root.room = value.trim()
        }
    }
}
