import QtQuick
import Tavrin.Core

// Shown for a role this build of the app does not know. Nothing to touch; the gate replaces it as soon as the
// session reports a known role or the device is unpaired.
Rectangle {
    id: page

    required property string role

    objectName: "unknownRolePage"
    color: AppTheme.darkBackground

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        spacing: 10

        Text {
            objectName: "unknownRoleText"
            width: parent.width
            text: "Unknown device role \"" + page.role + "\"."
            color: AppTheme.darkText
            font.pixelSize: 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "unknownRoleHint"
            width: parent.width
            text: "Update the app or re-register the device."
            color: AppTheme.darkTextMuted
            font.pixelSize: 17
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
