import QtQuick
import Tavrin.Core

// "Payments": how this till takes cards, the machine offered first on a mobile till, the stand-alone card machine
// and the backup tile, and the in-app card reader's own settings. `section` is the screen's `SettingsPayments`.
Column {
    id: root

    property QtObject section: null
    readonly property bool hasSection: section !== null
    readonly property bool mobile: hasSection && section.mobile

    spacing: 12

    // A mobile till.
    SettingsCard {
        objectName: "payments.mobileRows"
        visible: root.mobile
        SettingsRow { label: "Card"; value: "Sent to a card machine you choose at each payment" }
        SettingsRow { objectName: "payments.offeredFirst"; label: "Offered first"; value: root.hasSection ? root.section.offeredFirst : "" }
    }
    SettingsCard {
        visible: root.mobile
        SettingsEntry {
            objectName: "payments.machines"
            icon: "◍"
            title: "Card machines"
            subtitle: "Every machine in this branch, and what each is doing now"
            chevron: true
            onTapped: root.section.pickMachine()
        }
    }

    // Every other till.
    SettingsCard {
        objectName: "payments.solin"
        visible: !root.mobile && root.hasSection && root.section.solin
        SettingsEntry {
            objectName: "payments.cardMachine"
            icon: "◍"
            title: "Card machine"
            subtitle: root.hasSection ? root.section.solinCardLine : ""
            chevron: true
            onTapped: root.section.openCardMachine()
        }
        BackupTileCard {
            tile: root.hasSection ? root.section.backup : null
        }
    }
    SettingsCard {
        objectName: "payments.rows"
        visible: !root.mobile
        SettingsRow { objectName: "payments.card"; label: "Card"; value: root.hasSection ? root.section.cardRow : "" }
        SettingsRow {
            objectName: "payments.terminal"
            visible: root.hasSection && root.section.terminal !== ""
            label: "Terminal"
            value: root.hasSection ? root.section.terminal : ""
        }
    }
    SettingsCard {
        visible: !root.mobile && root.hasSection && root.section.readerActive
        SettingsEntry {
            objectName: "payments.reader"
            icon: "◍"
            title: "Card terminal"
            subtitle: "Sign in or out of Zettle, pair a reader"
            chevron: true
            onTapped: root.section.openReader()
        }
    }
}
