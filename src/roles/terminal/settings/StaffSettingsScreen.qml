import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Settings

// The people: the shop's staff as the till's menu holds them, with whether each has a PIN of their own, "Reset
// PIN" (another manager approves on the PIN sheet), "Add somebody" and a refresh. Opened from the settings
// ("Staff" › "The people") with `settings`, the settings screen's peopleState.
Rectangle {
    id: page

    property QtObject settings: null
    readonly property alias people: peopleState

    objectName: "staffSettingsScreen"
    color: AppTheme.darkBackground

    StaffSettingsState {
        id: peopleState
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
            objectName: "people.back"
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
            text: "The people"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            BusyIndicator {
                objectName: "people.busy"
                visible: peopleState.busy
                running: visible
                width: 32
                height: 32
                anchors.verticalCenter: parent.verticalCenter
            }
            AppButton {
                objectName: "people.refresh"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "↻"
                ToolTip.text: "Read the staff again"
                ToolTip.visible: hovered
                onClicked: peopleState.refresh()
            }
        }
    }

    Text {
        objectName: "people.empty"
        anchors.centerIn: parent
        width: parent.width - 64
        visible: peopleState.roster.length === 0
        horizontalAlignment: Text.AlignHCenter
        text: "Nobody on the roster yet. Whoever is added here picks their name at the front door and puts a PIN in."
        color: AppTheme.darkTextMuted
        font.pixelSize: 17
        wrapMode: Text.Wrap
    }

    Flickable {
        id: list
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: rows.height + 120
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: rows
            x: 24
            y: 20
            width: Math.min(list.width - 48, 760)
            spacing: 10

            Repeater {
                model: peopleState.roster
                delegate: SettingsCard {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "people.member_" + index

                    Item {
                        width: card.width
                        height: 76
                        Rectangle {
                            id: badge
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 44
                            height: 44
                            radius: 22
                            color: AppColors.primary
                            Text {
                                anchors.centerIn: parent
                                text: card.modelData.badge
                                font.pixelSize: 19
                                font.weight: Font.Bold
                                color: AppTheme.labelOn(AppColors.primary)
                            }
                        }
                        Column {
                            anchors.left: badge.right
                            anchors.leftMargin: 14
                            anchors.right: reset.left
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: parent.width
                                text: card.modelData.name
                                font.pixelSize: 17
                                font.weight: Font.Bold
                                color: AppTheme.darkText
                                elide: Text.ElideRight
                            }
                            Text {
                                objectName: "people.line_" + card.index
                                width: parent.width
                                text: card.modelData.line
                                font.pixelSize: 14
                                color: AppTheme.darkTextMuted
                                elide: Text.ElideRight
                            }
                        }
                        AppButton {
                            id: reset
                            objectName: "people.reset_" + card.index
                            visible: card.modelData.canReset
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            kind: "text"
                            backdrop: AppTheme.darkSurface
                            text: "Reset PIN"
                            enabled: !peopleState.busy
                            onClicked: peopleState.resetPin(card.modelData.id)
                        }
                    }
                }
            }
        }
    }

    AppButton {
        objectName: "people.add"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        text: "+ Add somebody"
        onClicked: peopleState.add()
    }

    SettingsNotice { id: notice }
}
