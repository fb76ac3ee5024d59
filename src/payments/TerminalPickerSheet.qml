import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The card-machine picker: the branch's machines, the one used last first, then those ready, those in use and
// those off the network (which cannot be picked). With an amount it also offers a card taken on a machine by hand.
AppSheet {
    id: sheet
    objectName: "terminalPicker"

    required property QtObject picker

    maxHeightShare: 0.86
    onAnswered: value => { if (value === undefined && sheet.picker && !sheet.picker.answeredYet) sheet.picker.close() }

    contentItem: ColumnLayout {
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Column {
                Layout.fillWidth: true
                Text { text: sheet.picker ? sheet.picker.title : ""; color: AppTheme.darkText; font.pixelSize: 20; font.weight: Font.ExtraBold }
                Text { text: sheet.picker ? sheet.picker.subtitle : ""; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            }
            AppButton {
                objectName: "pickerRefresh"
                kind: "text"
                backdrop: AppTheme.darkSurface
                enabled: sheet.picker !== null && !sheet.picker.loading
                text: "↻"
                ToolTip.text: "Load the list again"
                onClicked: sheet.picker.reload()
            }
            AppButton {
                objectName: "pickerClose"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "✕"
                ToolTip.text: "Close"
                onClicked: { sheet.picker.close(); sheet.answer(true) }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine }
        BusyIndicator {
            visible: sheet.picker !== null && sheet.picker.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            visible: sheet.picker !== null && !sheet.picker.loading && (sheet.picker.message !== "" || sheet.picker.empty)
            Layout.fillWidth: true
            text: sheet.picker === null ? "" : (sheet.picker.message !== "" ? sheet.picker.message
                  : "No card machines are saved for this branch. Add them in the panel under Payments.")
            color: AppTheme.darkText
            font.pixelSize: 15
            wrapMode: Text.WordWrap
        }
        AppButton {
            objectName: "pickerRetry"
            visible: sheet.picker !== null && sheet.picker.canRetry
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            text: "Try again"
            onClicked: sheet.picker.reload()
        }
        AppButton {
            objectName: "pickerByHand"
            visible: sheet.picker !== null && sheet.picker.byHandOffered
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            text: "Take it on a machine by hand"
            onClicked: { sheet.picker.takeByHand(); sheet.answer(true) }
        }
        ListView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 420)
            visible: sheet.picker !== null && !sheet.picker.loading && sheet.picker.message === ""
            clip: true
            spacing: 8
            model: sheet.picker ? sheet.picker.machines : []
            delegate: Rectangle {
                required property var modelData
                width: ListView.view.width
                height: 72
                radius: 12
                color: modelData.current ? AppPalette.darkFieldChosen : AppTheme.darkField
                border.width: modelData.current ? 2 : 1
                border.color: modelData.current ? AppColors.primary : AppTheme.darkLine
                TapHandler {
                    enabled: modelData.pickable
                    onTapped: { sheet.picker.pick(modelData.tpi); sheet.answer(true) }
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Text {
                        text: "▭"
                        color: modelData.chipColour !== "" ? "white" : AppTheme.darkText
                        font.pixelSize: 24
                        opacity: modelData.pickable ? 1 : 0.5
                    }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            text: modelData.title
                            color: modelData.pickable ? AppTheme.darkText : AppTheme.darkTextMuted
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            maximumLineCount: 2
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                        }
                        Text {
                            visible: modelData.subtitle !== ""
                            text: modelData.subtitle
                            color: AppTheme.darkTextMuted
                            font.family: "monospace"
                            font.pixelSize: 13
                        }
                    }
                    Rectangle {
                        visible: modelData.chip !== ""
                        width: chipText.implicitWidth + 20
                        height: 28
                        radius: 14
                        color: modelData.chipColour
                        Text { id: chipText; anchors.centerIn: parent; text: modelData.chip; color: "white"; font.pixelSize: 13; font.weight: Font.Bold }
                    }
                }
            }
        }
    }
}
