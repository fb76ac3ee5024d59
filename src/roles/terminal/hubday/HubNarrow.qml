import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// The Hub tab on a screen narrower than 700 px: a title bar ("Hub", the count or "The room is not answering",
// the switch between the room and the list, the home button), then the room, or a status strip over the day's
// orders as cards.
Rectangle {
    id: root

    property QtObject st: null
    property QtObject map: null
    readonly property color strip: AppPalette.freeGround

    color: AppPalette.paper

    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: AppTheme.darkSurface
        Column {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 16 - actions.width - 8
            Text {
                text: "Hub"
                font.pixelSize: 20
                font.bold: true
                color: AppTheme.darkText
            }
            Text {
                objectName: "hub.narrowLine"
                width: parent.width
                text: root.st ? root.st.narrowLine : ""
                font.pixelSize: 13
                color: AppTheme.darkTextMuted
                elide: Text.ElideRight
            }
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            Item {
                width: 52
                height: 52
                Text {
                    anchors.centerIn: parent
                    text: root.st && root.st.showLive ? "☰" : "◎"
                    font.pixelSize: 24
                    color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                }
                MouseArea {
                    objectName: "hub.toggleRoom"
                    anchors.fill: parent
                    hoverEnabled: true
                    ToolTip.visible: containsMouse
                    ToolTip.text: root.st && root.st.showLive ? "Show the list" : "Show the room"
                    onClicked: if (root.st) root.st.toggleLive()
                }
            }
            PosHomeButton {}
        }
    }

    HubLiveRoom {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.st !== null && root.st.showLive
        st: root.st
        map: root.map
    }

    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !(root.st !== null && root.st.showLive)

        Rectangle {
            id: status
            width: parent.width
            height: 40
            color: root.strip
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: root.st && root.st.connected ? AppPalette.hubGreen : AppPalette.hubBrown
                }
                Text {
                    objectName: "hub.narrowStatus"
                    width: status.width - 120
                    text: (root.st && root.st.connected ? "Reading the room · last change " : "Not answering · last heard ")
                          + (root.st ? root.st.lastChange : "·")
                    font.pixelSize: 13
                    color: AppTheme.readable(AppPalette.nearBlack, root.strip)
                    elide: Text.ElideRight
                }
                Text {
                    visible: root.st !== null && root.st.screenCount > 0
                    text: (root.st ? root.st.screenCount : 0) + " screens"
                    font.pixelSize: 13
                    color: AppTheme.readable(AppPalette.hubMuted, root.strip)
                }
            }
        }

        ListView {
            id: cards
            objectName: "hub.cards"
            anchors.top: status.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            spacing: 8
            clip: true
            model: root.st ? root.st.cardsModel : null
            delegate: HubOrderCard {
                required property var row
                width: ListView.view.width
                card: row
                st: root.st
            }
        }
        Text {
            anchors.centerIn: cards
            width: cards.width - 32
            horizontalAlignment: Text.AlignHCenter
            visible: cards.count === 0
            text: root.st ? root.st.emptyText : ""
            font.pixelSize: 16
            color: AppTheme.readable(AppPalette.hubMuted, AppPalette.paper)
            wrapMode: Text.WordWrap
        }
    }
}
