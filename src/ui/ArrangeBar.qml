import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The bar at the bottom of the till while the menu is unlocked for moving tiles: what is going on, "Cancel", and
// "Lock and save". Nothing while the menu is locked.
Item {
    id: root

    readonly property bool narrow: width < 560

    visible: MenuArrange.active
    // A refusal is shown until the next save or until the menu is locked, here or in the settings.
    onVisibleChanged: if (!visible) saver.forget()
    implicitWidth: 640
    implicitHeight: visible ? bar.implicitHeight + 16 : 0

    ArrangeSaver {
        id: saver
        host: root
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        implicitHeight: layout.implicitHeight + 20
        height: implicitHeight
        radius: 14
        color: AppPalette.red900

        GridLayout {
            id: layout
            anchors.fill: parent
            anchors.margins: 10
            columns: root.narrow ? 1 : 2
            rowSpacing: 8
            columnSpacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                LockGlyph {
                    open: true
                }
                Text {
                    objectName: "arrangeText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    font.pixelSize: 16
                    color: saver.hasError ? AppPalette.red300 : "white"
                    text: saver.hasError ? saver.error
                          : MenuArrange.dirty ? "Menu unlocked: tiles moved. Products do not sell until it is locked."
                          : "Menu unlocked: hold a tile and drop it on another. Products do not sell until it is locked."
                }
            }

            Flow {
                Layout.alignment: Qt.AlignRight
                Layout.fillWidth: root.narrow
                layoutDirection: Qt.RightToLeft
                spacing: 8

                AppButton {
                    id: saveButton
                    objectName: "arrangeSave"
                    enabled: !saver.busy
                    text: "Lock and save"
                    colour: AppTheme.success
                    onClicked: saver.save()
                    contentItem: Row {
                        spacing: 8
                        Item {
                            width: 18
                            height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            LockGlyph {
                                anchors.centerIn: parent
                                visible: !saver.busy
                            }
                            BusyIndicator {
                                objectName: "arrangeBusy"
                                anchors.fill: parent
                                running: saver.busy
                                visible: running
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: saveButton.text
                            color: saveButton.labelColour
                            font: saveButton.font
                        }
                    }
                }
                AppButton {
                    objectName: "arrangeCancel"
                    enabled: !saver.busy
                    kind: "text"
                    colour: "white"
                    backdrop: bar.color
                    text: "Cancel"
                    onClicked: saver.cancel()
                }
            }
        }
    }
}
