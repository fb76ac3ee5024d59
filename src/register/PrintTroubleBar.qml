import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// What did not print, over the top of the register screen until it prints or is put away: the paper and why,
// "Print again" and "Dismiss". `troubles` is the register's PrintTroubles.
Rectangle {
    id: bar

    property QtObject troubles: null

    objectName: "register.printTrouble"
    visible: troubles !== null && troubles.text !== ""
    height: visible ? row.implicitHeight + 20 : 0
    radius: 10
    color: "#7F1D1D"
    border.color: "#B91C1C"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Text {
            text: "!"
            color: "#FFFFFF"
            font.pixelSize: 22
            font.weight: Font.Black
        }
        Text {
            objectName: "register.printTroubleText"
            Layout.fillWidth: true
            text: bar.troubles ? bar.troubles.text : ""
            color: "#FFFFFF"
            font.pixelSize: 16
            wrapMode: Text.WordWrap
        }
        AppButton {
            objectName: "register.printAgain"
            kind: "tonal"
            enabled: bar.troubles !== null && !bar.troubles.printing
            text: bar.troubles && bar.troubles.printing ? "Printing…" : "Print again"
            onClicked: bar.troubles.printAgain()
        }
        AppButton {
            objectName: "register.printDismiss"
            kind: "text"
            colour: "#FFFFFF"
            backdrop: bar.color
            enabled: bar.troubles !== null && !bar.troubles.printing
            text: "Dismiss"
            onClicked: bar.troubles.dismiss()
        }
    }
}
