import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// A page the kiosk opens where its next screen is still to come: its title, and a way back to the attract screen.
Rectangle {
    id: page

    property string title: ""

    objectName: "kioskPlaceholderPage"
    color: AppTheme.background
    focus: true

    ScreenFocus {}

    Column {
        anchors.centerIn: parent
        spacing: 28
        width: Math.min(parent.width - 64, 600)

        KioskHeading {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            size: 30
            centred: true
            maxWidth: parent.width
        }
        KioskButton {
            objectName: "kioskPlaceholderBack"
            anchors.horizontalCenter: parent.horizontalCenter
            backdrop: AppTheme.background
            outlined: true
            text: Strings.language && Strings.t("start_again")
            onClicked: if (page.StackView.view) page.StackView.view.pop(null)
        }
    }
}
