import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// One group of takeaways on the Collections shelf: its references, who placed it and how long it has waited (red
// from 20 minutes), its lines and those added to it, the collection time, a warning for a card that may have been
// taken, the status and payment chips, the total, and what can be done with it ("More" to cancel, To a table,
// Add items, Paid on the machine, Take payment, Accept or Hand over). `info` is the shelf's map of it; the actions
// go to `shelf.act(key, action, value)`; `openSheet(orderId)` opens the journey sheet of its first order.
Rectangle {
    id: card

    property var info: ({})
    property QtObject shelf: null
    property bool busy: false
    signal openSheet(string orderId)

    readonly property var acts: info.actions || []
    function has(a) { return acts.indexOf(a) >= 0 }
    function act(a, v) { if (shelf) shelf.act(card.info.key, a, v || "") }

    objectName: "collectionCard." + (info.key || "")
    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: AppTheme.darkSurface
    border.color: info.late ? AppPalette.red700 : AppTheme.darkLine
    border.width: info.late ? 1.6 : 1

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                objectName: "card.title"
                text: card.info.title || ""
                color: AppTheme.darkText
                font.pixelSize: 22
                font.weight: Font.Black
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -12
                    onClicked: card.openSheet(card.info.key)
                }
            }
            Text {
                Layout.fillWidth: true
                text: card.info.placedBy || ""
                elide: Text.ElideRight
                color: AppTheme.darkTextMuted
                font.pixelSize: 15
            }
            Text {
                objectName: "card.minutes"
                text: card.info.minutes || ""
                color: card.info.late ? AppTheme.readable(AppPalette.red700, AppTheme.darkSurface) : AppTheme.darkTextMuted
                font.pixelSize: 16
                font.bold: card.info.late === true
            }
        }
        Repeater {
            model: card.info.lines || []
            delegate: Text {
                required property var modelData
                text: modelData.text
                color: modelData.heading ? AppTheme.darkTextMuted : AppTheme.darkText
                font.pixelSize: modelData.heading ? 13 : 16
                topPadding: modelData.heading ? 4 : 0
            }
        }
        Text {
            visible: (card.info.pickup || "") !== ""
            text: "◷  " + (card.info.pickup || "")
            color: AppTheme.darkText
            font.pixelSize: 15
        }
        Repeater {
            model: card.info.warnings || []
            delegate: Rectangle {
                required property string modelData
                Layout.fillWidth: true
                implicitHeight: warning.implicitHeight + 16
                radius: 8
                color: Qt.rgba(0.92, 0.35, 0.05, 0.14)
                border.color: AppPalette.orange600
                Text {
                    id: warning
                    x: 10
                    y: 8
                    width: parent.width - 20
                    wrapMode: Text.WordWrap
                    text: "⊘  " + modelData
                    color: AppTheme.readable(AppPalette.orange700, Qt.tint(AppTheme.darkSurface, parent.color))
                    font.pixelSize: 14
                }
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                height: 48
                width: statusText.implicitWidth + 20
                radius: 8
                color: card.info.statusGreen ? AppPalette.green800 : AppTheme.darkControl
                Text {
                    id: statusText
                    anchors.centerIn: parent
                    text: card.info.statusChip || ""
                    color: AppPalette.white
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            Rectangle {
                height: 48
                width: payText.implicitWidth + 20
                radius: 8
                color: card.info.payAmber ? AppPalette.amber800 : AppPalette.green800
                Text {
                    id: payText
                    objectName: "card.payChip"
                    anchors.centerIn: parent
                    text: card.info.payChip || ""
                    color: AppPalette.white
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            Text {
                height: 48
                verticalAlignment: Text.AlignVCenter
                text: card.info.total || ""
                color: AppTheme.darkText
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                visible: card.has("collected")
                height: 48
                verticalAlignment: Text.AlignVCenter
                text: "Collected"
                color: AppTheme.darkTextMuted
                font.pixelSize: 16
            }
            AppButton {
                id: moreButton
                objectName: "card.more"
                visible: card.has("more")
                kind: "text"
                text: "⋯"
                backdrop: AppTheme.darkSurface
                enabled: !card.busy
                ToolTip.text: "More"
                ToolTip.visible: hovered
                onClicked: moreMenu.open()
                Menu {
                    id: moreMenu
                    Repeater {
                        model: card.info.more || []
                        delegate: MenuItem {
                            required property var modelData
                            height: 48
                            text: modelData.label
                            onTriggered: card.act("cancel", modelData.value)
                        }
                    }
                }
            }
            AppButton {
                objectName: "card.toTable"
                visible: card.has("toTable")
                kind: "tonal"
                text: "TO A TABLE"
                backdrop: AppTheme.darkSurface
                enabled: !card.busy
                onClicked: card.act("toTable")
            }
            AppButton {
                objectName: "card.addItems"
                visible: card.has("addItems")
                kind: "tonal"
                text: "+ ADD ITEMS"
                backdrop: AppTheme.darkSurface
                onClicked: card.act("addItems")
            }
            AppButton {
                objectName: "card.paidOnMachine"
                visible: card.has("paidOnMachine")
                kind: "tonal"
                text: "PAID ON THE MACHINE"
                backdrop: AppTheme.darkSurface
                enabled: !card.busy
                onClicked: card.act("paidOnMachine")
            }
            AppButton {
                objectName: "card.takePayment"
                visible: card.has("takePayment")
                kind: "tonal"
                text: "TAKE PAYMENT"
                backdrop: AppTheme.darkSurface
                enabled: !card.busy
                onClicked: card.act("takePayment")
            }
            AppButton {
                objectName: "card.accept"
                visible: card.has("accept")
                text: "ACCEPT"
                backdrop: AppTheme.darkSurface
                onClicked: card.act("accept")
            }
            AppButton {
                objectName: "card.handOver"
                visible: card.has("handOver")
                text: "HAND OVER"
                backdrop: AppTheme.darkSurface
                enabled: !card.busy
                onClicked: card.act("handOver")
            }
        }
    }
}
