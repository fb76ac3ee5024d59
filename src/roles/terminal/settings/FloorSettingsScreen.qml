import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Settings

// The floor editor: the shop's tables by room, a chip per table (a tap edits it), a pencil per named room (renames
// it), "Add tables" for a run of them, and a refresh. Opened from the settings ("The shop" › "Tables and rooms")
// with `settings`, the settings screen's state; changes need a signed-in manager.
Rectangle {
    id: page

    property QtObject settings: null
    readonly property alias floor: floorState

    objectName: "floorSettingsScreen"
    color: AppTheme.darkBackground

    FloorSettingsState {
        id: floorState
        settings: page.settings
        screen: page
        onNotice: (text, ms, error) => notice.show(text, ms, error)
    }

    ScreenFocus {}
    Keys.onEscapePressed: event => { Nav.popSafely(page); event.accepted = true }
    Keys.onBackPressed: event => { Nav.popSafely(page); event.accepted = true }

    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: AppTheme.darkSurface
        AppButton {
            id: back
            objectName: "floor.back"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "←"
            onClicked: Nav.popSafely(page)
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "The floor"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        AppButton {
            objectName: "floor.refresh"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "↻"
            ToolTip.text: "Read the tables again"
            ToolTip.visible: hovered
            onClicked: floorState.load()
        }
    }

    BusyIndicator {
        objectName: "floor.loading"
        anchors.centerIn: parent
        visible: floorState.loading
        running: visible
    }

    Text {
        objectName: "floor.error"
        anchors.centerIn: parent
        width: parent.width - 64
        visible: !floorState.loading && floorState.error !== ""
        horizontalAlignment: Text.AlignHCenter
        text: floorState.error
        color: AppTheme.errorText
        font.pixelSize: 17
        wrapMode: Text.Wrap
    }

    Text {
        objectName: "floor.empty"
        anchors.centerIn: parent
        width: parent.width - 64
        visible: !floorState.loading && floorState.error === "" && floorState.empty
        horizontalAlignment: Text.AlignHCenter
        text: "No tables yet. Add a run of them — the floor screen seats people on these."
        color: AppTheme.darkTextMuted
        font.pixelSize: 17
        wrapMode: Text.Wrap
    }

    Flickable {
        id: list
        objectName: "floor.list"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !floorState.loading && floorState.error === "" && !floorState.empty
        contentHeight: cards.height + 120
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: cards
            x: 24
            y: 20
            width: Math.min(list.width - 48, 820)
            spacing: 14

            Repeater {
                model: floorState.cards
                delegate: SettingsCard {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "floor.room_" + index

                    Item {
                        width: card.width
                        height: 68
                        Column {
                            x: 18
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                text: card.modelData.title
                                font.pixelSize: 17
                                font.weight: Font.Bold
                                color: AppTheme.darkText
                            }
                            Text {
                                text: card.modelData.subtitle
                                font.pixelSize: 14
                                color: AppTheme.darkTextMuted
                            }
                        }
                        AppButton {
                            objectName: "floor.rename_" + card.index
                            visible: card.modelData.named
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            kind: "text"
                            backdrop: AppTheme.darkSurface
                            text: "✎"
                            ToolTip.text: "Rename the room"
                            ToolTip.visible: hovered
                            onClicked: floorState.renameRoom(card.modelData.room)
                        }
                    }
                    Rectangle {
                        x: 18
                        width: card.width - 36
                        height: 1
                        color: AppTheme.darkLine
                    }
                    Flow {
                        x: 14
                        width: card.width - 28
                        topPadding: 12
                        bottomPadding: 14
                        spacing: 10
                        Repeater {
                            model: card.modelData.chips
                            delegate: Rectangle {
                                id: chip
                                required property var modelData
                                objectName: "floor.chip_" + modelData.text
                                width: Math.max(96, chipText.implicitWidth + 32)
                                height: 48
                                radius: 24
                                color: AppTheme.darkControl
                                border.width: 1
                                border.color: AppTheme.darkLine
                                Text {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: chip.modelData.text
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                    color: AppTheme.darkText
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: floorState.edit(chip.modelData.index)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    AppButton {
        objectName: "floor.add"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        text: floorState.adding ? "Adding…" : "+ Add tables"
        enabled: !floorState.adding
        onClicked: floorState.addTables()
    }

    SettingsNotice { id: notice }
}
