import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The sale summary after every payment: what was taken, the change (which the guest may leave as a tip), what is
// left, and the way on. An approved card that paid the bill closes by itself, counting down from 10.
AppDialog {
    id: dialog
    objectName: "saleSummary"

    required property QtObject summary

    dismissable: false
    maxWidth: 520

    RowLayout {
        width: parent.width
        Text {
            objectName: "summaryTitle"
            text: dialog.summary ? dialog.summary.title : ""
            color: AppTheme.darkText
            font.pixelSize: 20
            font.weight: Font.Black
            elide: Text.ElideRight
            Layout.maximumWidth: dialog.width * 0.7
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            text: dialog.summary ? dialog.summary.closingText : ""
            color: AppTheme.darkTextMuted
            font.pixelSize: 15
        }
        AppButton {
            objectName: "summaryCloseMark"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "✕"
            ToolTip.text: "Close"
            onClicked: dialog.summary.back()
        }
    }
    Rectangle {
        width: parent.width
        height: statusColumn.implicitHeight + 24
        radius: 12
        color: dialog.summary && dialog.summary.paidInFull ? AppPalette.green900 : AppPalette.amber900
        RowLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12
            Text { text: dialog.summary && dialog.summary.paidInFull ? "✓" : "◷"; color: "white"; font.pixelSize: 26 }
            Column {
                id: statusColumn
                Layout.fillWidth: true
                Text { objectName: "summaryHeadline"; text: dialog.summary ? dialog.summary.headline : ""; color: "white"; font.pixelSize: 18; font.weight: Font.Bold }
                Text { width: parent.width; text: dialog.summary ? dialog.summary.line : ""; color: AppPalette.slate100; font.pixelSize: 15; wrapMode: Text.WordWrap }
            }
        }
    }
    Repeater {
        model: dialog.summary ? dialog.summary.rows : []
        delegate: RowLayout {
            required property var modelData
            width: parent ? parent.width : 0
            Text { Layout.fillWidth: true; text: modelData.label; color: AppTheme.darkTextMuted; font.pixelSize: 15 }
            Text { text: modelData.value; color: AppTheme.darkText; font.pixelSize: 16; font.weight: Font.Bold }
        }
    }
    Rectangle { visible: dialog.summary && dialog.summary.changeShown; width: parent.width; height: 1; color: AppTheme.darkLine }
    RowLayout {
        visible: dialog.summary && dialog.summary.changeShown
        width: parent.width
        Text { Layout.fillWidth: true; text: "Change"; color: AppTheme.darkText; font.pixelSize: 19; font.weight: Font.Bold }
        Text { text: dialog.summary ? dialog.summary.changeText : ""; color: AppPalette.green400; font.pixelSize: 24; font.weight: Font.Black }
    }
    AppButton {
        objectName: "keepChange"
        visible: dialog.summary && dialog.summary.changeShown
        anchors.right: parent.right
        kind: "text"
        backdrop: AppTheme.darkSurface
        text: dialog.summary ? dialog.summary.keepTipText : ""
        onClicked: dialog.summary.keepChangeAsTip()
    }
    Rectangle { visible: dialog.summary && !dialog.summary.paidInFull; width: parent.width; height: 1; color: AppTheme.darkLine }
    RowLayout {
        visible: dialog.summary && !dialog.summary.paidInFull
        width: parent.width
        Text { Layout.fillWidth: true; text: "Still to pay"; color: AppTheme.darkText; font.pixelSize: 19; font.weight: Font.Bold }
        Text { text: dialog.summary ? dialog.summary.leftText : ""; color: AppPalette.green400; font.pixelSize: 24; font.weight: Font.Black }
    }
    DialogButtons {
        AppButton {
            objectName: "summaryMain"
            text: dialog.summary ? dialog.summary.mainText : ""
            onClicked: dialog.summary.confirm()
        }
        AppButton {
            objectName: "summaryClose"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Close"
            onClicked: dialog.summary.closeSummary()
        }
        AppButton {
            objectName: "summaryBack"
            visible: dialog.summary !== null && dialog.summary.backOffered
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Back"
            onClicked: dialog.summary.back()
        }
        AppButton {
            objectName: "summaryEmail"
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            text: "✉ Email"
            onClicked: dialog.summary.email()
        }
        AppButton {
            objectName: "summaryBill"
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            enabled: dialog.summary !== null && !dialog.summary.printing
            text: dialog.summary && dialog.summary.printing ? "Printing…" : "Table bill"
            onClicked: dialog.summary.printTableBill()
        }
        AppButton {
            objectName: "summaryReceipt"
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            enabled: dialog.summary !== null && !dialog.summary.printing
            text: dialog.summary && dialog.summary.printing ? "Printing…" : "Receipt"
            onClicked: dialog.summary.printReceipt()
        }
    }
}
