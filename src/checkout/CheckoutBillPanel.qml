import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The bill as a receipt on screen: the venue, every line, the totals, the money taken so far and the footer, with
// the button that prints the bill.
Rectangle {
    id: panel

    required property QtObject checkout
    readonly property var v: checkout ? checkout.view : ({})
    readonly property color ink: AppPalette.gray800
    readonly property color faint: AppPalette.gray600

    radius: 14
    color: AppPalette.billPaper
    clip: true

    component Rule: Rectangle {
        width: parent.width
        height: 1
        color: AppPalette.gray400
    }
    component PanelRow: RowLayout {
        property string label: ""
        property string value: ""
        property bool bold: false
        width: parent.width
        Text {
            Layout.fillWidth: true
            text: parent.label
            color: panel.faint
            font.pixelSize: 14
            font.weight: parent.bold ? Font.ExtraBold : Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            text: parent.value
            color: panel.ink
            font.pixelSize: 14
            font.weight: parent.bold ? Font.ExtraBold : Font.DemiBold
        }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: paper.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: paper
            width: parent.width
            spacing: 8

            AppButton {
                objectName: "printBill"
                anchors.right: parent.right
                kind: "text"
                backdrop: panel.color
                colour: AppPalette.orange800
                enabled: panel.v.printing !== true
                text: panel.v.printing === true ? "Printing…" : "Print bill"
                onClicked: panel.checkout.printBill()
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: panel.v.venue || ""
                color: panel.ink
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                wrapMode: Text.WordWrap
            }
            Rule {}
            RowLayout {
                width: parent.width
                Text {
                    Layout.fillWidth: true
                    text: panel.v.titleText || ""
                    color: panel.ink
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    text: panel.v.orderLabel || ""
                    color: panel.ink
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
            Rule {}
            Repeater {
                model: panel.v.lines || []
                delegate: RowLayout {
                    required property var modelData
                    width: paper.width
                    Text {
                        Layout.preferredWidth: 32
                        Layout.alignment: Qt.AlignTop
                        text: modelData.qty
                        color: panel.ink
                        font.pixelSize: 14
                    }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            text: modelData.name
                            color: panel.ink
                            font.pixelSize: 14
                            wrapMode: Text.WordWrap
                        }
                        Repeater {
                            model: modelData.options
                            delegate: Text {
                                required property string modelData
                                text: "  " + modelData
                                color: panel.faint
                                font.pixelSize: 13
                            }
                        }
                    }
                    Text {
                        Layout.alignment: Qt.AlignTop
                        text: modelData.amount
                        color: panel.ink
                        font.pixelSize: 14
                    }
                }
            }
            Rule {}
            Repeater {
                model: panel.v.panelRows || []
                delegate: PanelRow {
                    required property var modelData
                    label: modelData.label
                    value: modelData.value
                    bold: modelData.bold
                }
            }
            Rule { visible: (panel.v.taken || []).length > 0 }
            Repeater {
                model: panel.v.taken || []
                delegate: PanelRow {
                    required property var modelData
                    label: modelData.label
                    value: modelData.value
                    bold: modelData.bold
                }
            }
            Rule {}
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: (panel.v.cashier || "") + "\n" + (panel.v.date || "")
                color: panel.faint
                font.pixelSize: 13
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "THANK YOU FOR DINING WITH US !\nPLEASE COME AGAIN !"
                color: panel.ink
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
    }
}
