import QtQuick
import Tavrin.Core

// The ticket's keys, in the form the ticket calls for: order only (one send key, and SAVE unless adding), a table's
// round (SEND ORDER, SAVE) or the counter (the main key, the papers row and the foot row, each laid out as the till
// is customised). Every key is off while a send or a charge runs.
Column {
    id: keys

    required property QtObject register
    required property Item panel
    readonly property QtObject reg: register
    readonly property var papers: reg.totals.panelForm === "counter"
                                  ? panel.placed("ticket.papers", reg.totals.invoiceShown ? ["ticket.sendKitchen", "ticket.invoice"]
                                                                                   : ["ticket.sendKitchen"])
                                  : []
    readonly property var foot: reg.totals.panelForm === "counter" ? panel.placed("ticket.foot", ["ticket.save", "ticket.quickSale"]) : []

    function labelOf(id) {
        return {
            "ticket.sendKitchen": "Send to kitchen", "ticket.invoice": "Print invoice",
            "ticket.save": "Save", "ticket.quickSale": "Quick sale"
        }[id]
    }

    padding: 8
    spacing: 8

    AppButton {
        objectName: "ticketPanel.main"
        width: keys.width - 16
        height: keys.reg.totals.panelForm === "counter" ? 56 : 52
        text: keys.reg.totals.mainText
        enabled: keys.reg.totals.mainEnabled
        backdrop: AppTheme.darkSurface
        onClicked: keys.reg.mainKey()
    }

    AppButton {
        objectName: "ticketPanel.save"
        visible: keys.reg.totals.panelForm !== "counter" && keys.reg.totals.saveShown
        width: keys.width - 16
        height: 48
        kind: "tonal"
        text: "SAVE"
        enabled: keys.reg.totals.saveEnabled
        backdrop: AppTheme.darkSurface
        onClicked: keys.reg.save()
    }

    // Side by side when both labels fit, else one under the other.
    Flow {
        objectName: "ticketPanel.papers"
        readonly property bool stacked: keys.width < 420
        width: keys.width - 16
        visible: keys.papers.length > 0
        spacing: 8
        Repeater {
            model: keys.papers
            delegate: Customisable {
                id: paperPart
                required property string modelData
                required property int index
                partId: modelData
                label: keys.labelOf(modelData)
                slot: "ticket.papers"
                width: parent.stacked ? keys.width - 16
                                      : (keys.width - 16 - 8 * Math.max(0, keys.papers.length - 1)) / keys.papers.length
                height: 48
                AppButton {
                    objectName: paperPart.modelData
                    width: paperPart.width
                    height: 48
                    kind: "tonal"
                    font.pixelSize: 16 * AppTheme.textFactor
                    text: paperPart.modelData === "ticket.invoice" ? "PRINT INVOICE" : "SEND TO KITCHEN"
                    enabled: paperPart.modelData === "ticket.invoice" ? keys.reg.totals.invoiceEnabled : keys.reg.totals.sendKitchenEnabled
                    backdrop: AppTheme.darkSurface
                    onClicked: paperPart.modelData === "ticket.invoice" ? keys.reg.printInvoice() : keys.reg.sendKitchenKey()
                }
            }
        }
    }

    Row {
        objectName: "ticketPanel.foot"
        visible: keys.foot.length > 0
        Repeater {
            model: keys.foot
            delegate: Customisable {
                id: footPart
                required property string modelData
                partId: modelData
                label: keys.labelOf(modelData)
                slot: "ticket.foot"
                width: (keys.width - 16) / keys.foot.length
                height: 48
                AppButton {
                    objectName: footPart.modelData
                    width: footPart.width
                    height: 48
                    kind: "text"
                    text: footPart.modelData === "ticket.quickSale" ? "⚡ QUICK" : "SAVE"
                    enabled: footPart.modelData === "ticket.quickSale" ? keys.reg.totals.quickEnabled : keys.reg.totals.saveEnabled
                    backdrop: AppTheme.darkSurface
                    onClicked: footPart.modelData === "ticket.quickSale" ? keys.reg.quickSale() : keys.reg.save()
                }
            }
        }
    }
}
