import QtQuick
import Tavrin.Core

// "This till": who the device is, the manager console, re-pairing, a copy of the book for support, handing the
// device back and a menu refresh. `section` is the screen's `SettingsDevice`; `screen` the settings screen, which
// opens the pairing screen.
Column {
    id: root

    property QtObject section: null
    property Item screen: null
    readonly property bool hasSection: section !== null

    spacing: 12

    SettingsCard {
        objectName: "device.rows"
        SettingsRow { objectName: "device.name"; label: "Name"; value: root.hasSection ? root.section.name : "" }
        SettingsRow { objectName: "device.job"; label: "Job"; value: root.hasSection ? root.section.job : "" }
        SettingsRow { objectName: "device.branch"; label: "Branch"; value: root.hasSection ? root.section.branch : "" }
        SettingsRow {
            objectName: "device.station"
            visible: root.hasSection && root.section.station !== ""
            label: "Station"
            value: root.hasSection ? root.section.station : ""
        }
        SettingsRow {
            objectName: "device.runsTheRoom"
            label: "Runs the room"
            value: root.hasSection ? root.section.runsTheRoom : ""
        }
        SettingsRow {
            objectName: "device.address"
            visible: root.hasSection && root.section.address !== ""
            label: "Address on the network"
            value: root.hasSection ? root.section.address : ""
            copyable: true
            onCopyRequested: root.section.copyAddress()
        }
    }

    SettingsCard {
        SettingsEntry {
            objectName: "device.managerMode"
            icon: "★"
            title: "Manager mode"
            subtitle: "Prices, staff, reports — signs in with a manager account"
            chevron: true
            onTapped: root.section.openManagerMode()
        }
        SettingsEntry {
            objectName: "device.repair"
            icon: "⇄"
            divider: true
            title: "Re-pair this device"
            subtitle: "Point it at a different branch, or pair it again with a new code"
            chevron: true
            onTapped: if (root.screen) root.screen.openPairing()
        }
    }

    SectionTitle { title: "Support" }
    SettingsCard {
        SettingsEntry {
            objectName: "device.copyBook"
            icon: "❏"
            title: "Copy this till's book"
            subtitle: "Writes a copy of what this machine has recorded, for somebody looking into a problem"
            busy: root.hasSection && root.section.bookBusy
            onTapped: root.section.copyBook()
        }
    }

    SectionTitle { title: "Handing it back" }
    SettingsCard {
        SettingsEntry {
            objectName: "device.unpair"
            readonly property bool signedIn: root.hasSection && root.section.managerSignedIn
            icon: signedIn ? "⊘" : ""
            lockIcon: !signedIn
            iconColour: signedIn ? AppTheme.readable(AppPalette.red700, AppTheme.darkSurface) : AppTheme.darkTextMuted
            title: "Unpair this device"
            subtitle: signedIn ? "Hand it back — it needs a new code to return" : "A manager sign-in is needed"
            onTapped: root.section.handBack()
        }
    }

    SectionTitle { title: "Menu" }
    SettingsCard {
        SettingsEntry {
            objectName: "device.updateMenu"
            readonly property bool offline: root.hasSection && root.section.menuOffline
            icon: offline ? "⊘" : "↻"
            iconColour: offline ? AppTheme.readable(AppPalette.red700, AppTheme.darkSurface) : AppTheme.darkTextMuted
            title: "Update the menu now"
            subtitle: offline ? "Offline — this till is using the saved menu" : "Pull the latest prices and options from the panel"
            busy: root.hasSection && root.section.menuBusy
            onTapped: root.section.updateMenu()
        }
    }
}
