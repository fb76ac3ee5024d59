import QtQuick
import Tavrin.Core

// Who an online order is for: name, phone, e-mail and the name on the card, selectable; in amber with a warning
// when the card's name shares no word with the order's.
Rectangle {
    id: block

    property var customer: ({})
    readonly property bool differs: customer.differs === true
    readonly property color warm: AppPalette.amber500

    objectName: "customerBlock"
    implicitHeight: rows.implicitHeight + 24
    radius: 10
    color: differs ? Qt.rgba(0.96, 0.62, 0.04, 0.12) : AppTheme.darkField
    border.color: differs ? warm : AppTheme.darkLine
    border.width: differs ? 1.5 : 1

    Column {
        id: rows
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6
        Repeater {
            model: [
                { key: "name", glyph: "☺", big: true },
                { key: "phone", glyph: "☎", big: false },
                { key: "email", glyph: "✉", big: false },
                { key: "card", glyph: "▭", big: false }
            ]
            delegate: Row {
                required property var modelData
                visible: (block.customer[modelData.key] || "") !== ""
                spacing: 10
                Text {
                    height: 48
                    verticalAlignment: Text.AlignVCenter
                    text: modelData.glyph
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 16
                }
                TextEdit {
                    objectName: "customer." + modelData.key
                    readOnly: true
                    selectByMouse: true
                    height: 48
                    verticalAlignment: TextEdit.AlignVCenter
                    text: block.customer[modelData.key] || ""
                    color: AppTheme.darkText
                    font.pixelSize: modelData.big ? 18 : 15
                    font.bold: modelData.big
                }
            }
        }
        Text {
            objectName: "customer.warning"
            visible: block.differs
            width: parent.width
            wrapMode: Text.WordWrap
            text: "The name on the card is not the name on the order. Ask who the order is for before handing it over."
            color: AppTheme.readable(block.warm, AppTheme.darkField)
            font.pixelSize: 15
            font.bold: true
        }
    }
}
