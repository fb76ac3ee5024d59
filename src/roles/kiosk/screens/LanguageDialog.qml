import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The attract screen's choice of language over a 35 % black veil: the six kiosk languages, each by its own name
// with its flag, the current one ticked in the brand's primary colour. A row tells `picked(code)` and closes.
Popup {
    id: dialog

    property string current: Strings.language

    signal picked(string code)

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(dialog, visible)
    Component.onDestruction: OpenDialogs.track(dialog, false)

    // In the kiosk frame's popup layer: lowered and scaled with the pages.
    KioskGlass.fitted: true
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 20
    width: parent ? Math.min(520, parent.width - 64) : 520
    x: parent ? Math.round((parent.width - width) / 2) : 0
    // Centred by its own measure, as the question is: a position read from the height the window cuts would move it
    // again.
    y: parent ? Math.round((parent.height - implicitHeight) / 2) : 0

    Overlay.modal: Rectangle {
        color: AppPalette.black35
    }

    background: Rectangle {
        objectName: "languageDialogCard"
        color: AppPalette.kioskCream
        border.color: AppPalette.kioskBeige
        radius: 24
    }

    contentItem: Column {
        spacing: 4

        Repeater {
            model: Strings.languages

            delegate: Button {
                id: row
                required property var modelData
                objectName: "language." + modelData.code
                width: parent.width
                height: 72
                focusPolicy: Qt.NoFocus
                onClicked: {
                    dialog.picked(modelData.code)
                    dialog.close()
                }

                contentItem: Row {
                    spacing: 18
                    LanguageFlag {
                        code: row.modelData.code
                        h: 30
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: row.modelData.name
                        font.pixelSize: 24
                        font.weight: Font.Black
                        color: AppPalette.nearBlack
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.availableWidth - 30 * 1.5 - 18 * 2 - 30
                    }
                    Text {
                        objectName: "languageChosen"
                        visible: row.modelData.code === dialog.current
                        text: "✓"
                        font.pixelSize: 26
                        font.weight: Font.Black
                        color: AppTheme.readable(AppColors.primary, AppPalette.kioskCream)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: 16
                    color: row.down ? AppPalette.kioskBeige : "transparent"
                }
            }
        }
    }
}
