import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The wide layout's header row, 58 px: the search field while searching; otherwise the way back from a page, the
// offline mark, the title, the counter ticket's allergy key or chip, and the header parts laid out as the till is
// customised (fast mode, Search, Drawer).
Item {
    id: header

    required property QtObject register
    readonly property QtObject reg: register
    // The waiter role's navigation, when present: a Home key goes to its home page.
    property QtObject waiterNav: null
    // The waiter's own navigation keys (home, tables, orders), when the waiter hands them in: they stand first in
    // the row, in place of the lone Home key.
    property Component waiterMenu: null
    readonly property var parts: TillCustomise.revision >= 0
                                 ? TillCustomise.lay((reg.bars.fastShown ? ["sales.fastMode"] : [])
                                                     .concat(["sales.search"]).concat(reg.bars.drawerShown ? ["sales.drawer"] : []))
                                 : []

    objectName: "register.slimHeader"
    height: 58

    Rectangle { anchors.fill: parent; color: AppTheme.darkSurface }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8
        visible: header.reg.picker.searching

        Text { text: "⚲"; color: AppTheme.darkTextMuted; font.pixelSize: 22 * AppTheme.textFactor; anchors.verticalCenter: parent.verticalCenter }
        AppTextField {
            id: search
            objectName: "register.search"
            width: parent.width - 140
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "Search the menu…"
            text: header.reg.picker.searchText
            onTextEdited: header.reg.setSearch(text)
            onVisibleChanged: if (visible) forceActiveFocus()
        }
        AppButton {
            objectName: "register.closeSearch"
            kind: "text"
            text: "✕"
            ToolTip.text: "Close search"
            backdrop: AppTheme.darkSurface
            anchors.verticalCenter: parent.verticalCenter
            onClicked: header.reg.exitSearch()
        }
    }

    // Where a notice may lie over the header without covering a key: the title's room, the bar's height less 4
    // each side (none while searching).
    readonly property rect noticeBox: titleRow.visible
                                      ? Qt.rect(titleRow.x + titleText.x, 4, titleText.width, height - 8)
                                      : Qt.rect(0, 0, 0, 0)

    Row {
        id: titleRow
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8
        visible: !header.reg.picker.searching

        Loader {
            id: waiterKeys
            objectName: "register.waiterMenu"
            active: header.waiterMenu !== null
            visible: active
            sourceComponent: header.waiterMenu
            anchors.verticalCenter: parent.verticalCenter
        }
        AppButton {
            objectName: "register.backToCategories"
            visible: !header.reg.picker.browsing
            kind: "text"
            width: 56
            text: "←"
            ToolTip.text: "Back to categories"
            backdrop: AppTheme.darkSurface
            anchors.verticalCenter: parent.verticalCenter
            onClicked: header.reg.closePage()
        }
        Text {
            visible: header.reg.grid.offline
            text: "☁✕"
            color: AppTheme.darkTextMuted
            font.pixelSize: 16 * AppTheme.textFactor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: titleText
            objectName: "register.title"
            width: Math.max(0, header.width - headerParts.width - allergy.width - waiterKeys.width - 120)
            anchors.verticalCenter: parent.verticalCenter
            text: header.reg.picker.browsing && header.reg.picker.grouped ? ""
                  : header.reg.tableMode ? "Table " + header.reg.tableNumber + (header.reg.picker.browsing ? "" : " · " + header.reg.picker.pageTitle)
                  : header.reg.picker.browsing ? "Menu" : header.reg.picker.pageTitle
            color: AppTheme.darkText
            font.pixelSize: 20 * AppTheme.textFactor
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        AllergyKey {
            id: allergy
            visible: !header.reg.tableMode && header.waiterNav === null
            register: header.reg
            anchors.verticalCenter: parent.verticalCenter
        }
        AppButton {
            objectName: "register.waiterHome"
            visible: header.waiterNav !== null && header.waiterMenu === null
            kind: header.waiterNav !== null && header.waiterNav.page === 3 ? "filled" : "text"
            width: 56
            text: "⌂"
            ToolTip.text: "Home"
            backdrop: AppTheme.darkSurface
            anchors.verticalCenter: parent.verticalCenter
            onClicked: header.waiterNav.goHome()
        }
        Row {
            id: headerParts
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: header.parts
                delegate: Customisable {
                    id: part
                    required property string modelData
                    partId: modelData
                    slot: "header"
                    label: modelData === "sales.fastMode" ? "Fast Mode" : modelData === "sales.search" ? "Search" : "Drawer"
                    Loader {
                        sourceComponent: part.modelData === "sales.fastMode" ? fastChip
                                         : part.modelData === "sales.search" ? searchKey : drawerKey
                    }
                }
            }
        }
    }

    Component {
        id: fastChip
        FastModeChip { register: header.reg; y: 4 }
    }
    Component {
        id: searchKey
        AppButton {
            objectName: "register.searchKey"
            kind: "text"
            text: "Search"
            backdrop: AppTheme.darkSurface
            onClicked: header.reg.openSearch()
        }
    }
    Component {
        id: drawerKey
        AppButton {
            objectName: "register.drawerKey"
            kind: "text"
            text: "Drawer"
            backdrop: AppTheme.darkSurface
            onClicked: header.reg.kickDrawer()
        }
    }
}
