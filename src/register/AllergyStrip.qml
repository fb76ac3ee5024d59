import QtQuick
import Tavrin.Core

// The counter ticket's allergies in force, under the header: "ALLERGY: …" and a key that clears them all.
Rectangle {
    id: strip

    required property QtObject register

    objectName: "register.allergyStrip"
    height: visible ? 48 : 0
    color: AppPalette.darkRedFill

    Text {
        x: 12
        width: parent.width - 72
        anchors.verticalCenter: parent.verticalCenter
        text: "⚠ " + strip.register.ticket.allergyText
        color: AppPalette.red300
        font.pixelSize: 15 * AppTheme.textFactor
        font.weight: Font.Black
        elide: Text.ElideRight
    }
    Item {
        objectName: "register.clearAllergies"
        anchors.right: parent.right
        width: 48
        height: 48
        Text { anchors.centerIn: parent; text: "✕"; color: AppPalette.red300; font.pixelSize: 20 * AppTheme.textFactor; font.weight: Font.Bold }
        MouseArea { anchors.fill: parent; onClicked: strip.register.clearCounterAllergens() }
    }
}
