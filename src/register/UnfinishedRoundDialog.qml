import QtQuick
import Tavrin.Core

// "Unfinished round": lines rung before the application closed and never sent. "Put it back" answers true,
// "Discard" false; closing it any other way keeps the lines (the register puts them back).
AppDialog {
    id: dialog

    property string sentence: ""
    property var lines: []
    property string more: ""
    property string total: ""

    objectName: "register.unfinishedRound"
    title: "Unfinished round"
    cancelText: "Discard"
    confirmText: "Put it back"

    Text { width: parent ? parent.width : 400; text: dialog.sentence; color: AppTheme.darkTextMuted; font.pixelSize: 15 * AppTheme.textFactor; wrapMode: Text.WordWrap }
    Repeater {
        model: dialog.lines
        delegate: Text {
            required property string modelData
            text: modelData
            color: AppTheme.darkText
            font.pixelSize: 15 * AppTheme.textFactor
            font.weight: Font.Bold
        }
    }
    Text { visible: dialog.more !== ""; text: dialog.more; color: AppTheme.darkTextMuted; font.pixelSize: 14 * AppTheme.textFactor }
    Text { text: dialog.total; color: AppTheme.darkText; font.pixelSize: 17 * AppTheme.textFactor; font.weight: Font.Black }
}
