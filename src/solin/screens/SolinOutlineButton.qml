import QtQuick
import Tavrin.Core
import Tavrin.Solin

// An outlined button of a set-up page, 48 high, an optional `glyph` before its label; disabled it shows the
// idle border and a hint-coloured label.
AppButton {
    id: button
    property string glyph: ""
    property color backdropColour: SolinColors.page
    kind: "text"
    height: 52
    width: parent ? parent.width : implicitWidth
    colour: SolinColors.text
    backdrop: backdropColour
    text: ""
    property string label: ""
    contentItem: Text {
        objectName: button.objectName !== "" ? button.objectName + ".label" : ""
        text: (button.glyph !== "" ? button.glyph + "  " : "") + button.label
        font: button.font
        color: button.enabled ? SolinColors.text : AppTheme.readable(SolinColors.hint, button.backdropColour)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 12
        color: button.down ? SolinColors.field : "transparent"
        border.width: 1
        border.color: button.enabled ? SolinColors.outline : SolinColors.idleBorder
    }
}
