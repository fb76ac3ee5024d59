import QtQuick
import Tavrin.Core

// "Staff": who is serving on this till, the kitchen ticket and the receipt, the customer screen, changing a PIN,
// the people, and the manager sign-in. `section` is the screen's `SettingsStaff`; `screen` the settings screen,
// which opens the people.
Column {
    id: root

    property QtObject section: null
    property Item screen: null
    readonly property bool hasSection: section !== null

    spacing: 12

    SectionTitle { title: "Who is serving" }
    SettingsCard {
        objectName: "staff.roster"
        // Only the members in view are made: a long roster scrolls inside its card.
        ListView {
            id: roster
            objectName: "staff.rosterList"
            width: parent.width
            height: Math.min(count, 6.5) * 64
            visible: count > 0
            clip: true
            interactive: count > 6
            boundsBehavior: Flickable.StopAtBounds
            model: root.hasSection ? root.section.roster : []
            delegate: SettingsChoice {
                required property var modelData
                required property int index
                objectName: "staff.member_" + index
                width: roster.width
                height: 64
                title: modelData.name
                subtitle: modelData.role
                chosen: modelData.chosen
                onPicked: root.section.choose(modelData.name)
            }
        }
        Text {
            objectName: "staff.noRoster"
            visible: root.hasSection && root.section.roster.length === 0
            width: parent.width
            padding: 18
            text: "No staff in the roster yet — add them in the panel."
            font.pixelSize: 15
            color: AppTheme.darkTextMuted
            wrapMode: Text.Wrap
        }
    }

    SettingsCard {
        visible: root.hasSection && root.section.serving !== ""
        SettingsEntry {
            objectName: "staff.logOut"
            icon: "⇤"
            iconColour: AppTheme.readable(AppPalette.red700, AppTheme.darkSurface)
            title: "Log out"
            subtitle: "Back to the name picker for the next shift"
            onTapped: root.section.logOut()
        }
    }

    SettingsCard {
        SettingsSwitch {
            objectName: "staff.kitchenTicket"
            title: "Kitchen ticket"
            subtitle: "A ticket for the kitchen when an order is sent. Off where the person selling is the person making it."
            on: root.hasSection && root.section.kitchenTicket
            onFlipped: wanted => root.section.setKitchenTicket(wanted)
        }
    }

    SettingsCard {
        objectName: "staff.invoice"
        Repeater {
            model: root.hasSection ? root.section.invoiceChoices : []
            delegate: SettingsChoice {
                required property var modelData
                objectName: "staff.invoice_" + modelData.value
                title: modelData.title
                subtitle: modelData.subtitle
                chosen: root.hasSection && root.section.invoice === modelData.value
                onPicked: root.section.setInvoice(modelData.value)
            }
        }
    }

    SettingsCard {
        SettingsSwitch {
            objectName: "staff.customerScreen"
            title: "Customer screen"
            subtitle: root.hasSection ? root.section.customerLine : ""
            on: root.hasSection && root.section.customerScreen
            onFlipped: wanted => root.section.setCustomerScreen(wanted)
        }
    }

    SettingsCard {
        SettingsEntry {
            objectName: "staff.changePin"
            icon: "✎"
            title: "Change a PIN"
            subtitle: "The old one, then the new one twice. Six digits for a manager, four for everybody else."
            onTapped: root.section.changePin()
        }
    }

    SettingsCard {
        SettingsEntry {
            objectName: "staff.people"
            icon: "☺"
            title: "The people"
            subtitle: "Add a waiter or a manager, and see who has a PIN"
            chevron: true
            onTapped: if (root.screen) root.screen.openPeople()
        }
    }

    SectionTitle { title: "Manager" }
    SettingsCard {
        SettingsEntry {
            objectName: "staff.manager"
            readonly property bool signedIn: root.hasSection && root.section.managerSignedIn
            icon: signedIn ? "✔" : ""
            lockIcon: !signedIn
            iconColour: signedIn ? AppTheme.readable(AppPalette.deepGreen, AppTheme.darkSurface) : AppTheme.darkTextMuted
            title: signedIn ? "Signed in as manager" : "Manager sign-in"
            subtitle: signedIn ? "The settings that change how this till behaves are unlocked"
                               : "Needed to change where this till reads the day from, or to hand the device back"
            chevron: !signedIn
            active: !signedIn
            onTapped: root.section.signIn()
        }
    }
}
