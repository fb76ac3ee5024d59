import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// One option group of the item sheet as an open panel: the question, the show-all chip of a shortened drink
// question, the required badge, the none answer, the allowance caption and the grid of value tiles; or, for a group
// named like a size with two or more values, a row of circles. It keeps no state: it reads `sheet`
// (`ItemSheetState`) and hands taps to `screen` (`ItemDetailScreen`: toggle, noneAnswer).
Column {
    id: panel

    property QtObject sheet: null
    property Item screen: null
    property int group: -1

    readonly property int revision: sheet ? sheet.revision : 0
    readonly property var g: (revision, sheet ? sheet.group(group) : ({}))
    readonly property var values: g.values ? g.values : []
    readonly property bool circles: (revision, sheet ? sheet.isCircleRow(group) : false)
    readonly property bool drink: (revision, sheet ? sheet.isDrinkQuestion(group) : false)
    readonly property var shown: (revision, sheet ? sheet.shownValues(group) : [])
    readonly property bool pictures: (revision, sheet ? sheet.hasPictures(group) : false)
    readonly property bool priced: (revision, sheet ? sheet.isPriced(group) : false)
    readonly property int hiddenCount: (revision, sheet ? sheet.hiddenDrinks(group) : 0)
    readonly property int columns: sheet ? sheet.columns(KioskScreens.optionColumns, box.width) : 2
    readonly property real tileW: sheet ? sheet.tileWidth(grid.width, columns) : 100
    readonly property real tileH: (revision, sheet ? sheet.tileHeight(group) : 84)
    readonly property real labelSize: (revision, sheet ? sheet.fontSize(group, tileW) : 16)

    objectName: "sheetGroup." + group
    topPadding: drink ? 14 : 22
    spacing: 0

    Rectangle {
        id: box
        width: panel.width
        height: inner.height + (panel.drink ? 32 : 0)
        radius: panel.drink ? 22 : 0
        color: panel.drink ? AppPalette.white : "transparent"
        border.width: panel.drink ? 2 : 0
        border.color: AppPalette.orange600

        Column {
            id: inner
            x: panel.drink ? 16 : 0
            y: panel.drink ? 16 : 0
            width: parent.width - 2 * x
            spacing: 10

            // Heading row.
            Flow {
                width: parent.width
                spacing: 12
                KioskHeading {
                    objectName: "sheetQuestion"
                    text: panel.g.heading ? panel.g.heading : ""
                    size: 26
                    maxWidth: inner.width
                }
                Button {
                    id: showAll
                    objectName: "sheetShowAll"
                    visible: panel.drink && !panel.sheet.showAllDrinks && panel.hiddenCount > 0 && !panel.circles
                    height: 48
                    focusPolicy: Qt.NoFocus
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    text: Strings.t("show_all").toUpperCase() + " · " + panel.hiddenCount
                    contentItem: Text {
                        text: showAll.text
                        font: showAll.font
                        color: AppPalette.nearBlack
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignHCenter
                    }
                    background: Rectangle {
                        radius: 24
                        color: AppPalette.kioskBeige
                    }
                    onClicked: panel.sheet.showAll()
                }
                Rectangle {
                    objectName: "sheetRequired"
                    visible: panel.g.required === true && !panel.circles
                    width: requiredText.implicitWidth + 20
                    height: 30
                    radius: 15
                    color: AppPalette.nearBlack
                    Text {
                        id: requiredText
                        anchors.centerIn: parent
                        text: Strings.t("required").toUpperCase()
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: AppPalette.white
                    }
                }
            }

            Text {
                visible: panel.drink && !panel.circles
                text: Strings.t("comes_with_meal")
                font.pixelSize: 17
                color: AppPalette.stone700
            }

            // The none answer.
            Item {
                id: noneRow
                objectName: "sheetNone"
                visible: !panel.circles && panel.sheet !== null && panel.sheet.hasNoneAnswer(panel.group)
                width: noneLine.width
                height: 48
                readonly property bool on: (panel.revision, panel.sheet ? panel.sheet.isDeclined(panel.group) : false)
                Row {
                    id: noneLine
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Rectangle {
                        width: 26
                        height: 26
                        radius: 13
                        border.width: 2
                        border.color: AppColors.primary
                        color: AppPalette.white
                        Rectangle {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            radius: 7
                            visible: noneRow.on
                            color: AppColors.primary
                        }
                    }
                    Text {
                        objectName: "sheetNoneText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: (panel.revision, panel.sheet ? panel.sheet.noneText(panel.group) : "")
                        font.pixelSize: 18
                        color: AppPalette.nearBlack
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.screen.noneAnswer(panel.group)
                }
            }

            Text {
                objectName: "sheetAllowance"
                visible: !panel.circles && text !== ""
                width: parent.width
                text: (panel.revision, panel.sheet ? panel.sheet.allowance(panel.group) : "")
                font.pixelSize: 16
                color: AppPalette.stone700
                wrapMode: Text.WordWrap
            }

            // The value grid.
            Flow {
                id: grid
                visible: !panel.circles
                width: parent.width
                spacing: 10
                Repeater {
                    model: panel.circles ? [] : panel.shown
                    delegate: ValueTile {}
                }
            }

            // The circle row.
            Row {
                id: circleRow
                visible: panel.circles
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 18
                Repeater {
                    model: panel.circles ? panel.values.length : 0
                    delegate: SizeCircle {}
                }
            }
        }
    }

    component ValueTile: Rectangle {
        id: tile
        required property var modelData
        readonly property int v: modelData
        readonly property var value: panel.values[v] ? panel.values[v] : ({})
        readonly property bool picked: (panel.revision, panel.sheet.isPicked(panel.group, v))
        readonly property bool open: value.available !== false
        readonly property int copies: (panel.revision, panel.sheet.copies(panel.group, v))

        objectName: "sheetValue." + panel.group + "." + v
        width: panel.tileW
        height: panel.tileH
        radius: 14
        color: !open ? AppPalette.gray200 : (picked ? AppPalette.orange50 : AppPalette.white)
        border.width: picked ? 2 : 1
        border.color: picked ? AppColors.primary : AppPalette.kioskBeige

        Column {
            anchors.fill: parent
            spacing: 2

            Rectangle {
                id: pictureArea
                visible: panel.pictures
                width: parent.width
                height: 0.44 * tile.width
                radius: 14
                color: AppPalette.stone100
                clip: true
                opacity: tile.open ? 1 : 0.45
                Image {
                    anchors.fill: parent
                    source: tile.value.image ? tile.value.image : ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
            }

            Item {
                width: parent.width
                height: tile.height - (panel.pictures ? pictureArea.height : 0) - (priceText.visible ? 22 : 0)
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 20
                    Text {
                        objectName: "sheetValueLabel"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.value.label ? tile.value.label.trim() : ""
                        font.pixelSize: panel.labelSize
                        font.weight: tile.picked ? Font.Black : Font.Bold
                        font.strikeout: !tile.open
                        color: tile.picked ? AppTheme.readable(AppColors.primary, AppPalette.orange50)
                                           : AppPalette.nearBlack
                        wrapMode: text.indexOf(" ") >= 0 ? Text.WordWrap : Text.NoWrap
                        maximumLineCount: text.indexOf(" ") >= 0 ? 6 : 2
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: !tile.open
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "SOLD OUT"
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: AppPalette.red800
                    }
                }
            }
            Text {
                id: priceText
                visible: (tile.value.price || 0) > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "+" + panel.screen.price(tile.value.price || 0)
                font.pixelSize: 15
                font.weight: Font.Bold
                color: AppPalette.stone800
            }
        }

        // The count badge and minus of a counted value.
        Rectangle {
            objectName: "sheetCount"
            visible: panel.pictures && tile.picked && panel.g.allowsMany === true
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            width: countText.implicitWidth + 16
            height: 28
            radius: 14
            color: AppColors.primary
            Text {
                id: countText
                anchors.centerIn: parent
                text: "×" + tile.copies
                font.pixelSize: 15
                font.weight: Font.Bold
                color: AppTheme.labelOn(AppColors.primary)
            }
        }

        MouseArea {
            anchors.fill: parent
            enabled: tile.open
            onClicked: panel.screen.toggle(panel.group, tile.v)
        }

        Item {
            objectName: "sheetCountMinus"
            visible: panel.pictures && tile.picked && panel.g.allowsMany === true
            anchors.top: parent.top
            anchors.left: parent.left
            width: 48
            height: 48
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 32
                radius: 16
                color: AppPalette.white
                border.width: 1.5
                border.color: AppPalette.stone700
                Text {
                    anchors.centerIn: parent
                    text: "−"
                    font.pixelSize: 20
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: panel.sheet.countMinus(panel.group, tile.v)
            }
        }
    }

    component SizeCircle: Column {
        id: circle
        required property int index
        readonly property var value: panel.values[index] ? panel.values[index] : ({})
        readonly property bool picked: (panel.revision, panel.sheet.isPicked(panel.group, index))
        readonly property real diameter: panel.sheet.circleDiameter(index, panel.values.length)
        readonly property string picture: panel.sheet.picture

        objectName: "sheetCircle." + panel.group + "." + index
        // Bottoms aligned: the largest circle is 140 across.
        y: 140 - diameter
        spacing: 6

        Rectangle {
            objectName: "sheetCircleDisc"
            anchors.horizontalCenter: parent.horizontalCenter
            width: circle.diameter
            height: circle.diameter
            radius: circle.diameter / 2
            color: AppPalette.stone100
            border.width: circle.picked ? 3 : 1.5
            border.color: circle.picked ? AppColors.primary : AppPalette.kioskBeige
            clip: true
            Image {
                anchors.fill: parent
                anchors.margins: 3
                source: circle.picture
                fillMode: Image.PreserveAspectCrop
                visible: circle.picture !== "" && status === Image.Ready
            }
            Text {
                anchors.centerIn: parent
                visible: circle.picture === ""
                text: circle.value.label ? circle.value.label.charAt(0).toUpperCase() : ""
                font.pixelSize: 0.34 * circle.diameter
                font.weight: Font.Black
                color: AppPalette.nearBlack
            }
            Rectangle {
                objectName: "sheetCircleCheck"
                visible: circle.picked
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: circle.diameter * 0.08
                width: 28
                height: 28
                radius: 14
                color: AppColors.primary
                Text {
                    anchors.centerIn: parent
                    text: "✓"
                    font.pixelSize: 16
                    font.weight: Font.Black
                    color: AppTheme.labelOn(AppColors.primary)
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: circle.value.available !== false
                onClicked: panel.screen.toggle(panel.group, circle.index)
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: circle.value.label ? circle.value.label : ""
            font.pixelSize: 17
            font.weight: Font.Bold
            color: AppPalette.nearBlack
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.screen ? panel.screen.price(panel.sheet.basePrice + (circle.value.price || 0)) : ""
            font.pixelSize: 15
            color: AppPalette.stone800
        }
    }
}
