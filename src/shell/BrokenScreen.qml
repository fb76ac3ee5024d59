import QtQuick
import Tavrin.Core

// Shown in place of a screen element that failed to build. The rest of the screen stays usable.
Rectangle {
    id: root

    // The error as text.
    property string error: ""

    objectName: "brokenScreen"
    color: AppPalette.gray100
    implicitWidth: 480
    implicitHeight: block.implicitHeight + 48

    Column {
        id: block
        anchors.centerIn: parent
        width: Math.max(0, Math.min(parent.width - 48, 640))
        spacing: 12
        LayoutMirroring.enabled: false

        Text {
            objectName: "brokenTitle"
            width: parent.width
            text: "This screen could not be drawn."
            font.pixelSize: 24
            font.bold: true
            color: AppPalette.gray900
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "brokenHint"
            width: parent.width
            text: "The till is still working. Press Home, then come back in."
            font.pixelSize: 16
            color: AppPalette.gray700
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "brokenError"
            width: parent.width
            text: root.error
            font.pixelSize: 12
            color: AppTheme.readable(AppPalette.gray500, root.color)
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
