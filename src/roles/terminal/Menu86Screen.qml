import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Terminal

// The Stock tab: what the kitchen has run out of. Sections on the left (off sale, extras, off in the panel, each
// category), their rows on the right; a tap takes a product off sale or puts it back, an extra after a manager's
// approval.
Rectangle {
    id: stockScreen

    property QtObject app: null
    readonly property QtObject stock: stockModel
    readonly property bool wide: width >= 700

    objectName: "menu86Screen"
    color: AppTheme.darkBackground

    Menu86State {
        id: stockModel
        menu: stockScreen.app ? stockScreen.app.menu : null
        tables: stockScreen.app ? stockScreen.app.tables : null
        session: stockScreen.app ? stockScreen.app.session : null
        screen: stockScreen
        onNotice: text => { notice.text = text; notice.visible = true; noticeTimer.restart() }
    }

    // Header.
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        Text {
            objectName: "stockTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: tools.left
            anchors.verticalCenter: parent.verticalCenter
            text: stockModel.hasMenu ? "What we have run out of" : "Stock"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                visible: stockModel.busy
                running: visible
            }
            Rectangle {
                visible: stockModel.hasMenu
                anchors.verticalCenter: parent.verticalCenter
                width: 52
                height: 52
                radius: 12
                color: refreshTouch.pressed ? AppTheme.darkControl : "transparent"
                TillIcon {
                    anchors.centerIn: parent
                    name: "refresh"
                    size: 26
                    colour: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                }
                MouseArea {
                    id: refreshTouch
                    objectName: "stockRefresh"
                    anchors.fill: parent
                    onClicked: stockModel.refresh()
                }
            }
            PosHomeButton {
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // No menu yet.
    Item {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: !stockModel.hasMenu
        BusyIndicator {
            anchors.centerIn: parent
            visible: stockModel.loading
            running: visible
        }
        // Every item still waits for its price: the line says so and the key opens manager mode to price them.
        Column {
            anchors.centerIn: parent
            visible: !stockModel.loading
            spacing: 12
            Text {
                objectName: "stockAwaitingPrices"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, stockScreen.width - 32)
                visible: stockModel.awaitingPrices
                text: Strings.language && Strings.t("menu_awaits_prices")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: AppTheme.darkText
                font.pixelSize: 16
            }
            AppButton {
                objectName: "stockLoadMenu"
                anchors.horizontalCenter: parent.horizontalCenter
                text: stockModel.awaitingPrices ? Strings.language && Strings.t("set_prices") : "Load menu"
                onClicked: {
                    if (stockModel.awaitingPrices)
                        Staff.openManagerMode(stockScreen)
                    else
                        stockModel.refresh()
                }
            }
        }
    }

    // Sections.
    ListView {
        id: sectionList
        objectName: "stockSections"
        visible: stockModel.hasMenu
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: stockScreen.wide ? 208 : 118
        clip: true
        model: stockModel.sections
        delegate: Rectangle {
            id: sectionRow
            required property var modelData
            readonly property bool chosen: stockModel.section === modelData.key
            objectName: "stockSection_" + modelData.key
            width: sectionList.width
            height: Math.max(56, sectionName.implicitHeight + 20)
            color: chosen ? AppTheme.darkControl : "transparent"
            Rectangle {
                visible: sectionRow.chosen
                width: 4
                height: parent.height
                color: AppColors.primary
            }
            Text {
                id: sectionName
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.right: offBadge.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: sectionRow.modelData.name
                color: AppTheme.darkText
                font.pixelSize: 15
                font.bold: sectionRow.chosen
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Rectangle {
                id: offBadge
                visible: sectionRow.modelData.off > 0
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? Math.max(24, offCount.implicitWidth + 12) : 0
                height: 24
                radius: 12
                color: AppTheme.danger
                Text {
                    id: offCount
                    anchors.centerIn: parent
                    text: sectionRow.modelData.off
                    color: AppTheme.labelOn(parent.color)
                    font.pixelSize: 13
                    font.bold: true
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: stockModel.section = sectionRow.modelData.key
            }
        }
    }

    Rectangle {
        id: sectionDivider
        visible: stockModel.hasMenu
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: sectionList.right
        width: 1
        color: AppTheme.darkLine
    }

    // The rows of the chosen section.
    Item {
        id: rowsArea
        visible: stockModel.hasMenu
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: sectionDivider.right
        anchors.right: parent.right

        Item {
            id: legend
            width: parent.width
            height: 48
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: stockScreen.wide ? "OUT = WE HAVE NONE" : "OUT = NONE LEFT"
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                font.bold: true
            }
            Text {
                objectName: "stockOffText"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: stockModel.offText
                color: AppTheme.darkText
                font.pixelSize: 14
                font.bold: true
            }
        }

        GridView {
            id: grid
            objectName: "stockRows"
            anchors.top: legend.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            clip: true
            readonly property real most: stockScreen.wide ? 380 : 720
            cellWidth: width / Math.max(1, Math.ceil(width / most))
            cellHeight: stockScreen.wide ? 70 : 62
            model: stockModel.rows
            delegate: Item {
                id: cell
                required property var modelData
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    objectName: "stockRow_" + cell.index
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 10
                    color: rowTouch.pressed ? AppPalette.darkControlPressed : AppTheme.darkControl
                    border.color: cell.modelData.off ? AppTheme.danger : AppTheme.darkLine
                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: onOff.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: cell.modelData.name
                            color: AppTheme.darkText
                            font.pixelSize: 16
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Text {
                            visible: text !== ""
                            width: parent.width
                            text: cell.modelData.sub
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        id: onOff
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 56
                        height: 30
                        radius: 8
                        color: cell.modelData.off ? AppTheme.danger : AppTheme.success
                        Text {
                            anchors.centerIn: parent
                            text: cell.modelData.off ? "OUT" : "ON"
                            color: AppTheme.labelOn(parent.color)
                            font.pixelSize: 14
                            font.bold: true
                        }
                    }
                    MouseArea {
                        id: rowTouch
                        anchors.fill: parent
                        enabled: cell.modelData.tappable
                        onClicked: stockModel.tapRow(cell.index)
                    }
                }
            }
        }

        Text {
            objectName: "stockEmpty"
            anchors.centerIn: grid
            width: Math.min(grid.width - 32, 520)
            visible: grid.count === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: stockModel.section === "off"
                  ? "Nothing is off sale.\n\nPick a section on the left and tap a product to take it off. Tap it again when it is back."
                  : "Nothing in this section."
            color: AppTheme.darkTextMuted
            font.pixelSize: 16
        }
    }

    // A failure, in red, for a few seconds.
    Rectangle {
        id: notice
        property alias text: noticeText.text
        objectName: "stockNotice"
        visible: false
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 32, 560)
        height: noticeText.implicitHeight + 28
        radius: 10
        color: AppPalette.red700
        Text {
            id: noticeText
            anchors.centerIn: parent
            width: parent.width - 28
            wrapMode: Text.WordWrap
            color: "white"
            font.pixelSize: 16
        }
        Timer {
            id: noticeTimer
            interval: 4000
            onTriggered: notice.visible = false
        }
    }
}
