import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core
import Tavrin.Payments

// The checkout's dialogs over its screen: the newest open question (tender, cash, tip, card failures, the
// signature, people, discounts, e-mail) and the live dialogs (the card machine's waiting dialog, the sale summary,
// the card-machine picker). Every answer goes back to the checkout that asked.
Item {
    id: host

    required property QtObject checkout
    readonly property QtObject dialogs: checkout.dialogs
    readonly property var q: dialogs ? dialogs.question : ({})

    // Each dialog answers the question it was opened for (`qid`), whatever was asked since.
    function reply(qid, value) {
        if (host.dialogs && qid >= 0)
            host.dialogs.answer(qid, value)
    }
    function dismiss(qid) {
        if (host.dialogs && qid >= 0)
            host.dialogs.dismissQuestion(qid)
    }

    // One question at a time: a new one replaces the dialog.
    Repeater {
        model: host.q.id !== undefined ? [host.q] : []
        delegate: Loader {
            required property var modelData
            onLoaded: item.qid = modelData.id
            sourceComponent: ({
                tender: tenderSheet, cash: cashDialog, tip: tipSheet, notice: noticeDialog,
                readerFailed: readerFailedDialog, cardFailed: cardFailedDialog, byHand: byHandDialog,
                cardTip: cardTipDialog, signature: signatureDialog, people: peopleDialog, discount: discountSheet,
                discountScope: discountScopeDialog, discountAmount: discountAmountDialog, email: emailDialog,
                moneyBack: moneyBackDialog
            })[modelData.kind] || null
        }
    }

    Loader {
        active: host.dialogs !== null && host.dialogs.waiting !== null
        sourceComponent: CardWaitingDialog { waiting: host.dialogs.waiting }
    }
    Loader {
        active: host.dialogs !== null && host.dialogs.summary !== null
        sourceComponent: SaleSummaryDialog { summary: host.dialogs.summary }
    }
    Loader {
        active: host.dialogs !== null && host.dialogs.picker !== null
        sourceComponent: TerminalPickerSheet { picker: host.dialogs.picker }
    }

    Component {
        id: tenderSheet
        AppSheet {
            property int qid: -1
            objectName: "tenderSheet"
            centred: true
            maxWidth: 720
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: ColumnLayout {
                spacing: 16
                RowLayout {
                    Layout.fillWidth: true
                    Text { Layout.fillWidth: true; text: host.q.title; color: AppTheme.darkText; font.pixelSize: 22; font.weight: Font.ExtraBold }
                    Text { text: host.q.amount; color: AppTheme.darkText; font.pixelSize: 22; font.weight: Font.Bold }
                    AppButton { objectName: "tenderClose"; kind: "text"; text: "✕"; backdrop: AppTheme.darkSurface; onClicked: host.dismiss(qid) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Repeater {
                        model: host.q.tiles || []
                        delegate: AppButton {
                            required property var modelData
                            objectName: "tender_" + modelData.value
                            Layout.fillWidth: true
                            implicitHeight: 140
                            kind: "tonal"
                            backdrop: AppTheme.darkSurface
                            text: (modelData.value === "cash" ? "💵 " : "💳 ") + modelData.label + "\n" + host.q.amount
                            font.pixelSize: 22
                            onClicked: host.reply(qid, modelData.value)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: cashDialog
        AppDialog {
            property int qid: -1
            id: cash
            objectName: "cashDialog"
            title: host.q.title
            dismissable: false
            readonly property var line: host.checkout.changeLineFor(field.text, host.q.due)
            readonly property bool readable: !isNaN(parseFloat(field.text.trim().replace(/,/g, "."))) &&
                                             parseFloat(field.text.trim().replace(/,/g, ".")) > 0.004
            Component.onCompleted: { open(); field.forceActiveFocus() }
            onAnswered: value => value === undefined || value === false ? host.dismiss(qid) : host.reply(qid, value)
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: host.q.quick || []
                    delegate: AppButton {
                        required property var modelData
                        objectName: "quick" + modelData.amount
                        kind: "tonal"
                        backdrop: AppTheme.darkSurface
                        text: modelData.label
                        onClicked: cash.answer(String(modelData.amount))
                    }
                }
            }
            AppTextField {
                id: field
                objectName: "amountReceived"
                width: parent.width
                placeholderText: "Amount received"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onAccepted: if (cash.readable) cash.answer(text)
            }
            Text {
                width: parent.width
                text: cash.line.text
                color: cash.line.short ? "#FBBF24" : AppTheme.darkText
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
            actions: [
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: cash.answer(undefined) },
                AppButton { objectName: "takeCash"; text: "💵 Take cash"; enabled: cash.readable; onClicked: cash.answer(field.text) }
            ]
        }
    }

    Component {
        id: tipSheet
        AppSheet {
            property int qid: -1
            id: tips
            objectName: "tipSheet"
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: ColumnLayout {
                spacing: 8
                Text { text: host.q.title; color: AppTheme.darkText; font.pixelSize: 20; font.weight: Font.ExtraBold }
                Repeater {
                    model: host.q.choices || []
                    delegate: AppButton {
                        required property var modelData
                        Layout.fillWidth: true
                        kind: "tonal"
                        backdrop: AppTheme.darkSurface
                        text: modelData.label + "    " + modelData.amountText
                        onClicked: tips.answer(modelData.amount)
                    }
                }
                AppButton {
                    objectName: "noTip"
                    visible: host.q.noTip === true
                    Layout.fillWidth: true
                    kind: "tonal"
                    backdrop: AppTheme.darkSurface
                    text: "No tip"
                    onClicked: tips.answer(0)
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine }
                AppButton { Layout.fillWidth: true; kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: tips.answer(undefined) }
            }
        }
    }

    Component {
        id: noticeDialog
        AppDialog {
            property int qid: -1
            title: host.q.title
            text: host.q.text
            confirmText: host.q.button || "OK"
            Component.onCompleted: open()
            onAnswered: value => host.reply(qid, true)
        }
    }

    Component {
        id: readerFailedDialog
        AppDialog {
            property int qid: -1
            id: reader
            title: "💳 " + host.q.title
            text: host.q.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            actions: [
                AppButton { kind: "text"; text: "Back"; backdrop: AppTheme.darkSurface; onClicked: reader.answer(undefined) },
                AppButton { kind: "tonal"; text: "Take cash instead"; backdrop: AppTheme.darkSurface; onClicked: reader.answer("cash") },
                AppButton { text: "Try the card again"; onClicked: reader.answer("again") }
            ]
        }
    }

    Component {
        id: cardFailedDialog
        AppDialog {
            property int qid: -1
            id: failed
            objectName: "cardFailedDialog"
            title: host.q.title
            text: host.q.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            Rectangle {
                width: 48; height: 48; radius: 24
                color: host.q.colour === "error" ? "#7F1D1D" : "#78350F"
                Text { anchors.centerIn: parent; text: "💳"; font.pixelSize: 22; color: "white" }
            }
            actions: [
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: failed.answer("cancel") },
                AppButton { kind: "tonal"; text: "Take cash instead"; backdrop: AppTheme.darkSurface; onClicked: failed.answer("cash") },
                AppButton { visible: host.q.manual === true; kind: "tonal"; text: "Record as successful"; backdrop: AppTheme.darkSurface; onClicked: failed.answer("manual") },
                AppButton { objectName: "tryAgain"; text: "Try the card again"; onClicked: failed.answer("again") }
            ]
        }
    }

    Component {
        id: byHandDialog
        AppDialog {
            property int qid: -1
            id: byHand
            title: host.q.title
            text: host.q.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            actions: [
                AppButton { kind: "text"; text: "Not taken"; backdrop: AppTheme.darkSurface; onClicked: byHand.answer("not") },
                AppButton { kind: "tonal"; text: "Take cash instead"; backdrop: AppTheme.darkSurface; onClicked: byHand.answer("cash") },
                AppButton { objectName: "paymentTaken"; text: "Payment taken"; onClicked: byHand.answer("taken") }
            ]
        }
    }

    Component {
        id: cardTipDialog
        AppDialog {
            property int qid: -1
            id: tipQuestion
            title: host.q.title
            text: host.q.text
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            actions: [
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: tipQuestion.answer(undefined) },
                AppButton { kind: "tonal"; text: host.q.only; backdrop: AppTheme.darkSurface; onClicked: tipQuestion.answer(false) },
                AppButton { text: host.q.yes; onClicked: tipQuestion.answer(true) }
            ]
        }
    }

    Component {
        id: signatureDialog
        AppDialog {
            property int qid: -1
            title: host.q.title
            text: host.q.text
            dismissable: false
            cancelText: "Does not match"
            confirmText: "Signature matches"
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
        }
    }

    Component {
        id: peopleDialog
        AppDialog {
            property int qid: -1
            id: people
            title: host.q.title
            maxWidth: 520
            cancelText: "Cancel"
            confirmText: "Split"
            Component.onCompleted: { open(); peopleField.forceActiveFocus() }
            onAnswered: value => value === true ? host.reply(qid, peopleField.text) : host.dismiss(qid)
            AppTextField {
                id: peopleField
                objectName: "peopleField"
                width: parent.width
                placeholderText: "People"
                inputMethodHints: Qt.ImhDigitsOnly
                text: String(host.q.count)
            }
        }
    }

    Component {
        id: discountSheet
        AppSheet {
            property int qid: -1
            id: sheet
            objectName: "discountSheet"
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: Flickable {
                implicitHeight: list.implicitHeight
                contentHeight: list.implicitHeight
                clip: true
                ColumnLayout {
                    id: list
                    width: parent.width
                    spacing: 6
                    Text { text: host.q.title; color: AppTheme.darkText; font.pixelSize: 20; font.weight: Font.ExtraBold }
                    AppButton { Layout.fillWidth: true; kind: "tonal"; backdrop: AppTheme.darkSurface; text: "⌁ Scan a pass or QR"; onClicked: sheet.answer({ kind: "scan", index: 0 }) }
                    Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine }
                    Repeater {
                        model: host.q.rules || []
                        delegate: AppButton {
                            required property int index
                            required property string modelData
                            Layout.fillWidth: true
                            kind: "tonal"
                            backdrop: AppTheme.darkSurface
                            text: modelData
                            onClicked: sheet.answer({ kind: "rule", index: index })
                        }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine; visible: (host.q.rules || []).length > 0 }
                    Text { visible: (host.q.vip || []).length > 0; text: host.q.vipHeading; color: AppTheme.darkTextMuted; font.pixelSize: 14; font.weight: Font.Bold }
                    Repeater {
                        model: host.q.vip || []
                        delegate: AppButton {
                            required property int index
                            required property string modelData
                            Layout.fillWidth: true
                            kind: "tonal"
                            backdrop: AppTheme.darkSurface
                            text: "★ " + modelData
                            onClicked: sheet.answer({ kind: "vip", index: index })
                        }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine }
                    Repeater {
                        model: host.q.reasons || []
                        delegate: AppButton {
                            required property int index
                            required property string modelData
                            Layout.fillWidth: true
                            kind: "tonal"
                            backdrop: AppTheme.darkSurface
                            text: modelData
                            onClicked: sheet.answer({ kind: "reason", index: index })
                        }
                    }
                    Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine }
                    AppButton { Layout.fillWidth: true; kind: "text"; backdrop: AppTheme.darkSurface; text: "Cancel"; onClicked: sheet.answer(undefined) }
                }
            }
        }
    }

    Component {
        id: discountScopeDialog
        AppDialog {
            property int qid: -1
            id: scope
            title: host.q.title
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            actions: [
                AppButton { kind: "tonal"; backdrop: AppTheme.darkSurface; text: host.q.whole; onClicked: scope.answer("whole") },
                AppButton { text: host.q.only; onClicked: scope.answer("only") }
            ]
        }
    }

    Component {
        id: discountAmountDialog
        AppDialog {
            property int qid: -1
            id: amount
            objectName: "discountAmountDialog"
            title: host.q.title
            maxWidth: 520
            property bool percent: true
            readonly property real value: parseFloat(amountField.text.trim().replace(/,/g, "."))
            readonly property bool valid: !isNaN(value) && value > 0 && (!percent || value <= 100)
            Component.onCompleted: { open(); amountField.forceActiveFocus() }
            onAnswered: value => value === undefined || value === false ? host.dismiss(qid) : host.reply(qid, value)
            RowLayout {
                width: parent.width
                spacing: 8
                AppButton { Layout.fillWidth: true; kind: amount.percent ? "filled" : "tonal"; backdrop: AppTheme.darkSurface; text: "%"; onClicked: amount.percent = true }
                AppButton { Layout.fillWidth: true; kind: amount.percent ? "tonal" : "filled"; backdrop: AppTheme.darkSurface; text: "Amount"; onClicked: amount.percent = false }
            }
            RowLayout {
                width: parent.width
                spacing: 8
                AppTextField {
                    id: amountField
                    objectName: "discountField"
                    Layout.fillWidth: true
                    placeholderText: amount.percent ? "Percent off (%)" : "Amount off (£)"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                }
                AppButton {
                    objectName: "discountPad"
                    kind: "tonal"
                    backdrop: AppTheme.darkSurface
                    text: "⌨"
                    ToolTip.text: "Number pad"
                    onClicked: TouchKeyboard.askWithKeyboard(amountField, amount.percent ? "Percent off" : "Amount off",
                                                             { initial: amountField.text, mode: "number", prefix: amount.percent ? "" : "£ " })
                                   .then(function(text) { if (text !== undefined) amountField.text = text })
                }
            }
            actions: [
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: amount.answer(undefined) },
                AppButton { objectName: "applyDiscount"; text: "Apply"; enabled: amount.valid; onClicked: amount.answer({ text: amountField.text, percent: amount.percent }) }
            ]
        }
    }

    Component {
        id: emailDialog
        AppDialog {
            property int qid: -1
            id: email
            title: host.q.title
            maxWidth: 520
            Component.onCompleted: { open(); emailField.forceActiveFocus() }
            onAnswered: value => value === undefined || value === false ? host.dismiss(qid) : host.reply(qid, value)
            AppTextField {
                id: emailField
                objectName: "emailField"
                width: parent.width
                placeholderText: "name@example.com"
                inputMethodHints: Qt.ImhEmailCharactersOnly
            }
            actions: [
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: email.answer(undefined) },
                AppButton { text: "Send"; onClicked: email.answer(emailField.text.trim()) }
            ]
        }
    }

    Component {
        id: moneyBackDialog
        AppDialog {
            property int qid: -1
            id: money
            title: host.q.title
            text: host.q.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            actions: [
                AppButton { kind: "text"; text: "Back"; backdrop: AppTheme.darkSurface; onClicked: money.answer(undefined) },
                AppButton { kind: "tonal"; text: "Money kept"; backdrop: AppTheme.darkSurface; onClicked: money.answer(false) },
                AppButton { visible: host.q.byCard !== true; text: "Given back"; onClicked: money.answer(true) }
            ]
        }
    }
}
