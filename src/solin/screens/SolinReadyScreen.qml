import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// The last screen of the set-up: the till is ready, what was set up and what is left for later, and "Start
// selling", which removes every set-up screen and opens the till. The back gesture does nothing here.
FocusScope {
    id: screen

    // {name, detail, state: "done" | "pending" | "later"} per row.
    property var rows: []
    readonly property StackView stack: StackView.view

    objectName: "solinReady"

    function startSelling() {
        // Every screen above the first goes; the till opens (or the first screen shows why not).
        const link = Solin
        if (screen.stack)
            screen.stack.pop(null)
        link.openTill()
    }

    ScreenFocus {}
    Keys.onBackPressed: event => { event.accepted = true }
    Keys.onEscapePressed: event => { event.accepted = true }

    Rectangle {
        anchors.fill: parent
        color: SolinColors.page
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(560, scroll.width - 48)
            x: (scroll.width - width) / 2
            y: Math.max(32, (scroll.contentHeight - implicitHeight) / 2)
            spacing: 18

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 88
                height: 88
                radius: 44
                color: SolinColors.successDisc
                Text {
                    anchors.centerIn: parent
                    text: "✓"
                    color: SolinColors.success
                    font.pixelSize: 48
                    font.bold: true
                }
            }
            Text {
                objectName: "solin.readyTitle"
                width: parent.width
                text: "Your till is ready"
                color: SolinColors.text
                font.pixelSize: 30
                font.weight: Font.ExtraBold
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: parent.width
                text: "Sales are kept on this device and backed up to us once a day."
                color: SolinColors.secondary
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Rectangle {
                width: parent.width
                implicitHeight: rowColumn.implicitHeight + 8
                radius: 16
                color: SolinColors.panel
                Column {
                    id: rowColumn
                    y: 4
                    width: parent.width
                    Repeater {
                        model: screen.rows
                        delegate: Column {
                            id: row
                            required property var modelData
                            required property int index
                            width: rowColumn.width
                            Item {
                                objectName: "solin.row." + row.modelData.name
                                width: parent.width
                                height: 56
                                Text {
                                    id: stateIcon
                                    x: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.state === "done" ? "✔" : row.modelData.state === "pending" ? "◷" : "○"
                                    color: row.modelData.state === "done" ? SolinColors.success
                                          : row.modelData.state === "pending" ? SolinColors.accent : SolinColors.secondary
                                    font.pixelSize: 20
                                }
                                Text {
                                    anchors.left: stateIcon.right
                                    anchors.leftMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData.name
                                    color: SolinColors.text
                                    font.pixelSize: 16
                                    font.bold: true
                                }
                                Text {
                                    objectName: "solin.row." + row.modelData.name + ".detail"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width * 0.55
                                    horizontalAlignment: Text.AlignRight
                                    text: row.modelData.detail
                                    color: row.modelData.state === "pending" ? SolinColors.accent : SolinColors.secondary
                                    font.pixelSize: 15
                                    elide: Text.ElideRight
                                }
                            }
                            Rectangle {
                                visible: row.index < screen.rows.length - 1
                                x: 16
                                width: parent.width - 32
                                height: 1
                                color: SolinColors.idleBorder
                            }
                        }
                    }
                }
            }
            SolinNote {
                objectName: "solin.pinNote"
                icon: "ℹ"
                text: "The till asks for your manager PIN: it is " + Solin.managerPin + " until you change it. Change it once you are in."
            }
            SolinPrimaryButton {
                objectName: "solin.startSelling"
                buttonHeight: 56
                text: "Start selling"
                onClicked: screen.startSelling()
            }
        }
    }
}
