import QtQuick
import Tavrin.Core
import Tavrin.Manager

// The menu: every item with its prices and ingredients, a search that follows each keystroke, the on-sale switch
// and the editing sheet.
Item {
    id: root

    property QtObject session: null
    property QtObject picker: null
    // The shop's currency ("GBP" until the console is given the shop's).
    property string currency: ""
    readonly property alias menu: menu
    readonly property alias sheet: sheet

    objectName: "menuView"

    MenuItemsState {
        id: menu
        session: root.session
        currency: root.currency
        view: root
        picker: root.picker
        onNotice: (text, bad) => notice.show(text, bad)
    }

    function edit(itemId) {
        const editor = menu.edit(itemId)
        if (editor)
            sheet.openFor(editor)
    }

    ManagerErrorView {
        anchors.fill: parent
        visible: menu.error !== ""
        text: menu.error
        onRetry: menu.load()
    }

    BusyIndicatorDots {
        anchors.centerIn: parent
        visible: menu.error === "" && !menu.ready
    }

    Item {
        anchors.fill: parent
        visible: menu.error === "" && menu.ready

        AppTextField {
            id: search
            objectName: "menu.search"
            x: 16
            y: 12
            width: parent.width - 32
            placeholderText: "Search the menu…"
            onTextChanged: menu.search = text
        }

        ListView {
            id: list
            objectName: "menu.list"
            anchors.top: search.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: menu.items
            onDragEnded: if (verticalOvershoot < -70) menu.load()

            delegate: Rectangle {
                id: row
                required property string itemId
                required property string name
                required property string priceLine
                required property string ingredients
                required property string image
                required property bool active
                required property int index

                objectName: "menu.row." + index
                width: list.width
                height: 88
                color: "transparent"

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: AppTheme.darkLine
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.edit(row.itemId)
                }

                Rectangle {
                    id: thumb
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 64
                    height: 64
                    radius: 10
                    color: AppTheme.darkControl
                    clip: true
                    Image {
                        id: picture
                        anchors.fill: parent
                        visible: row.image !== "" && menu.busyItem !== row.itemId
                        source: row.image !== "" ? Pictures.sizedImage(row.image, 160) : ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: menu.busyItem !== row.itemId && (row.image === "" || picture.status === Image.Error)
                        text: row.image === "" ? "+" : "⊘"
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 24
                    }
                    BusyIndicatorDots {
                        anchors.centerIn: parent
                        visible: menu.busyItem === row.itemId
                        scale: 0.5
                    }
                }

                Column {
                    anchors.left: thumb.right
                    anchors.leftMargin: 14
                    anchors.right: toggle.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        width: parent.width
                        text: row.name
                        color: row.active ? AppTheme.darkText : AppTheme.darkTextMuted
                        font.pixelSize: AppTheme.bodyTextSize
                        font.weight: Font.Bold
                        font.strikeout: !row.active
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: row.priceLine
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        visible: row.ingredients !== ""
                        text: row.ingredients
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                ManagerSwitch {
                    id: toggle
                    objectName: "menu.switch." + row.index
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    on: row.active
                    enabled: menu.busyItem === ""
                    onFlipped: wanted => menu.setActive(row.itemId, wanted)
                }
            }
        }
    }

    ItemSheet {
        id: sheet
        currencySymbol: menu.currencySymbol
    }

    ManagerNotice {
        id: notice
    }
}
