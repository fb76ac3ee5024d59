import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// Extras and notes of the lines, priced by hand; shown only when a line has any.
CheckoutSection {
    id: card

    required property QtObject checkout
    readonly property var v: checkout ? checkout.view : ({})

    title: "Extras to price"
    visible: (v.extras || []).length > 0

    // By count, so that typing (which changes the figures) keeps the fields and their text.
    Repeater {
        model: (card.v.extras || []).length
        delegate: Rectangle {
            required property int index
            readonly property var modelData: (card.v.extras || [])[index] || ({ title: "", notes: [], line: -1, value: "" })
            width: card.width - 32
            height: Math.max(notesColumn.implicitHeight + 20, 72)
            radius: 10
            color: AppPalette.darkAmberFill
            border.width: 1
            border.color: AppPalette.amber800
            RowLayout {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10
                Column {
                    id: notesColumn
                    Layout.fillWidth: true
                    Text {
                        width: parent.width
                        text: modelData.title
                        color: AppPalette.amber200
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    Repeater {
                        model: modelData.notes
                        delegate: Text {
                            required property string modelData
                            text: modelData
                            color: AppPalette.amber300
                            font.pixelSize: 13
                        }
                    }
                }
                AppTextField {
                    objectName: "extraPrice"
                    Layout.preferredWidth: 120
                    placeholderText: "0.00"
                    leftPadding: 40
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Component.onCompleted: text = modelData.value
                    onTextEdited: card.checkout.setExtra(modelData.line, text)
                    Text {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "+£"
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 16
                    }
                }
            }
        }
    }
}
