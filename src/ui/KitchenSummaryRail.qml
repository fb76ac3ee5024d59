import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// A fixed-width side column: what is still to make, group by group, with the total at the foot.
Rectangle {
    id: root

    property KitchenSummaryState summary: null

    readonly property int total: summary ? summary.total : 0
    readonly property bool hasGroups: summary ? summary.hasGroups : false

    implicitWidth: 200
    width: 200
    implicitHeight: 400
    color: AppPalette.slate50

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            color: AppPalette.slate800

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "PRODUCT"
                color: "white"
                font.pixelSize: 12
                font.bold: true
            }

            Text {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "QTY"
                color: "white"
                font.pixelSize: 12
                font.bold: true
            }
        }

        ListView {
            id: list
            objectName: "kitchenSummaryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.hasGroups
            clip: true
            model: root.summary ? root.summary.groups : []

            delegate: Column {
                id: group
                required property var modelData
                width: ListView.view ? ListView.view.width : 0

                Rectangle {
                    width: parent.width
                    height: 24
                    color: AppPalette.slate200

                    Text {
                        objectName: "kitchenSummaryBand"
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: group.modelData.category.toUpperCase()
                        color: AppPalette.slate700
                        font.pixelSize: 11
                        font.bold: true
                    }
                }

                Repeater {
                    model: group.modelData.lines

                    delegate: RowLayout {
                        id: line
                        required property var modelData
                        width: group.width
                        height: 26
                        spacing: 6

                        Text {
                            objectName: "kitchenSummaryLineName"
                            Layout.fillWidth: true
                            Layout.leftMargin: 10
                            text: line.modelData.name
                            elide: Text.ElideRight
                            font.pixelSize: 13
                        }

                        Text {
                            objectName: "kitchenSummaryLineQty"
                            Layout.rightMargin: 10
                            text: line.modelData.qty
                            font.pixelSize: 13
                            font.bold: true
                        }
                    }
                }
            }
        }

        Item {
            objectName: "kitchenSummaryNothing"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.hasGroups

            Text {
                anchors.centerIn: parent
                text: "Nothing to make"
                color: AppPalette.slate500
                font.pixelSize: 13
            }
        }

        Rectangle {
            objectName: "kitchenSummaryFooter"
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            visible: root.total > 0
            color: AppPalette.slate800

            Text {
                objectName: "kitchenSummaryFooterText"
                anchors.centerIn: parent
                text: root.total + " TO MAKE"
                color: "white"
                font.pixelSize: 13
                font.bold: true
            }
        }
    }
}
