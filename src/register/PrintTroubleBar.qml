import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// What did not print, laid over the register's header where it has nothing to tap (the title's room), until it
// prints or is put away; it moves nothing of the screen. The paper and why, with "Dismiss" and "Print again" beside
// them where the room holds them; in a narrower room the banner is one key that opens the two in a dialog.
// `troubles` is the register's PrintTroubles; the screen places it (x, y, width, height).
Rectangle {
    id: bar

    property QtObject troubles: null
    readonly property bool shown: troubles !== null && troubles.text !== ""
    readonly property bool compact: width < 560
    // Laid over the page: the look check holds it to covering nothing staff tap.
    property bool laidOver: true

    objectName: "register.printTrouble"
    visible: shown && width >= 48
    radius: 10
    color: AppPalette.red900
    border.color: AppPalette.red700

    // In a narrow room the whole banner is its key: a tap opens "Print again" and "Dismiss" in a dialog.
    AbstractButton {
        objectName: "register.printTroubleKey"
        anchors.fill: parent
        visible: bar.compact
        Accessible.name: "Not printed"
        onClicked: details.open()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: bar.compact ? 10 : 4
        spacing: 8

        Text {
            text: "!"
            color: AppPalette.white
            font.pixelSize: 22 * AppTheme.textFactor
            font.weight: Font.Black
        }
        Text {
            objectName: "register.printTroubleText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            text: bar.troubles ? bar.troubles.text : ""
            color: AppPalette.white
            font.pixelSize: 15 * AppTheme.textFactor
            wrapMode: Text.WordWrap
            fontSizeMode: Text.Fit
            minimumPixelSize: 10
            elide: Text.ElideRight
        }
        Text {
            visible: bar.compact
            text: "›"
            color: AppPalette.white
            font.pixelSize: 24 * AppTheme.textFactor
            font.weight: Font.Black
        }
        AppButton {
            objectName: "register.printDismiss"
            visible: !bar.compact
            kind: "text"
            colour: AppPalette.white
            backdrop: bar.color
            enabled: bar.troubles !== null && !bar.troubles.printing
            text: "Dismiss"
            onClicked: bar.troubles.dismiss()
        }
        AppButton {
            objectName: "register.printAgain"
            visible: !bar.compact
            kind: "tonal"
            enabled: bar.troubles !== null && !bar.troubles.printing
            text: bar.troubles && bar.troubles.printing ? "Printing…" : "Print again"
            onClicked: bar.troubles.printAgain()
        }
    }

    AppDialog {
        id: details
        objectName: "register.printTroubleDialog"
        parent: Overlay.overlay
        title: "Not printed"
        text: bar.troubles ? bar.troubles.text : ""
        cancelText: "Dismiss"
        confirmText: bar.troubles && bar.troubles.printing ? "Printing…" : "Print again"
        onAnswered: value => {
            if (!bar.troubles)
                return
            if (value === true)
                bar.troubles.printAgain()
            else if (value === false)
                bar.troubles.dismiss()
        }
    }
    // Nothing left to tell: the dialog goes with it.
    onShownChanged: if (!shown && details.opened) details.close()
}
