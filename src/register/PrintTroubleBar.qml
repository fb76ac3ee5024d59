import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// What did not print, above the register screen until it prints or is put away: the paper and why, and
// "Print again" and "Dismiss" beside it (under it on a narrow screen). `troubles` is the register's PrintTroubles.
Rectangle {
    id: bar

    property QtObject troubles: null

    objectName: "register.printTrouble"
    visible: troubles !== null && troubles.text !== ""
    height: visible ? body.implicitHeight + 20 : 0
    radius: 10
    color: "#7F1D1D"
    border.color: "#B91C1C"

    GridLayout {
        id: body
        x: 12
        y: 10
        width: parent.width - 24
        columns: bar.width >= 720 ? 2 : 1
        rowSpacing: 6
        columnSpacing: 12

        RowLayout {
            Layout.fillWidth: true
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
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            AppButton {
                objectName: "register.printDismiss"
                kind: "text"
                colour: "#FFFFFF"
                backdrop: bar.color
                enabled: bar.troubles !== null && !bar.troubles.printing
                text: "Dismiss"
                onClicked: bar.troubles.dismiss()
            }
            AppButton {
                objectName: "register.printAgain"
                kind: "tonal"
                enabled: bar.troubles !== null && !bar.troubles.printing
                text: bar.troubles && bar.troubles.printing ? "Printing…" : "Print again"
                onClicked: bar.troubles.printAgain()
            }
        }
    }
}
