import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The item details' tab buttons beside an item's name: one per tab the item's spec has ("overview", "ingredients",
// "nutrition", in that order), wrapping over lines. The selected one is dark gold with white text, the others
// outlined in grey. A tap tells `select(key)` with the button's key, or with "" for the selected one, so that a
// second tap closes the panel. Nothing shows when the spec has no tabs. The owner keeps `selected` and gives the
// same to `ProductTabs`.
//
//   ProductTabButtons { spec: item.spec; selected: shownTab; browse: theBrowse; onSelect: key => shownTab = key }
Flow {
    id: buttons

    property var spec: null
    property string selected: ""
    property KioskBrowse browse: null

    signal select(string key)

    readonly property var keys: browse ? browse.tabKeys(spec) : []

    objectName: "productTabButtons"
    visible: keys.length > 0
    spacing: 8

    function labelOf(key) {
        return Strings.language && Strings.t("tab_" + key)
    }

    Repeater {
        model: buttons.keys
        delegate: Button {
            id: tabButton
            required property string modelData
            readonly property bool chosen: modelData === buttons.selected
            objectName: "productTab." + modelData
            focusPolicy: Qt.NoFocus
            height: 48
            leftPadding: 16
            rightPadding: 16
            font.pixelSize: 13
            font.bold: true
            onClicked: buttons.select(chosen ? "" : modelData)
            contentItem: Text {
                text: buttons.labelOf(tabButton.modelData)
                font: tabButton.font
                color: tabButton.chosen ? AppPalette.white : AppPalette.gray700
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
            }
            background: Rectangle {
                radius: 24
                color: tabButton.chosen ? AppPalette.kioskDarkGold : AppPalette.white
                border.color: tabButton.chosen ? AppPalette.kioskDarkGold : AppPalette.gray300
                border.width: 1.5
            }
        }
    }
}
