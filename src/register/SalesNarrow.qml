import QtQuick
import Tavrin.Core

// The Sales tab below 840 px: an app bar (search, or the page and the till's keys, or a table's title bar), the
// fast-mode switch, serve toggle and allergy strip of a counter ticket, the Foods/Drinks band, the menu grid, and
// the ticket as a bar at the bottom that pulls up into the ticket sheet.
Item {
    id: root

    objectName: "register.narrow"

    required property QtObject register
    readonly property QtObject reg: register
    property QtObject waiterNav: null
    property Component waiterHeader: null

    signal tableRequested(string tabId)

    function closeSheet() {
        if (sheet.opened)
            sheet.close()
    }

    // The sheet stands in the window's overlay: it goes when this layout goes (the tab grew wide).
    Component.onDestruction: closeSheet()

    // Where a notice may lie over this layout without covering a key (the app bar's title room; none under the
    // waiter's own header).
    readonly property rect noticeBox: bar.visible ? Qt.rect(bar.x + bar.noticeBox.x, bar.y + bar.noticeBox.y,
                                                            bar.noticeBox.width, bar.noticeBox.height)
                                                  : Qt.rect(0, 0, 0, 0)

    function openSheet() {
        if (reg.ticket.hasLines)
            sheet.open()
    }

    Column {
        anchors.fill: parent

        NarrowAppBar {
            id: bar
            width: parent.width
            visible: root.waiterNav === null || root.waiterHeader === null
            height: visible ? 60 : 0
            register: root.reg
            onTableRequested: tabId => root.tableRequested(tabId)
        }
        // The waiter's own header (its navigation keys, the title, search and the allergy key) in place of the
        // till's bar.
        Loader {
            id: waiterBar
            width: parent.width
            active: root.waiterNav !== null && root.waiterHeader !== null
            sourceComponent: root.waiterHeader
            onLoaded: {
                if (item.register !== undefined)
                    item.register = root.reg
            }
        }

        Column {
            id: counterParts
            width: parent.width
            visible: !root.reg.tableMode

            Item {
                width: parent.width
                height: 56
                visible: root.reg.bars.fastShown && TillCustomise.visible("sales.fastMode") && TillCustomise.revision >= 0
                Customisable {
                    partId: "sales.fastMode"
                    label: "Fast Mode"
                    anchors.centerIn: parent
                    FastModeChip { register: root.reg }
                }
            }
            ServeToggleBar {
                width: parent.width
                visible: root.reg.ticket.serveBarShown
                register: root.reg
            }
            AllergyStrip {
                width: parent.width
                visible: root.reg.ticket.counterAllergens.length > 0
                register: root.reg
            }
            SavedBar {
                width: parent.width
                register: root.reg
            }
        }

        GroupBand {
            id: band
            width: parent.width
            visible: root.reg.picker.grouped
            register: root.reg
        }

        MenuGrid {
            width: parent.width
            height: root.height - bar.height - (waiterBar.item ? waiterBar.item.height : 0)
                    - (counterParts.visible ? counterParts.height : 0)
                    - (band.visible ? band.height : 0) - ticketBar.height
            register: root.reg
        }

        TicketBar {
            id: ticketBar
            width: parent.width
            register: root.reg
            onOpenSheet: root.openSheet()
        }
    }

    TicketSheet {
        id: sheet
        register: root.reg
    }
}
