import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The allergen sheet: a modal bottom sheet on cream, with the heading "Anything you avoid?", the allergen notice
// and the 14 allergen chips centred over as many lines as they need, in the kiosk's language. A tap on a chip
// changes `kiosk.avoidAllergens` at once (`kiosk.toggleAllergen(name)` with the English name); "Done", a tap
// beside the sheet, Escape or a swipe down close it and keep every choice. It answers nothing.
Popup {
    id: sheet

    property QtObject kiosk: null

    readonly property var avoid: kiosk && kiosk.avoidAllergens ? kiosk.avoidAllergens : []
    readonly property string language: Strings.language

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(sheet, visible)
    Component.onDestruction: OpenDialogs.track(sheet, false)

    // In the kiosk frame's popup layer: lowered and scaled with the pages.
    KioskGlass.fitted: true
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 28
    topPadding: 36
    width: parent ? parent.width : 820
    height: parent ? Math.min(implicitHeight, parent.height * 0.9) : implicitHeight
    x: 0
    y: parent ? parent.height - height : 0

    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }

    background: Rectangle {
        objectName: "allergenSheetCard"
        color: AppPalette.kioskCream
        radius: 28
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    // The rows of chips, each as wide as its chips, for the width given.
    function rowsFor(width) {
        const out = []
        let row = []
        let used = 0
        const names = KioskScreens.allergens
        for (let i = 0; i < names.length; ++i) {
            const w = chipWidth(names[i])
            const need = row.length === 0 ? w : used + 8 + w
            if (row.length > 0 && need > width) {
                out.push(row)
                row = []
                used = 0
            }
            used = row.length === 0 ? w : used + 8 + w
            row.push(names[i])
        }
        if (row.length > 0)
            out.push(row)
        return out
    }
    function chipWidth(name) {
        return Math.min(body.width, Math.max(48, Math.ceil(chipMetrics.advanceWidth(
            KioskScreens.allergenLabel(name, sheet.language))) + 2 * 20 + 4))
    }

    FontMetrics {
        id: chipMetrics
        font.pixelSize: 18
        font.weight: Font.ExtraBold
    }

    // A swipe down closes the sheet.
    DragHandler {
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        onActiveChanged: if (!active && centroid.position.y - centroid.pressPosition.y > 80) sheet.close()
    }

    contentItem: Column {
        id: body
        spacing: 18

        KioskHeading {
            objectName: "allergenSheetHeading"
            anchors.horizontalCenter: parent.horizontalCenter
            text: sheet.language && Strings.t("anything_you_avoid")
            size: 26
            centred: true
            maxWidth: body.width
        }

        Text {
            objectName: "allergenSheetNotice"
            width: body.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: KioskScreens.allergenNotice(sheet.language)
            font.pixelSize: 15
            color: AppTheme.readable(AppPalette.red700, AppPalette.kioskCream)
        }

        Column {
            spacing: 8
            width: body.width

            Repeater {
                model: body.width > 0 ? sheet.rowsFor(body.width) : []

                delegate: Row {
                    id: chipRow
                    required property var modelData
                    spacing: 8
                    anchors.horizontalCenter: parent.horizontalCenter

                    Repeater {
                        model: chipRow.modelData

                        delegate: Button {
                            id: chip
                            required property string modelData
                            readonly property bool selected: sheet.avoid.indexOf(modelData) >= 0
                            readonly property color fill: selected ? AppColors.accent : AppPalette.white
                            objectName: "allergenChip." + modelData
                            width: sheet.chipWidth(modelData)
                            height: 52
                            focusPolicy: Qt.NoFocus
                            font.pixelSize: 18
                            font.weight: selected ? Font.ExtraBold : Font.DemiBold
                            onClicked: if (sheet.kiosk) sheet.kiosk.toggleAllergen(modelData)

                            contentItem: Text {
                                text: KioskScreens.allergenLabel(chip.modelData, sheet.language)
                                font: chip.font
                                color: chip.selected ? AppTheme.labelOn(chip.fill) : AppPalette.nearBlack
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }
                            background: Rectangle {
                                radius: 26
                                color: chip.down ? Qt.darker(chip.fill, 1.06) : chip.fill
                                border.width: 1.5
                                border.color: chip.selected ? AppColors.accent : AppPalette.kioskBeige
                            }
                        }
                    }
                }
            }
        }

        KioskButton {
            objectName: "allergenSheetDone"
            width: body.width
            minHeight: 56
            upper: false
            colour: AppColors.accent
            text: sheet.language && Strings.t("done")
            onClicked: sheet.close()
        }
    }
}
