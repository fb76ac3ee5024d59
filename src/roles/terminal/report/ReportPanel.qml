import QtQuick
import Tavrin.Core

// A panel of the Report tab: a white card with rounded corners and a light border, headed by its title in small
// bold muted capitals, its content one under the other.
Rectangle {
    id: panel

    property string title: ""
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: AppPalette.white
    border.color: AppPalette.cardBorder

    Column {
        id: column
        x: 16
        y: 14
        width: panel.width - 32
        spacing: 8

        Text {
            objectName: "reportPanel.title"
            visible: panel.title !== ""
            width: parent.width
            text: panel.title
            font.pixelSize: 13
            font.bold: true
            font.letterSpacing: 0.8
            color: AppPalette.gray500
            elide: Text.ElideRight
        }
        Column {
            id: body
            width: parent.width
            spacing: 2
        }
    }
}
