import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The kiosk's large button: filled in `colour` (default the brand's primary colour) with a label that keeps 4.5:1
// on it, or `outlined` on `backdrop` with the label and line in `colour` moved within their hue until readable.
// Labels are shown in upper case when `upper` is set (default), heavy, `textSize` (18) high.
Button {
    id: control

    property bool outlined: false
    property color colour: AppColors.primary
    property color backdrop: AppPalette.kioskCream
    property real textSize: 18
    property bool upper: true
    property real minWidth: 160
    property real minHeight: 62

    readonly property color fill: outlined ? (down ? Qt.darker(backdrop, 1.06) : backdrop)
                                           : (down ? Qt.darker(colour, 1.2) : colour)
    readonly property color labelColour: outlined ? AppTheme.readable(colour, fill) : AppTheme.labelOn(fill)

    implicitWidth: Math.max(minWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(minHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 14
    leftPadding: 24
    rightPadding: 24
    focusPolicy: Qt.NoFocus
    font.pixelSize: textSize
    font.weight: Font.Black

    contentItem: Text {
        objectName: control.objectName !== "" ? control.objectName + ".label" : ""
        text: control.upper ? control.text.toUpperCase() : control.text
        font: control.font
        color: control.labelColour
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 16
        color: control.fill
        border.width: control.outlined ? 2 : 0
        border.color: control.labelColour
    }
}
