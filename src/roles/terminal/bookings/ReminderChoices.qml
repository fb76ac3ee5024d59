import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The lead times one reminder field offers, the current one marked; answers the minutes chosen, or undefined.
AppSheet {
    id: root

    property QtObject book: null
    property int index: 0
    property string title: ""
    readonly property var choices: book ? (book.revision, book.reminderChoices(index)) : []
    readonly property int current: book ? book.remindMinutes[index] : 0

    objectName: "reminderChoices"
    centred: true
    maxWidth: 420
    maxHeightShare: 0.85

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: parent.width
            spacing: 6
            Text {
                text: root.title
                color: AppTheme.darkText
                font.pixelSize: 20
                font.bold: true
                bottomPadding: 6
            }
            Repeater {
                model: root.choices
                AppButton {
                    required property var modelData
                    objectName: "reminderChoice." + modelData.value
                    width: column.width
                    kind: modelData.value === root.current ? "filled" : "tonal"
                    backdrop: AppTheme.darkSurface
                    text: modelData.words
                    onClicked: root.answer(modelData.value)
                }
            }
        }
    }
}
