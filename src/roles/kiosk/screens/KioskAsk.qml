import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The kiosk's yes/no question, a modal dialog on a cream card: the question as a heading, a sentence or two under
// it, and two buttons at its end, the outlined "no" first and the filled "yes" in the brand's primary colour, their
// labels in upper case. It closes nothing by itself: `onYes` and `onNo` decide (call `close()` there).
//
//   KioskAsk {
//       id: still
//       title: Strings.t("continue_q"); message: Strings.t("order_still_here")
//       yesLabel: Strings.t("yes"); noLabel: Strings.t("no")
//       onYes: { close(); … }
//       onNo: { close(); … }
//   }
//   still.open()
Popup {
    id: ask

    property string title: ""
    property string message: ""
    property string yesLabel: ""
    property string noLabel: ""

    signal yes()
    signal no()

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(ask, visible)
    Component.onDestruction: OpenDialogs.track(ask, false)

    // In the kiosk frame's popup layer: lowered and scaled with the pages.
    KioskGlass.fitted: true
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 32
    width: parent ? Math.min(640, parent.width - 64) : 640
    x: parent ? Math.round((parent.width - width) / 2) : 0
    // Centred by its own measure: the popup's height is cut to the window when the window is too short for it,
    // and a position read from that height would move it again.
    y: parent ? Math.round((parent.height - implicitHeight) / 2) : 0

    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }

    background: Rectangle {
        objectName: "kioskAskCard"
        color: AppPalette.kioskCream
        border.color: AppPalette.kioskBeige
        border.width: 1
        radius: 24
    }

    contentItem: Column {
        spacing: 18

        KioskHeading {
            objectName: "kioskAskTitle"
            text: ask.title
            size: 26
            colour: AppPalette.nearBlack
            maxWidth: parent.width
        }

        Text {
            objectName: "kioskAskMessage"
            width: parent.width
            text: ask.message
            font.pixelSize: 18
            color: AppPalette.gray600
            wrapMode: Text.WordWrap
        }

        Item {
            width: parent.width
            height: 8
        }

        Row {
            spacing: 14
            anchors.right: parent.right

            KioskButton {
                objectName: "kioskAskNo"
                outlined: true
                minWidth: 160
                text: ask.noLabel
                onClicked: ask.no()
            }
            KioskButton {
                objectName: "kioskAskYes"
                minWidth: 190
                text: ask.yesLabel
                onClicked: ask.yes()
            }
        }
    }
}
