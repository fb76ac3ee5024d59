import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The journey's questions, as the flows ask them through the checkout's dialog interface (`dialogs`, a
// QmlCheckoutAsker): cancelling with a reason, moving between table and takeaway, refunding to the card and the
// manager's approval for it, whether money was given back, confirming a takeaway with a note for the kitchen, a
// hand-over that is not paid for and why, and a card payment the machine may have taken. One at a time, the newest
// on top; each answers its value, or nothing when dismissed.
Item {
    id: dialogsHost

    property QtObject dialogs: null
    readonly property var q: dialogs ? dialogs.question : ({})

    function reply(qid, value) { if (dialogs && qid >= 0) dialogs.answer(qid, value) }
    function dismiss(qid) { if (dialogs && qid >= 0) dialogs.dismissQuestion(qid) }
    function settle(qid, value) { value === undefined ? dismiss(qid) : reply(qid, value) }

    objectName: "journeyDialogs"

    Repeater {
        model: dialogsHost.q.id !== undefined ? [dialogsHost.q] : []
        delegate: Loader {
            required property var modelData
            width: dialogsHost.width
            height: dialogsHost.height
            onLoaded: {
                item.qq = modelData
                item.qid = modelData.id
                item.open()
            }
            sourceComponent: ({
                journeyCancel: cancelDialog, journeyMove: moveDialog, journeyRefund: yesNo, manager: managerAsk,
                moneyBack: moneyBackDialog, confirmCollection: confirmDialog, notPaid: notPaidDialog,
                unpaidReason: choiceDialog, cancelCollection: choiceDialog, paidOnMachine: yesNo
            })[modelData.kind] || null
        }
    }

    // A question with two answers: "journeyRefund" and "paidOnMachine".
    Component {
        id: yesNo
        AppDialog {
            property int qid: -1
            property var qq: ({})
            objectName: "journeyDialog." + (qq.kind || "")
            title: qq.title || ""
            text: qq.text || ""
            danger: qq.kind === "journeyRefund"
            cancelText: qq.kind === "journeyRefund" ? "Keep the payment" : "Back"
            confirmText: qq.kind === "journeyRefund" ? qq.yes : "It was paid"
            onAnswered: value => dialogsHost.settle(qid, value)
        }
    }

    // The manager's approval: the till's manager gate, always with a PIN.
    Component {
        id: managerAsk
        Item {
            property int qid: -1
            property var qq: ({})
            function open() {
                Staff.askManager(dialogsHost, qq.reason || "", true).then(ok => dialogsHost.reply(qid, ok === true))
            }
        }
    }

    Component {
        id: cancelDialog
        AppDialog {
            id: cancelAsk
            property int qid: -1
            property var qq: ({})
            objectName: "journeyDialog.cancel"
            title: qq.title || ""
            text: qq.paid ? "This order has been paid. Cancelling it does not give the money back — refund it at the till as well." : ""
            cancelText: "Keep order"
            onAnswered: value => dialogsHost.settle(qid, value === false ? undefined : value)
            Flow {
                width: parent ? parent.width : 400
                spacing: 8
                Repeater {
                    model: cancelAsk.qq.reasons || []
                    delegate: AppButton {
                        required property string modelData
                        kind: "tonal"
                        backdrop: AppTheme.darkSurface
                        text: modelData
                        onClicked: reason.text = modelData
                    }
                }
            }
            AppTextField {
                id: reason
                objectName: "journey.cancelReason"
                width: parent ? parent.width : 400
                placeholderText: "Reason"
                Component.onCompleted: forceActiveFocus()
            }
            actions: AppButton {
                objectName: "journey.cancelConfirm"
                danger: true
                text: "Cancel order"
                onClicked: if (reason.text.trim() !== "") cancelAsk.answer(reason.text.trim())
            }
        }
    }

    Component {
        id: moveDialog
        AppDialog {
            id: moveAsk
            property int qid: -1
            property var qq: ({})
            objectName: "journeyDialog.move"
            title: qq.title || ""
            text: qq.text || ""
            cancelText: "Keep as is"
            confirmText: qq.yes || ""
            onAnswered: value => {
                if (value === true)
                    dialogsHost.reply(qid, { yes: true, reason: why.text.trim() })
                else
                    dialogsHost.settle(qid, value === false ? { yes: false } : undefined)
            }
            Text {
                visible: (moveAsk.qq.table || "") !== ""
                text: moveAsk.qq.table || ""
                color: AppTheme.darkText
                font.pixelSize: 24
                font.bold: true
            }
            AppTextField {
                id: why
                width: parent ? parent.width : 400
                placeholderText: "Why (optional) — Customer wants it to go"
                Component.onCompleted: if (!moveAsk.qq.toTable) forceActiveFocus()
            }
        }
    }

    Component {
        id: moneyBackDialog
        AppDialog {
            id: money
            property int qid: -1
            property var qq: ({})
            objectName: "journeyDialog.moneyBack"
            title: qq.title || ""
            text: qq.text || ""
            dismissable: false
            onAnswered: value => dialogsHost.settle(qid, value)
            actions: [
                AppButton { visible: money.qq.byCard !== true; text: "Given back"; onClicked: money.answer(true) },
                AppButton { kind: "tonal"; text: "Money kept"; backdrop: AppTheme.darkSurface; onClicked: money.answer(false) },
                AppButton { kind: "text"; text: "Back"; backdrop: AppTheme.darkSurface; onClicked: money.answer(undefined) }
            ]
        }
    }

    Component {
        id: confirmDialog
        AppDialog {
            property int qid: -1
            property var qq: ({})
            objectName: "journeyDialog.confirm"
            title: qq.title || ""
            text: qq.text || ""
            cancelText: "Not yet"
            confirmText: "Confirm"
            onAnswered: value => dialogsHost.settle(qid, value === true ? { yes: true, note: note.text.trim() }
                                                                      : value === false ? { yes: false } : undefined)
            AppTextField {
                id: note
                objectName: "journey.kitchenNote"
                width: parent ? parent.width : 400
                placeholderText: "Note for the kitchen (optional) — No cutlery · collecting at 6:30"
                inputMethodHints: Qt.ImhNone
                Component.onCompleted: forceActiveFocus()
            }
        }
    }

    Component {
        id: notPaidDialog
        AppDialog {
            id: notPaid
            property int qid: -1
            property var qq: ({})
            objectName: "journeyDialog.notPaid"
            title: qq.title || ""
            text: qq.text || ""
            onAnswered: value => dialogsHost.settle(qid, value)
            actions: [
                AppButton { kind: "text"; text: "Back"; backdrop: AppTheme.darkSurface; onClicked: notPaid.answer(undefined) },
                AppButton { danger: true; text: "Hand over unpaid"; onClicked: notPaid.answer("unpaid") },
                AppButton { text: "Take payment"; onClicked: notPaid.answer("pay") }
            ]
        }
    }

    // A list of choices with a way out: why a takeaway goes out unpaid, why takeaways are cancelled.
    Component {
        id: choiceDialog
        AppDialog {
            id: choice
            property int qid: -1
            property var qq: ({})
            objectName: "journeyDialog." + (qq.kind || "")
            title: qq.title || ""
            onAnswered: value => dialogsHost.settle(qid, typeof value === "string" ? value : undefined)
            Column {
                width: parent ? parent.width : 400
                spacing: 6
                Repeater {
                    model: choice.qq.choices || []
                    delegate: AppButton {
                        required property string modelData
                        width: parent.width
                        kind: "tonal"
                        backdrop: AppTheme.darkSurface
                        text: modelData
                        onClicked: choice.answer(modelData)
                    }
                }
                Rectangle { width: parent.width; height: 1; color: AppTheme.darkLine }
                AppButton {
                    width: parent.width
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: choice.qq.keep || "Cancel"
                    font.bold: true
                    onClicked: choice.answer(undefined)
                }
            }
        }
    }
}
