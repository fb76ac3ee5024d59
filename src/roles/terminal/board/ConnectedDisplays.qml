import QtQuick
import Tavrin.Core

// The connected displays dialog: the kitchen and bar screens attached to this till's hub, or why there are none.
// It follows the feed while open, so screens that attach or leave show at once.
AppDialog {
    id: displays

    property QtObject st: null

    objectName: "connectedDisplays"
    title: st ? st.displaysTitle : ""
    text: st ? st.displaysNote : ""
    maxWidth: 420
    confirmText: "Close"

    Column {
        width: parent ? parent.width : 380
        spacing: 6
        Repeater {
            model: displays.st ? displays.st.displays : []
            delegate: Row {
                required property var modelData
                required property int index
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "▣"
                    color: AppTheme.readable(AppPalette.deepGreen, AppTheme.darkSurface)
                    font.pixelSize: 20
                }
                Column {
                    Text {
                        objectName: "display." + index + ".title"
                        text: modelData.title
                        color: AppTheme.dialogTitleColor
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Text {
                        objectName: "display." + index + ".subtitle"
                        text: modelData.subtitle
                        color: AppTheme.dialogTextColor
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
