import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// A collapsible strip above the tickets: "<total> to make", and when opened, what is still to make, group by group.
// It takes no space while there is nothing to make, and starts closed each time it is created.
Item {
    id: root

    property KitchenSummaryState summary: null
    property bool open: false

    readonly property int total: summary ? summary.total : 0

    visible: total > 0
    implicitWidth: 320
    implicitHeight: total > 0 ? body.implicitHeight : 0
    clip: true

    Column {
        id: body
        width: root.width

        Rectangle {
            id: header
            objectName: "kitchenSummaryHeader"
            width: parent.width
            height: AppTheme.touchTarget
            color: AppPalette.slate800

            Text {
                objectName: "kitchenSummaryTitle"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.total + " to make"
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }

            Text {
                objectName: "kitchenSummaryArrow"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.open ? "▲" : "▼"
                color: "white"
                font.pixelSize: 13
            }

            MouseArea {
                anchors.fill: parent
                onClicked: root.open = !root.open
            }
        }

        // The open list stands on a light panel of its own (as the rail does), readable on any screen.
        Rectangle {
            width: parent.width
            height: groups.implicitHeight
            visible: root.open
            color: AppPalette.slate50

            Column {
                id: groups
                objectName: "kitchenSummaryGroups"
                width: parent.width
                visible: root.open

                Repeater {
                    model: root.open && root.summary ? root.summary.groups : []

                    delegate: Column {
                        id: group
                        required property var modelData
                        width: root.width

                        Rectangle {
                            width: parent.width
                            height: 26
                            color: AppPalette.slate200

                            Text {
                                objectName: "kitchenSummaryBand"
                                anchors.left: parent.left
                                anchors.leftMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: group.modelData.category.toUpperCase()
                                color: AppPalette.slate700
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }

                        Repeater {
                            model: group.modelData.lines

                            delegate: RowLayout {
                                id: line
                                required property var modelData
                                width: root.width
                                height: 28
                                spacing: 8

                                Text {
                                    objectName: "kitchenSummaryLineName"
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 12
                                    text: line.modelData.name
                                    elide: Text.ElideRight
                                    font.pixelSize: 14
                                    color: AppPalette.gray900
                                }

                                Text {
                                    objectName: "kitchenSummaryLineQty"
                                    Layout.rightMargin: 12
                                    text: line.modelData.qty
                                    font.pixelSize: 14
                                    font.bold: true
                                    color: AppPalette.gray900
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
