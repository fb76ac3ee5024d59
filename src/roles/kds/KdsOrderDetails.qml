import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A card's "Details": the order as the pass sees it (its title, this station's status, its age and time, its
// lines), in a dialog over the dimmed screen, closed with "Close".
AppDialog {
    id: dialog

    property var card: ({})

    objectName: "kdsOrderDetails"
    maxWidth: 560
    confirmText: "Close"
    title: card.title || ""
    text: [card.statusLabel || "", card.age || "", card.created || "", card.serviceText || ""]
          .filter(t => t !== "").join("  ·  ")

    function show(c) {
        dialog.card = c || {}
        open()
    }

    Column {
        width: parent ? parent.width : 480
        spacing: 4
        Repeater {
            model: dialog.card.lines || []
            Text {
                required property var modelData
                width: parent ? parent.width : 480
                text: modelData.qty + " " + modelData.name + (modelData.options ? "  —  " + modelData.options : "")
                color: AppTheme.darkText
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
        }
        Text {
            visible: (dialog.card.note || "") !== ""
            width: parent ? parent.width : 480
            text: "✎ " + (dialog.card.note || "")
            color: AppTheme.darkText
            font.pixelSize: 16
            wrapMode: Text.WordWrap
        }
    }
}
