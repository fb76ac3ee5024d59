import QtQuick
import Tavrin.Core
import Tavrin.Kiosk

// The selected item details' tab under an item's description, 16 pixels below what stands above it: the overview
// as grey prose, the ingredients in a beige box, or the nutrition table per portion (at most 420 wide, "of which"
// rows indented, the calculated note and the spec's note under it). Nothing, and no space, when `selected` is ""
// or not among the spec's tabs.
//
//   ProductTabs { spec: item.spec; selected: shownTab; browse: theBrowse }
Column {
    id: tabs

    property var spec: null
    property string selected: ""
    property KioskBrowse browse: null

    readonly property var keys: browse ? browse.tabKeys(spec) : []
    readonly property bool showing: selected !== "" && keys.indexOf(selected) >= 0
    readonly property var table: browse && selected === "nutrition" ? browse.nutrition(spec) : ({ rows: [] })

    objectName: "productTabs"
    visible: showing
    topPadding: showing ? 16 : 0
    height: showing ? implicitHeight : 0

    Text {
        objectName: "productTabOverview"
        visible: tabs.selected === "overview"
        width: tabs.width
        text: tabs.spec && tabs.spec.overview ? String(tabs.spec.overview).trim() : ""
        font.pixelSize: 15
        color: AppPalette.gray700
        wrapMode: Text.WordWrap
    }

    Rectangle {
        objectName: "productTabIngredients"
        visible: tabs.selected === "ingredients"
        width: tabs.width
        height: visible ? declaration.implicitHeight + 24 : 0
        radius: 12
        color: AppPalette.kioskCream
        border.color: AppPalette.kioskBeige
        Text {
            id: declaration
            x: 12
            y: 12
            width: parent.width - 24
            text: tabs.spec && tabs.spec.ingredientsText ? String(tabs.spec.ingredientsText).trim() : ""
            font.pixelSize: 14
            color: AppPalette.gray700
            wrapMode: Text.WordWrap
        }
    }

    Rectangle {
        objectName: "productTabNutrition"
        visible: tabs.selected === "nutrition" && tabs.table.rows.length > 0
        width: Math.min(420, tabs.width)
        height: visible ? nutrition.implicitHeight + 24 : 0
        radius: 12
        color: AppPalette.kioskCream
        border.color: AppPalette.kioskBeige
        Column {
            id: nutrition
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 4
            Text {
                text: Strings.language && Strings.t("per_portion")
                font.pixelSize: 12
                font.bold: true
                color: AppPalette.gray600
            }
            Repeater {
                model: tabs.table.rows
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: nutrition.width
                    Rectangle {
                        visible: index > 0
                        width: parent.width
                        height: 1
                        color: AppPalette.kioskBeige
                    }
                    Item {
                        width: parent.width
                        height: 26
                        Text {
                            objectName: "nutritionLabel"
                            x: modelData.sub ? 12 : 0
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            font.pixelSize: 13
                            font.weight: modelData.sub ? Font.Normal : Font.DemiBold
                            color: AppPalette.gray800
                        }
                        Text {
                            objectName: "nutritionValue"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.value
                            font.pixelSize: 13
                            font.bold: true
                            color: AppPalette.nearBlack
                        }
                    }
                }
            }
            Text {
                visible: tabs.table.calculated === true
                width: parent.width
                text: Strings.language && Strings.t("nutrition_calculated")
                font.pixelSize: 11
                color: AppPalette.gray600
                wrapMode: Text.WordWrap
            }
            Text {
                visible: (tabs.table.note || "") !== ""
                width: parent.width
                text: tabs.table.note || ""
                font.pixelSize: 11
                font.italic: true
                color: AppPalette.gray600
                wrapMode: Text.WordWrap
            }
        }
    }
}
