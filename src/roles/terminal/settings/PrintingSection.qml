import QtQuick
import Tavrin.Core

// "Printing": the way to this device's printer screen. `section` is the screen's `SettingsPrinting`.
Column {
    id: root

    property QtObject section: null

    spacing: 12

    SettingsCard {
        SettingsEntry {
            objectName: "printing.printer"
            icon: "▤"
            title: "Printer"
            subtitle: "The printer beside this device — find it, add it, print a test"
            chevron: true
            onTapped: if (root.section) root.section.open()
        }
    }
}
