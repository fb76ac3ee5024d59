import QtQuick
import Tavrin.Core
import Tavrin.Manager

// The settings sheet of one device: the rooms a till shows, its cash drawer and how it lists orders, or which way
// up a kiosk stands. "Save" always sends the four settings; a failed save leaves the sheet open.
AppSheet {
    id: sheet

    property QtObject editor: null
    readonly property var orientations: [
        { value: "portrait", label: "portrait" },
        { value: "landscape", label: "landscape" },
        { value: "auto", label: "Let it turn" }
    ]

    function openFor(deviceEditor) {
        if (!deviceEditor)
            return
        editor = deviceEditor
        open()
    }

    objectName: "deviceSheet"
    maxWidth: 720
    maxHeightShare: 0.88

    Connections {
        target: sheet.editor
        // Saved: the editor closes itself, and so does the sheet.
        function onClosed() { sheet.answer("saved") }
    }

    onAnswered: value => {
        const e = editor
        editor = null
        if (e && value !== "saved")
            e.cancel()
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 12

            Text {
                width: parent.width
                text: sheet.editor ? sheet.editor.heading : ""
                color: AppTheme.darkText
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            Text {
                text: sheet.editor ? sheet.editor.role : ""
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
            }

            Column {
                width: parent.width
                spacing: 12
                visible: sheet.editor !== null && sheet.editor.role === "pos"

                Text { text: "Rooms this till shows"; color: AppTheme.darkText; font.pixelSize: AppTheme.bodyTextSize; font.weight: Font.Bold }
                Text {
                    width: parent.width
                    text: "Nothing ticked means the rooms this venue’s services imply. Sales is always shown."
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: sheet.editor ? sheet.editor.tabs : []
                        delegate: ManagerChip {
                            required property var modelData
                            objectName: "device.tab." + modelData.name
                            text: modelData.name
                            ticked: modelData.ticked
                            onTapped: sheet.editor.toggleTab(modelData.name)
                        }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 12
                    Column {
                        width: parent.width - drawer.width - 12
                        Text { text: "Cash drawer"; color: AppTheme.darkText; font.pixelSize: AppTheme.bodyTextSize; font.weight: Font.Bold }
                        Text {
                            width: parent.width
                            text: sheet.editor && sheet.editor.hasDrawer ? "One is fitted: it opens on a cash sale and from the button."
                                                                        : "None fitted: no button, and no kick on a cash sale."
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 14
                            wrapMode: Text.WordWrap
                        }
                    }
                    ManagerSwitch {
                        id: drawer
                        objectName: "device.drawer"
                        on: sheet.editor ? sheet.editor.hasDrawer : false
                        onFlipped: wanted => sheet.editor.hasDrawer = wanted
                    }
                }
                Row {
                    width: parent.width
                    spacing: 12
                    Column {
                        width: parent.width - lanes.width - 12
                        Text { text: "Orders in three lanes"; color: AppTheme.darkText; font.pixelSize: AppTheme.bodyTextSize; font.weight: Font.Bold }
                        Text {
                            width: parent.width
                            text: sheet.editor && sheet.editor.lanes ? "Waiting, preparing, to serve — for a pass with several cooks."
                                                                    : "One list, newest last — for a kitchen with one."
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 14
                            wrapMode: Text.WordWrap
                        }
                    }
                    ManagerSwitch {
                        id: lanes
                        objectName: "device.lanes"
                        on: sheet.editor ? sheet.editor.lanes : false
                        onFlipped: wanted => sheet.editor.lanes = wanted
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 8
                visible: sheet.editor !== null && sheet.editor.role === "kiosk"
                Text { text: "Which way up"; color: AppTheme.darkText; font.pixelSize: AppTheme.bodyTextSize; font.weight: Font.Bold }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: sheet.orientations
                        delegate: ManagerChip {
                            required property var modelData
                            objectName: "device.orientation." + modelData.value
                            text: modelData.label
                            ticked: sheet.editor !== null && sheet.editor.orientation === modelData.value
                            onTapped: sheet.editor.orientation = modelData.value
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 12
                AppButton {
                    objectName: "device.cancel"
                    width: (parent.width - 12) / 3
                    kind: "text"
                    text: "Cancel"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.answer(undefined)
                }
                AppButton {
                    objectName: "device.save"
                    width: (parent.width - 12) * 2 / 3
                    text: sheet.editor && sheet.editor.saving ? "Saving…" : "Save"
                    enabled: sheet.editor !== null && !sheet.editor.saving
                    onClicked: sheet.editor.save()
                }
            }
            Text {
                width: parent.width
                text: "The screen reads this the next time it checks in — restart the app on it to see the change now."
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
        }
    }
}
