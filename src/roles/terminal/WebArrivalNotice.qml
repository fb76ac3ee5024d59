import QtQuick
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Terminal

// The bar that announces online orders not yet seen: tapping it opens them, the cross only clears it.
Rectangle {
    id: root

    property string title: ""
    signal open()
    signal dismiss()

    objectName: "webArrivalNotice"
    visible: title !== ""
    height: visible ? 72 : 0
    color: AppColors.primary
    readonly property color ink: AppTheme.labelOn(color)

    MouseArea {
        objectName: "webArrivalOpen"
        anchors.fill: parent
        onClicked: root.open()
    }

    // What the bar says is made when it first shows, and kept: hidden, its texts would still make their fonts.
    property bool shown: false
    onTitleChanged: if (title !== "") shown = true
    Loader {
        anchors.fill: parent
        active: root.shown || root.title !== ""
        sourceComponent: Item {
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                TillIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "globe"
                    size: 26
                    colour: root.ink
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "webArrivalTitle"
                        text: root.title
                        color: root.ink
                        font.pixelSize: 18
                        font.bold: true
                    }
                    Text {
                        text: "Paid online — waiting on the collection shelf"
                        color: root.ink
                        font.pixelSize: 14
                    }
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "OPEN ›"
                    color: root.ink
                    font.pixelSize: 16
                    font.bold: true
                }
                Rectangle {
                    width: 48
                    height: 48
                    radius: 24
                    color: Qt.darker(root.color, 1.25)
                    Text {
                        anchors.centerIn: parent
                        text: "✕"
                        color: AppTheme.labelOn(parent.color)
                        font.pixelSize: 18
                    }
                    MouseArea {
                        objectName: "webArrivalDismiss"
                        anchors.fill: parent
                        onClicked: root.dismiss()
                    }
                }
            }
        }
    }
}
