import QtQuick
import Tavrin.Core

// One of Today's figures: a label in capitals, a value and the colour of its edge.
Rectangle {
    id: root

    property string label: ""
    property string value: ""
    property color edge: AppTheme.darkLine
    property bool alert: false

    implicitHeight: 96
    radius: 12
    color: AppTheme.darkSurface
    border.width: 2
    border.color: edge

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 6
        Text {
            text: root.label.toUpperCase()
            color: AppTheme.darkTextMuted
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        Text {
            objectName: "statValue"
            text: root.value
            color: root.alert ? AppTheme.errorText : AppTheme.darkText
            font.pixelSize: 26
            font.weight: Font.ExtraBold
        }
    }
}
