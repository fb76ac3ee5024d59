import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The allergen filter's button on the attract screen and the order screen's top bar. It shows what is avoided:
// "Allergies?" in dark red with nothing chosen, else the chosen English names in capitals, in the order chosen,
// white on the kiosk's accent colour. A tap opens the allergen sheet over the window.
//
//   AllergenButton { avoid: kiosk.avoidAllergens; kiosk: kiosk }
//
// `avoid` is the list of avoided English names; `kiosk` is the state the sheet reads and changes
// (`avoidAllergens`, `toggleAllergen(name)`); `backdrop` is what the button stands on.
Button {
    id: control

    property var avoid: []
    property QtObject kiosk: null
    property color backdrop: AppPalette.white

    readonly property string chosenLabel: KioskScreens.allergenButtonLabel(avoid || [])
    readonly property bool chosen: chosenLabel !== ""
    readonly property color fill: chosen ? AppColors.accent : backdrop
    readonly property color labelColour: chosen ? AppTheme.labelOn(fill) : AppTheme.readable(AppPalette.red700, fill)

    function pick() {
        sheetLoader.active = true
        sheetLoader.item.open()
    }

    implicitHeight: 52
    implicitWidth: Math.min(420, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: 16
    rightPadding: 16
    focusPolicy: Qt.NoFocus
    font.pixelSize: 18
    font.bold: true
    onClicked: pick()

    contentItem: Row {
        spacing: 8
        Text {
            text: "⚕"
            font.pixelSize: 22
            color: control.labelColour
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "allergenButtonLabel"
            text: control.chosen ? control.chosenLabel : (Strings.language && Strings.t("allergies"))
            font: control.font
            color: control.labelColour
            elide: Text.ElideRight
            width: Math.min(implicitWidth, 420 - 2 * 16 - 30)
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        radius: 26
        color: control.down ? Qt.darker(control.fill, 1.08) : control.fill
        opacity: control.chosen || control.down ? 1 : 0
    }

    Loader {
        id: sheetLoader
        active: false
        sourceComponent: AllergenSheet {
            kiosk: control.kiosk
        }
    }
}
