import QtQuick
import Tavrin.Core

// Twelve keys in rows of three: "1" to "9", then clear, "0" and backspace.
Item {
    id: pad

    property real keyHeight: 64
    property color keyColor: AppPalette.darkControl
    readonly property real spacing: 10

    signal digit(string d)
    signal backspace()
    signal clear()

    objectName: "pairingKeypad"
    implicitWidth: 300
    implicitHeight: grid.implicitHeight

    Grid {
        id: grid
        width: pad.width
        columns: 3
        rowSpacing: pad.spacing
        columnSpacing: pad.spacing

        Repeater {
            model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "clear", "0", "backspace"]
            delegate: Rectangle {
                id: key
                required property string modelData
                objectName: "key." + modelData
                width: Math.max(0, (pad.width - 2 * pad.spacing) / 3)
                height: pad.keyHeight
                radius: 12
                color: tap.pressed ? Qt.lighter(pad.keyColor, 1.4) : pad.keyColor
                border.width: 1
                border.color: AppPalette.darkLine

                Accessible.role: Accessible.Button
                Accessible.name: modelData === "clear" ? "Clear" : modelData === "backspace" ? "Backspace" : modelData

                Text {
                    anchors.centerIn: parent
                    text: key.modelData === "clear" ? "✕" : key.modelData === "backspace" ? "⌫" : key.modelData
                    color: AppPalette.gray100
                    font.pixelSize: key.modelData.length === 1 ? 28 : 24
                    font.bold: key.modelData.length === 1
                }

                MouseArea {
                    id: tap
                    anchors.fill: parent
                    onClicked: {
                        if (key.modelData === "clear")
                            pad.clear()
                        else if (key.modelData === "backspace")
                            pad.backspace()
                        else
                            pad.digit(key.modelData)
                    }
                }
            }
        }
    }
}
