import QtQuick
import Tavrin.Core

// One ticket line: the stepper (a bin at quantity 1), the name with its options, note, removals, description and
// take-away tag (a tap edits the line), and the line total with the unit price from two on.
Item {
    id: row

    required property QtObject register
    // The line's row of the ticket's lines model.
    required property int line
    required property string name
    required property int qty
    required property string options
    required property string note
    required property var removed
    required property string description
    required property string total
    required property string unit
    required property bool togo

    implicitHeight: Math.max(64, text.implicitHeight + 16)

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.darkLine
    }

    Row {
        id: stepper
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0

        StepKey {
            objectName: "line.minus"
            glyph: row.qty === 1 ? "✕" : "−"
            danger: row.qty === 1
            onTapped: row.register.stepLine(row.line, -1)
        }
        Text {
            width: 22
            height: 48
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: row.qty
            color: AppTheme.darkText
            font.pixelSize: 15 * AppTheme.textFactor
            font.weight: Font.Bold
        }
        StepKey {
            objectName: "line.plus"
            glyph: "+"
            onTapped: row.register.stepLine(row.line, 1)
        }
    }

    Column {
        id: text
        anchors.left: stepper.right
        anchors.leftMargin: 6
        anchors.right: amounts.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: row.name
            color: AppTheme.darkText
            font.pixelSize: 15 * AppTheme.textFactor
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: row.options
            color: AppTheme.darkTextMuted
            font.pixelSize: 13 * AppTheme.textFactor
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: row.note
            color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
            font.pixelSize: 13 * AppTheme.textFactor
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: row.removed
            delegate: Text {
                required property string modelData
                text: modelData
                color: AppPalette.red400
                font.pixelSize: 13 * AppTheme.textFactor
                font.strikeout: true
            }
        }
        Text {
            width: parent.width
            visible: text !== "" && row.Window.window !== null && row.Window.window.width >= 600
            text: row.description
            color: AppTheme.darkTextMuted
            font.pixelSize: 12 * AppTheme.textFactor
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.WordWrap
        }
        Text {
            visible: row.togo
            text: "TAKEAWAY"
            color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
            font.pixelSize: 11 * AppTheme.textFactor
            font.weight: Font.Black
        }
    }

    MouseArea {
        objectName: "line.edit"
        anchors.fill: text
        anchors.margins: -6
        onClicked: row.register.editLine(row.line)
    }

    Column {
        id: amounts
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Text {
            anchors.right: parent.right
            text: row.total
            color: AppTheme.darkText
            font.pixelSize: 15 * AppTheme.textFactor
            font.weight: Font.Bold
        }
        Text {
            anchors.right: parent.right
            visible: text !== ""
            text: row.unit
            color: AppTheme.darkTextMuted
            font.pixelSize: 12 * AppTheme.textFactor
        }
    }
}
