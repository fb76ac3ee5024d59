import QtQuick
import Tavrin.StatusBoard
import Tavrin.Core

// One column of the order-status board: its heading bar (a long press there runs `held`), a rule, and its call
// numbers as chips, or a grey "—" while it has none. In the ready column the first chip is the hero and the
// numbers that have just become ready glow.
Item {
    id: column

    property string heading: ""
    property var numbers: null
    property bool readyColumn: false
    // The split board's lighter look: a heading in mixed case and a rule 1 wide.
    property int headingSize: 36

    signal held()

    Rectangle {
        id: bar
        objectName: column.readyColumn ? "readyHeading" : "preparingHeading"
        width: parent.width
        height: 76
        color: AppPalette.zinc900

        Text {
            anchors.centerIn: parent
            text: column.heading
            font.pixelSize: column.headingSize
            font.weight: Font.Black
            font.letterSpacing: 3
            color: column.readyColumn ? "white" : AppPalette.amber500
        }
        MouseArea {
            objectName: column.readyColumn ? "readyHeadingPress" : "preparingHeadingPress"
            anchors.fill: parent
            onPressAndHold: column.held()
        }
    }

    Rectangle {
        id: rule
        anchors.top: bar.bottom
        width: parent.width
        height: 2
        color: AppPalette.zinc700
    }

    Text {
        objectName: column.readyColumn ? "readyEmpty" : "preparingEmpty"
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: list.count === 0
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "—"
        font.pixelSize: 48
        font.bold: true
        color: AppPalette.zinc500
    }

    ListView {
        id: list
        objectName: column.readyColumn ? "readyList" : "preparingList"
        anchors.top: rule.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        // 16 around the chips, inside the clip, so the glow of a chip shows on every side.
        topMargin: 16
        bottomMargin: 16
        leftMargin: 16
        rightMargin: 16
        clip: true
        spacing: 12
        model: column.numbers
        boundsBehavior: Flickable.StopAtBounds
        delegate: BoardNumberChip {
            required property string number
            required property bool fresh
            required property bool hero
            width: ListView.view ? ListView.view.width - 32 : 0
            text: number
            isFresh: fresh && column.readyColumn
            inReady: column.readyColumn
            isHero: hero && column.readyColumn
        }
    }
}
