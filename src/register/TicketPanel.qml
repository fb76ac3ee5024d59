import QtQuick
import Tavrin.Core

// The ticket: its allergy banner, the serve row, the lines grouped by person (with the take-away part of a table
// round), the custom-item key, the totals foot and the action area in one of its three forms (order only, table,
// counter). It works on the register's ticket panel (its line groups and their lines as item models) and calls back
// into the register for every action.
Item {
    id: root

    objectName: inSheet ? "ticketPanel.sheet" : "ticketPanel"

    required property QtObject register
    property bool inSheet: false
    readonly property QtObject reg: register

    // The slot's keys in their saved order, recorded for the customisation.
    function placed(slot, ids) {
        const out = TillCustomise.revision >= 0 ? TillCustomise.place(slot, ids) : []
        TillCustomise.slot(slot, out)
        return out
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.darkSurface
    }

    Column {
        id: top
        width: parent.width

        Rectangle {
            objectName: "ticketPanel.allergy"
            width: parent.width
            height: visible ? allergyText.implicitHeight + 16 : 0
            visible: root.reg.ticket.allergyText !== ""
            color: AppPalette.darkRedFill
            Text {
                id: allergyText
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                text: "⚠ " + root.reg.ticket.allergyText
                color: AppPalette.red300
                font.pixelSize: 14 * AppTheme.textFactor
                font.weight: Font.Black
                wrapMode: Text.WordWrap
            }
        }

        Text {
            width: parent.width
            height: visible ? 36 : 0
            visible: root.reg.tableMode && !root.inSheet
            leftPadding: 12
            verticalAlignment: Text.AlignVCenter
            text: "Round — Table " + root.reg.tableNumber
            color: AppTheme.darkText
            font.pixelSize: 16 * AppTheme.textFactor
            font.weight: Font.Bold
        }

        Row {
            id: serveRow
            objectName: "ticketPanel.serve"
            visible: root.reg.ticket.serveRowShown
            x: 8
            width: parent.width - 16
            height: visible ? 60 : 0
            spacing: 8
            topPadding: 4

            ServeButton {
                width: (serveRow.width - 8) / 2
                label: "Take away"
                selected: !root.reg.ticket.eatIn
                onTapped: root.reg.setServeMode(false)
            }
            ServeButton {
                width: (serveRow.width - 8) / 2
                label: root.reg.ticket.eatInLabel
                selected: root.reg.ticket.eatIn
                onTapped: root.reg.tapEatIn()
            }
        }

        Rectangle {
            objectName: "ticketPanel.unrecorded"
            width: parent.width
            height: visible ? unrecordedText.implicitHeight + 16 : 0
            visible: root.reg.ticket.unrecordedText !== ""
            color: AppPalette.darkRedFill
            Text {
                id: unrecordedText
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                text: root.reg.ticket.unrecordedText
                color: AppPalette.red300
                font.pixelSize: 14 * AppTheme.textFactor
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
        }

        Rectangle { width: parent.width; height: 1; color: AppTheme.darkLine }
    }

    Flickable {
        id: linesArea
        objectName: "ticketPanel.lines"
        anchors.top: top.bottom
        anchors.bottom: bottom.top
        width: parent.width
        contentHeight: groups.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: groups
            width: linesArea.width

            Repeater {
                model: root.reg.ticket.groups
                delegate: Column {
                    id: group
                    required property string kind
                    required property string title
                    required property string summary
                    required property QtObject lines
                    width: groups.width

                    Rectangle {
                        width: parent.width
                        height: visible ? 40 : 0
                        visible: group.kind !== "flat"
                        color: group.kind === "togo" ? AppPalette.togoWash : AppTheme.darkControl

                        Text {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: group.title
                            color: AppTheme.darkText
                            font.pixelSize: 13 * AppTheme.textFactor
                            font.weight: Font.Black
                        }
                        Rectangle {
                            objectName: "ticketPanel.pickupChip"
                            visible: group.kind === "togo"
                            x: 110
                            anchors.verticalCenter: parent.verticalCenter
                            width: 72
                            height: 28
                            radius: 14
                            color: AppColors.primary
                            Text {
                                anchors.centerIn: parent
                                text: root.reg.ticket.pickupText
                                color: AppTheme.labelOn(AppColors.primary)
                                font.pixelSize: 13 * AppTheme.textFactor
                                font.weight: Font.Bold
                            }
                            MouseArea {
                                anchors.centerIn: parent
                                width: 72
                                height: 48
                                onClicked: pickup.open()
                            }
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: group.summary
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 13 * AppTheme.textFactor
                        }
                    }

                    // One row per line: a line added inserts its row, a line changed changes its row alone.
                    Repeater {
                        model: group.lines
                        delegate: TicketLineRow {
                            width: group.width
                            register: root.reg
                        }
                    }
                }
            }
        }
    }

    // Beside the lines, not among them: the lines' content has no height while the ticket is empty.
    Text {
        objectName: "ticketPanel.empty"
        visible: !root.reg.ticket.hasLines
        anchors.centerIn: linesArea
        text: "Tap products to add"
        color: AppTheme.darkTextMuted
        font.pixelSize: 16 * AppTheme.textFactor
    }

    Column {
        id: bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Customisable {
            partId: "sales.custom"
            label: "Custom item"
            width: parent.width
            height: visible ? 52 : 0
            AppButton {
                objectName: "ticketPanel.custom"
                width: parent.width
                kind: "text"
                text: "+ Custom item"
                backdrop: AppTheme.darkSurface
                onClicked: root.reg.addCustomItem()
            }
        }

        Rectangle { width: parent.width; height: 1; color: AppTheme.darkLine }

        TotalsFoot {
            width: parent.width
            register: root.reg
        }

        ActionKeys {
            width: parent.width
            register: root.reg
            panel: root
        }
    }

    PickupTimeSheet {
        id: pickup
        register: root.reg
    }
}
