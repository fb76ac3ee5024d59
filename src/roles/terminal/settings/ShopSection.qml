import QtQuick
import Tavrin.Core
import Tavrin.Bookings

// "The shop": tables and rooms, the booking reminders, the branch's policy switches, the sensor key, and the two
// ways of changing the till's screen. `section` is the screen's `SettingsShop`; `screen` the settings screen,
// which opens the floor editor, goes home and closes.
Column {
    id: root

    property QtObject section: null
    property Item screen: null
    readonly property bool hasSection: section !== null
    readonly property bool free: hasSection && !section.saving

    spacing: 12

    SectionTitle { title: "The shop" }
    SettingsCard {
        SettingsEntry {
            objectName: "shop.floor"
            icon: "▦"
            title: "Tables and rooms"
            subtitle: "Add a run of tables, name the rooms — Inside, Outdoor"
            chevron: true
            onTapped: if (root.screen) root.screen.openFloor()
        }
    }

    // The booking reminders' card on a till that takes bookings.
    SettingsCard {
        objectName: "shop.reminders"
        visible: root.hasSection && root.section.reminders && reminders.book !== null
        Item {
            width: parent ? parent.width : 0
            height: reminders.height + 32
            ReminderSettings {
                id: reminders
                x: 16
                y: 16
                width: parent.width - 32
                book: root.screen && root.screen.app ? root.screen.app.reservations : null
            }
        }
    }

    SettingsCard {
        objectName: "shop.policy"
        SettingsSwitch {
            objectName: "shop.tableService"
            title: "Table service"
            subtitle: "On: an eat-in order asks which table. Off: it is called out by number like everything else."
            on: root.hasSection && root.section.tableService
            active: root.free
            onFlipped: wanted => root.section.setTableService(wanted)
        }
        SettingsSwitch {
            objectName: "shop.askFeedback"
            divider: true
            title: "Ask the guest to rate it"
            subtitle: "Three taps at the counter when the bill is settled, skippable."
            on: root.hasSection && root.section.askFeedback
            active: root.free
            onFlipped: wanted => root.section.setAskFeedback(wanted)
        }
        SettingsSwitch {
            objectName: "shop.kioskReceipt"
            divider: true
            title: "Always print the kiosk receipt"
            subtitle: root.hasSection ? root.section.kioskLine : ""
            on: root.hasSection && root.section.kioskAlways
            active: root.free
            onFlipped: wanted => root.section.setKioskAlways(wanted)
        }
        SettingsEntry {
            objectName: "shop.kioskHour"
            divider: true
            title: "Always print it from"
            subtitle: root.hasSection ? root.section.hourLine : ""
            endText: root.hasSection ? root.section.kioskHourLabel : ""
            chevron: true
            active: root.free
            onTapped: root.section.askKioskHour()
        }
        SettingsEntry {
            objectName: "shop.sensorKey"
            divider: true
            title: "Fridge and freezer sensors"
            subtitle: root.hasSection ? root.section.sensorLine : ""
            chevron: true
            active: root.free
            onTapped: root.section.askSensorKey()
        }
        SettingsEntry {
            objectName: "shop.customise"
            divider: true
            title: "Customise the screen"
            subtitle: root.hasSection ? root.section.customiseLine : ""
            chevron: true
            onTapped: root.section.customise()
        }
        SettingsEntry {
            objectName: "shop.menuLock"
            visible: root.hasSection && !root.section.menuUnlocked
            divider: true
            lockIcon: true
            title: "Menu lock — locked"
            subtitle: root.hasSection ? root.section.menuLockLine : ""
            chevron: true
            onTapped: root.section.unlockMenu()
        }
        Item {
            objectName: "shop.menuUnlocked"
            visible: root.hasSection && root.section.menuUnlocked
            width: parent.width
            height: unlockedEntry.height + buttons.height + 14

            SettingsEntry {
                id: unlockedEntry
                divider: true
                lockIcon: true
                lockOpen: true
                title: "Menu lock — unlocked"
                subtitle: root.hasSection ? root.section.menuLockLine : ""
                active: false
            }
            Row {
                id: buttons
                anchors.top: unlockedEntry.bottom
                anchors.right: parent.right
                anchors.rightMargin: 14
                spacing: 12
                AppButton {
                    objectName: "shop.arrangeCancel"
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "Cancel"
                    enabled: root.hasSection && !root.section.savingArrangement
                    onClicked: root.section.cancelArrangement()
                }
                AppButton {
                    objectName: "shop.arrangeSave"
                    backdrop: AppTheme.darkSurface
                    text: root.hasSection && root.section.savingArrangement ? "Saving…" : "✓ Lock and save"
                    enabled: root.hasSection && !root.section.savingArrangement
                    onClicked: root.section.saveArrangement()
                }
            }
        }
    }

    Connections {
        target: root.section
        ignoreUnknownSignals: true
        function onHomeRequested() { if (root.screen) root.screen.goHome() }
        function onCloseRequested() { if (root.screen) root.screen.close() }
    }
}
