import QtQuick
import Tavrin.Core

// One totals line of the sheet: its words in the PLACE column and its money under SALES, SERVICE and TOTAL.
Rectangle {
    id: root

    property string place: ""
    property string sales: ""
    property string service: ""
    property string total: ""
    property bool red: false
    property bool shaded: false

    width: parent ? parent.width : 800
    height: visible ? 36 : 0
    color: shaded ? AppPalette.paperShade : AppPalette.white

    Row {
        x: 12 + 58 + 54
        height: parent.height
        Text {
            width: 86 + 300 + 84 + 74
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: root.place
            font.pixelSize: 13
            font.bold: true
            color: AppTheme.readable(AppPalette.nearBlack, root.color)
        }
        Repeater {
            model: [[root.sales, 84], [root.service, 84], [root.total, 90]]
            delegate: Text {
                required property var modelData
                required property int index
                width: modelData[1]
                height: root.height
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignRight
                rightPadding: 6
                text: modelData[0]
                font.pixelSize: 13
                font.bold: true
                font.family: "DejaVu Sans Mono"
                color: AppTheme.readable(root.red && index === 2 ? AppPalette.hubBrown : AppPalette.nearBlack, root.color)
            }
        }
    }
}
