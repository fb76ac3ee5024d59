import QtQuick
import Tavrin.Core

// "The room": where this till reads the day from, how it stands with the hub, and the screens the hub reports.
// `section` is the screen's `SettingsRoom`.
Column {
    id: root

    property QtObject section: null
    readonly property bool hasSection: section !== null
    readonly property bool unlocked: hasSection && section.managerSignedIn

    spacing: 12

    function toneOf(map) { return map && map.tone ? map.tone : "plain" }

    SectionTitle { title: "Where this till reads the day from" }
    SettingsCard {
        objectName: "room.feed"
        SettingsEntry {
            objectName: "room.locked"
            visible: !root.unlocked
            lockIcon: true
            title: root.hasSection ? root.section.lockedLine : ""
            subtitle: "A manager sign-in changes this — it decides what the screen shows when the room and the records disagree."
            chevron: true
            onTapped: root.section.signIn()
        }
        Repeater {
            model: root.unlocked ? root.section.feedChoices : []
            delegate: SettingsChoice {
                required property var modelData
                objectName: "room.feed_" + modelData.value
                title: modelData.title
                subtitle: modelData.why
                chosen: root.hasSection && root.section.feedMode === modelData.value
                onPicked: root.section.chooseFeed(modelData.value)
            }
        }
    }

    SectionTitle { title: "The hub" }
    SettingsCard {
        objectName: "room.hub"
        SettingsRow {
            objectName: "room.address"
            label: "Address"
            value: root.hasSection ? root.section.hubAddress : ""
            copyable: root.hasSection && root.section.hubSet
            onCopyRequested: root.section.copyHubAddress()
        }
        SettingsRow {
            objectName: "room.connected"
            label: "Connected"
            value: root.hasSection ? root.section.connected.text : ""
            tone: root.hasSection ? root.toneOf(root.section.connected) : "plain"
        }
        SettingsRow {
            objectName: "room.standby"
            visible: root.hasSection && root.section.standby !== ""
            label: "Standby hub"
            value: root.hasSection ? root.section.standby : ""
        }
        SettingsRow {
            objectName: "room.sameNetwork"
            visible: root.hasSection && root.section.sameNetwork.text !== undefined
            label: "Same network"
            value: root.hasSection && root.section.sameNetwork.text !== undefined ? root.section.sameNetwork.text : ""
            tone: root.hasSection ? root.toneOf(root.section.sameNetwork) : "plain"
        }
    }

    SectionTitle { title: "Screens in this shop" }
    SettingsCard {
        objectName: "room.screens"
        Text {
            visible: root.hasSection && root.section.screens.length === 0
            width: parent.width
            padding: 18
            text: "The hub has not said yet. It reports the room when a screen joins or leaves — nothing here does not mean an empty shop."
            font.pixelSize: 15
            color: AppTheme.darkTextMuted
            wrapMode: Text.Wrap
        }
        // Only the screens in view are made: a long list scrolls inside its card.
        ListView {
            id: screens
            objectName: "room.screenList"
            width: parent.width
            height: Math.min(count, 8.5) * 60
            visible: count > 0
            clip: true
            interactive: count > 8
            boundsBehavior: Flickable.StopAtBounds
            model: root.hasSection ? root.section.screens : []
            delegate: Item {
                required property var modelData
                required property int index
                objectName: "room.screen_" + index
                width: screens.width
                height: 60

                Text {
                    id: glyph
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    horizontalAlignment: Text.AlignHCenter
                    text: ({ kiosk: "⌂", kitchen: "♨", board: "▭", till: "▤" })[modelData.icon] || "◻"
                    font.pixelSize: 20
                    color: AppTheme.readable(AppPalette.deepGreen, AppTheme.darkSurface)
                }
                Column {
                    id: names
                    anchors.left: glyph.right
                    anchors.leftMargin: 10
                    anchors.right: count.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: modelData.name
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: AppTheme.darkText
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        visible: modelData.line !== ""
                        text: modelData.line
                        font.pixelSize: 13
                        color: AppTheme.darkTextMuted
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: count
                    objectName: "room.screen_" + index + ".orders"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.orders
                    font.pixelSize: 13
                    color: AppTheme.darkTextMuted
                }
            }
        }
    }
}
