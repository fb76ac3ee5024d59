import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The page of a role app that is not built yet: it names what the device will be, and opens the set-up page on
// top of itself (to pair the device again or unpair it), as the role apps do.
Rectangle {
    id: page

    required property QtObject app

    objectName: "placeholderRoleApp"
    color: AppTheme.darkBackground

    StackView {
        id: stack
        objectName: "roleAppStack"
        anchors.fill: parent
        initialItem: home
    }

    Component {
        id: setup
        SetupScreen {}
    }

    Item {
        id: home

        AppButton {
            objectName: "roleAppSetup"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            kind: "tonal"
            text: "Device setup"
            onClicked: stack.push(setup)
        }

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 640)
            spacing: 14

            Text {
                objectName: "roleAppTitle"
                width: parent.width
                text: page.app ? page.app.title : ""
                color: AppTheme.darkText
                font.pixelSize: 34
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "roleAppPurpose"
                width: parent.width
                text: page.app ? page.app.purpose : ""
                color: AppPalette.gray300
                font.pixelSize: 18
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "roleAppNote"
                width: parent.width
                text: page.app ? "This device is paired as \"" + page.app.role
                                 + "\". Its screens come in a later build of the app." : ""
                color: AppTheme.darkTextMuted
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "roleAppKey"
                width: parent.width
                text: page.app ? page.app.key : ""
                color: AppTheme.readable(AppPalette.gray500, page.color)
                font.pixelSize: 12
                font.family: "DejaVu Sans Mono"
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
