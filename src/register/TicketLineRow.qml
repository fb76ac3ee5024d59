import QtQuick
import Tavrin.Core

// One ticket line: the stepper (a bin at quantity 1), the name with its options, note, removals, description and
// take-away tag (a tap edits the line), and the line total with the unit price from two on.
Item {
    id: row

    required property QtObject register
    required property var line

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
            glyph: row.line.qty === 1 ? "✕" : "−"
            danger: row.line.qty === 1
            onTapped: row.register.stepLine(row.line.index, -1)
        }
        Text {
            width: 22
            height: 48
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: row.line.qty
            color: AppTheme.darkText
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        StepKey {
            objectName: "line.plus"
            glyph: "+"
            onTapped: row.register.stepLine(row.line.index, 1)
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
            text: row.line.name
            color: AppTheme.darkText
            font.pixelSize: 15
            font.weight: Font.Bold
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: row.line.options
            color: AppTheme.darkTextMuted
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: row.line.note
            color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: row.line.removed
            delegate: Text {
                required property string modelData
                text: modelData
                color: "#F87171"
                font.pixelSize: 13
                font.strikeout: true
            }
        }
        Text {
            width: parent.width
            visible: text !== "" && row.Window.window !== null && row.Window.window.width >= 600
            text: row.line.description
            color: AppTheme.darkTextMuted
            font.pixelSize: 12
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.WordWrap
        }
        Text {
            visible: row.line.togo
            text: "TAKEAWAY"
            color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
            font.pixelSize: 11
            font.weight: Font.Black
        }
    }

    MouseArea {
        objectName: "line.edit"
        anchors.fill: text
        anchors.margins: -6
        onClicked: row.register.editLine(row.line.index)
    }

    Column {
        id: amounts
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Text {
            anchors.right: parent.right
            text: row.line.total
            color: AppTheme.darkText
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            anchors.right: parent.right
            visible: text !== ""
            text: row.line.unit
            color: AppTheme.darkTextMuted
            font.pixelSize: 12
        }
    }
}
