import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The narrow layout's app bar: the search field while searching; at a table, the table chip ("Another table") and
// the seat chip ("Who is ordering"); at the counter the title ("Add to #…", "Menu" or the page), the allergy key
// and the header parts (search, custom item, drawer) laid out as the till is customised. Its sheets stand on the
// window: while the screen is taken down they may outlive its register, so what they read of it asks first whether
// it is still there.
Rectangle {
    id: bar

    required property QtObject register
    readonly property QtObject reg: register
    readonly property var parts: TillCustomise.revision >= 0
                                 ? TillCustomise.lay(["sales.search", "sales.custom"].concat(reg && reg.bars.drawerShown ? ["sales.drawer"] : []))
                                 : []

    signal tableRequested(string tabId)

    objectName: "register.appBar"
    height: 60
    color: AppTheme.darkSurface

    Row {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4
        visible: bar.reg.picker.searching

        AppButton {
            kind: "text"
            width: 56
            text: "←"
            backdrop: AppTheme.darkSurface
            anchors.verticalCenter: parent.verticalCenter
            onClicked: bar.reg.exitSearch()
        }
        AppTextField {
            objectName: "register.narrowSearch"
            width: parent.width - 70
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "Search products…"
            text: bar.reg.picker.searchText
            onTextEdited: bar.reg.setSearch(text)
            onVisibleChanged: if (visible) forceActiveFocus()
        }
    }

    // Where a notice may lie over the bar without covering a key: the title's room at the counter, the room
    // after the chips at a table; the bar's height less 4 each side (none while searching).
    readonly property rect noticeBox: {
        if (!titleRow.visible)
            return Qt.rect(0, 0, 0, 0)
        const left = titleRow.x + (bar.reg.tableMode ? chips.x + chips.width + 4 : titleText.x)
        const right = titleRow.x + (bar.reg.tableMode ? keys.x - 4 : titleText.x + titleText.width)
        return Qt.rect(left, 4, Math.max(0, right - left), height - 8)
    }

    Row {
        id: titleRow
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4
        visible: !bar.reg.picker.searching

        AppButton {
            visible: !bar.reg.picker.browsing
            kind: "text"
            width: 56
            text: "←"
            backdrop: AppTheme.darkSurface
            anchors.verticalCenter: parent.verticalCenter
            onClicked: bar.reg.closePage()
        }

        // A table's title bar: the table chip and the seat chip.
        Row {
            id: chips
            visible: bar.reg.tableMode
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            SeatChip {
                objectName: "register.tableChip"
                label: "Table " + bar.reg.tableNumber + " ▾"
                onTapped: tables.open()
            }
            SeatChip {
                objectName: "register.seatChip"
                label: bar.reg ? bar.reg.bars.seatLabel + (bar.reg.bars.seatHasAllergies ? " ⚠" : "") + " ▾" : ""
                onTapped: seats.open()
            }
        }

        Text {
            id: titleText
            visible: !bar.reg.tableMode
            width: Math.max(0, bar.width - keys.width - 80)
            anchors.verticalCenter: parent.verticalCenter
            text: bar.reg.adding ? "Add to #" + bar.reg.addingToRef : bar.reg.picker.browsing ? "Menu" : bar.reg.picker.pageTitle
            color: AppTheme.darkText
            font.pixelSize: 20 * AppTheme.textFactor
            font.weight: Font.Black
            elide: Text.ElideRight
        }

        Row {
            id: keys
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Item {
                objectName: "register.narrowAllergyKey"
                visible: !bar.reg.tableMode
                width: 48
                height: 48
                Text {
                    anchors.centerIn: parent
                    text: "⚠"
                    color: bar.reg.ticket.counterAllergens.length > 0 ? AppPalette.red400 : AppTheme.darkTextMuted
                    font.pixelSize: 22 * AppTheme.textFactor
                }
                MouseArea {
                    anchors.fill: parent
                    ToolTip.text: "Allergies for this order"
                    onClicked: bar.reg.pickCounterAllergens()
                }
            }
            Repeater {
                model: bar.parts
                delegate: Customisable {
                    id: part
                    required property string modelData
                    partId: modelData
                    slot: "header"
                    label: modelData === "sales.search" ? "Search" : modelData === "sales.custom" ? "Custom item" : "Drawer"
                    AppButton {
                        objectName: "narrow." + part.modelData
                        kind: "text"
                        width: 56
                        text: part.modelData === "sales.search" ? "⚲" : part.modelData === "sales.custom" ? "+" : "▤"
                        ToolTip.text: part.modelData === "sales.search" ? "Search products"
                                      : part.modelData === "sales.custom" ? "Custom item" : "Open the drawer"
                        backdrop: AppTheme.darkSurface
                        onClicked: part.modelData === "sales.search" ? bar.reg.openSearch()
                                   : part.modelData === "sales.custom" ? bar.reg.addCustomItem() : bar.reg.kickDrawer()
                    }
                }
            }
        }
    }

    // "Another table": every other open tab with its total.
    AppSheet {
        id: tables
        objectName: "register.otherTables"
        parent: bar.Window.window ? bar.Window.window.contentItem : bar
        maxWidth: 480
        contentItem: Column {
            spacing: 8
            Text { text: "Another table"; color: AppTheme.darkText; font.pixelSize: 18 * AppTheme.textFactor; font.weight: Font.Black }
            Text {
                visible: bar.reg !== null && bar.reg.bars.otherTabs.length === 0
                text: "No other table is open"
                color: AppTheme.darkTextMuted
                font.pixelSize: 16 * AppTheme.textFactor
            }
            Repeater {
                model: bar.reg ? bar.reg.bars.otherTabs : []
                delegate: AppButton {
                    required property var modelData
                    width: parent.width
                    kind: "tonal"
                    text: modelData.label + "   " + modelData.amount
                    backdrop: AppTheme.darkSurface
                    onClicked: {
                        tables.answer(true)
                        bar.reg.switchTable(modelData.id)
                    }
                }
            }
        }
    }

    // "Who is ordering": Shared, each person, "Next person" and "Allergies".
    AppSheet {
        id: seats
        objectName: "register.whoIsOrdering"
        parent: bar.Window.window ? bar.Window.window.contentItem : bar
        maxWidth: 480
        contentItem: Column {
            spacing: 8
            Text { text: "Who is ordering"; color: AppTheme.darkText; font.pixelSize: 18 * AppTheme.textFactor; font.weight: Font.Black }
            AppButton {
                width: parent.width
                kind: "tonal"
                text: "Shared"
                backdrop: AppTheme.darkSurface
                onClicked: { seats.answer(0); bar.reg.setSeat(0) }
            }
            Repeater {
                model: bar.reg ? bar.reg.bars.persons : []
                delegate: AppButton {
                    required property var modelData
                    width: parent.width
                    kind: "tonal"
                    text: modelData.label + (modelData.allergic ? "  ⚠" : "")
                    backdrop: AppTheme.darkSurface
                    onClicked: { seats.answer(modelData.seat); bar.reg.setSeat(modelData.seat) }
                }
            }
            AppButton {
                width: parent.width
                kind: "tonal"
                text: "+ Next person"
                backdrop: AppTheme.darkSurface
                onClicked: { seats.answer(-1); bar.reg.nextPerson() }
            }
            AppButton {
                width: parent.width
                kind: "tonal"
                text: "⚠ Allergies"
                backdrop: AppTheme.darkSurface
                onClicked: { seats.answer(-2); bar.reg.pickAllergens() }
            }
        }
    }
}
