import QtQuick
import Tavrin.Core

// A round key of a stepper: drawn 38 px, touched over 48 px.
Item {
    id: key

    property string glyph: "+"
    property bool danger: false

    signal tapped()

    width: 48
    height: 48

    Rectangle {
        anchors.centerIn: parent
        width: 38
        height: 38
        radius: 19
        color: key.danger ? AppPalette.red900 : AppTheme.darkControl
        border.color: AppTheme.darkLine
        Text {
            anchors.centerIn: parent
            text: key.glyph
            color: key.danger ? AppPalette.red200 : AppTheme.darkText
            font.pixelSize: 18 * AppTheme.textFactor
            font.weight: Font.Bold
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: key.tapped()
    }
}
