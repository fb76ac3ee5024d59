import QtQuick
import Tavrin.Core

// The Sales tab 840 px wide or more: the ticket panel (280 px) beside the menu, under a slim header; a counter
// ticket's allergy strip or a table's person bar, the parked tickets' bar, the shortcut strip above the grid and
// the side column beside it.
Item {
    id: root

    objectName: "register.wide"

    required property QtObject register
    property QtObject waiterNav: null
    property Component waiterMenu: null

    signal tableRequested(string tabId)

    function closeSheet() {}

    // Where a notice may lie over this layout without covering a key (the header's title room).
    readonly property rect noticeBox: Qt.rect(side.x + header.x + header.noticeBox.x, side.y + header.y + header.noticeBox.y,
                                              header.noticeBox.width, header.noticeBox.height)

    Row {
        anchors.fill: parent

        TicketPanel {
            width: 280
            height: parent.height
            register: root.register
            inSheet: false
        }

        Rectangle { width: 1; height: parent.height; color: AppTheme.darkLine }

        Column {
            id: side
            width: parent.width - 281
            height: parent.height

            SlimHeader {
                id: header
                width: parent.width
                register: root.register
                waiterNav: root.waiterNav
                waiterMenu: root.waiterMenu
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.darkLine }

            AllergyStrip {
                width: parent.width
                visible: !root.register.tableMode && root.register.ticket.counterAllergens.length > 0
                register: root.register
            }
            PersonBar {
                width: parent.width
                visible: root.register.tableMode
                register: root.register
            }
            SavedBar {
                width: parent.width
                register: root.register
            }

            Row {
                id: body
                width: parent.width
                height: side.height - y

                Column {
                    width: body.width - (sideColumn.visible ? sideColumn.width : 0)
                    height: body.height

                    ShortcutStrip {
                        id: strip
                        width: parent.width
                        visible: !root.register.picker.searching && root.register.picker.topSlots.length > 0
                        register: root.register
                    }
                    MenuGrid {
                        width: parent.width
                        height: body.height - (strip.visible ? strip.height : 0)
                        register: root.register
                    }
                }

                SideColumn {
                    id: sideColumn
                    height: body.height
                    visible: root.register.picker.sideShown
                    register: root.register
                }
            }
        }
    }
}
