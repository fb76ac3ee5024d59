import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The counter ticket's allergy control in a header: a key while none are chosen, else a pale red chip with the
// names; either opens the allergy sheet for this order.
Item {
    id: root

    required property QtObject register
    readonly property bool chosen: register.ticket.counterAllergens.length > 0

    objectName: "register.allergyKey"
    width: chosen ? Math.min(260, chip.implicitWidth + 24) : 48
    height: 48

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        radius: 18
        visible: root.chosen
        color: AppPalette.darkRedFill
        Text {
            id: chip
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 236)
            text: "⚠ " + root.register.ticket.counterAllergens.join(", ")
            color: AppPalette.red300
            font.pixelSize: 14 * AppTheme.textFactor
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
    }
    Text {
        visible: !root.chosen
        anchors.centerIn: parent
        text: "⚠"
        color: AppTheme.darkTextMuted
        font.pixelSize: 24 * AppTheme.textFactor
    }
    MouseArea {
        anchors.fill: parent
        ToolTip.text: "Allergies for this order"
        onClicked: root.register.pickCounterAllergens()
    }
}
