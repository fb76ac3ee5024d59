import QtQuick
import Tavrin.Core

// The order's details where the till has no journey sheet to open: its reference, where it goes, its lines and
// each kitchen station's stage.
AppSheet {
    id: sheet

    property var details: ({})

    objectName: "orderDetailsStandIn"

    contentItem: Column {
        spacing: 8
        Text {
            objectName: "orderDetails.title"
            text: (sheet.details.title || "") + "  " + (sheet.details.status || "")
            color: AppTheme.darkText
            font.pixelSize: 20
            font.bold: true
        }
        Text {
            text: sheet.details.place || ""
            color: AppTheme.darkTextMuted
            font.pixelSize: 15
        }
        Repeater {
            model: sheet.details.lines || []
            delegate: Text {
                required property string modelData
                width: sheet.availableWidth
                text: modelData
                color: AppTheme.darkText
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
        }
        Repeater {
            model: sheet.details.stations || []
            delegate: Text {
                required property string modelData
                text: modelData
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                font.bold: true
            }
        }
        AppButton {
            objectName: "orderDetails.close"
            text: "Close"
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            onClicked: sheet.answer(true)
        }
    }
}
