import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A page of a part of the application that is not built yet: it names what it will be. `closed` is emitted when it
// leaves its stack. Shown on a stack it takes the keyboard focus, and the back key closes it as "Back" does.
Rectangle {
    id: page

    property string title: ""
    property string subtitle: ""
    property string purpose: ""
    property bool closable: true

    signal closed()

    readonly property bool canGoBack: closable && StackView.view !== null && StackView.index > 0

    objectName: "placeholderPage"
    color: AppTheme.darkBackground
    focus: true

    StackView.onRemoved: closed()

    function goBack() {
        if (canGoBack)
            StackView.view.pop()
    }
    Keys.onBackPressed: event => { event.accepted = canGoBack; goBack() }
    Keys.onEscapePressed: event => { event.accepted = canGoBack; goBack() }

    ScreenFocus {}

    AppButton {
        objectName: "placeholderBack"
        visible: page.canGoBack
        x: 16
        y: 16
        kind: "text"
        text: "Back"
        onClicked: page.goBack()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 12

        Text {
            objectName: "placeholderTitle"
            width: parent.width
            text: page.title
            color: AppTheme.darkText
            font.pixelSize: 28
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            visible: page.subtitle !== ""
            text: page.subtitle
            color: AppPalette.gray300
            font.pixelSize: 17
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "placeholderPurpose"
            width: parent.width
            text: page.purpose
            color: AppTheme.darkTextMuted
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
