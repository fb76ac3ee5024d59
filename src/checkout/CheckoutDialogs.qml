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
    readonly property QtObject dialogs: checkout ? checkout.dialogs : null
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
            width: host.width
            height: host.height
            onLoaded: {
                item.qq = modelData
                item.qid = modelData.id
            }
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
        anchors.fill: parent
        active: host.dialogs !== null && host.dialogs.waiting !== null
        sourceComponent: CardWaitingDialog { waiting: host.dialogs.waiting }
        onLoaded: item.open()
    }
    Loader {
        anchors.fill: parent
        active: host.dialogs !== null && host.dialogs.summary !== null
        sourceComponent: SaleSummaryDialog { summary: host.dialogs.summary }
        onLoaded: item.open()
    }
    Loader {
        anchors.fill: parent
        active: host.dialogs !== null && host.dialogs.picker !== null
        sourceComponent: TerminalPickerSheet { picker: host.dialogs.picker }
        onLoaded: item.open()
    }

    Component {
        id: tenderSheet
        AppSheet {
            property int qid: -1
            property var qq: host.q
            objectName: "tenderSheet"
            centred: true
            maxWidth: 720
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: ColumnLayout {
                spacing: 16
                RowLayout {
                    Layout.fillWidth: true
                    Text { Layout.fillWidth: true; text: qq.title; color: AppTheme.darkText; font.pixelSize: 22; font.weight: Font.ExtraBold }
                    Text { text: qq.amount; color: AppTheme.darkText; font.pixelSize: 22; font.weight: Font.Bold }
                    AppButton { objectName: "tenderClose"; kind: "text"; text: "✕"; backdrop: AppTheme.darkSurface; onClicked: host.dismiss(qid) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Repeater {
                        model: qq.tiles || []
                        delegate: AppButton {
                            required property var modelData
                            objectName: "tender_" + modelData.value
                            Layout.fillWidth: true
                            implicitHeight: 140
                            kind: "tonal"
                            backdrop: AppTheme.darkSurface
                            text: modelData.label + "\n" + qq.amount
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
            property var qq: host.q
            id: cash
            objectName: "cashDialog"
            title: qq.title
            dismissable: false
            readonly property var line: host.checkout.changeLineFor(field.text, qq.due)
            readonly property bool readable: !isNaN(parseFloat(field.text.trim().replace(/,/g, "."))) &&
                                             parseFloat(field.text.trim().replace(/,/g, ".")) > 0.004
            // With the till's own number pad the field waits for a tap: a pad opened by itself would lie over the
            // note keys, and cash is two taps (CASH, then a note).
            Component.onCompleted: { open(); if (!TouchKeyboard.installed) field.forceActiveFocus() }
            onAnswered: value => value === undefined || value === false ? host.dismiss(qid) : host.reply(qid, value)
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: qq.quick || []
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
                color: cash.line.short ? AppPalette.amber400 : AppTheme.darkText
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
            DialogButtons {
                AppButton { objectName: "takeCash"; text: "Take cash"; enabled: cash.readable; onClicked: cash.answer(field.text) }
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: cash.answer(undefined) }
            }
        }
    }

    Component {
        id: tipSheet
        AppSheet {
            property int qid: -1
            property var qq: host.q
            id: tips
            objectName: "tipSheet"
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: ColumnLayout {
                spacing: 8
                Text { text: qq.title; color: AppTheme.darkText; font.pixelSize: 20; font.weight: Font.ExtraBold }
                Repeater {
                    model: qq.choices || []
                    delegate: AppButton {
                        required property var modelData
                        objectName: "tipChoice"
                        Layout.fillWidth: true
                        kind: "tonal"
                        backdrop: AppTheme.darkSurface
                        text: modelData.label + "    " + modelData.amountText
                        onClicked: tips.answer(modelData.amount)
                    }
                }
                AppButton {
                    objectName: "noTip"
                    visible: qq.noTip === true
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
            property var qq: host.q
            title: qq.title
            text: qq.text
            confirmText: qq.button || "OK"
            Component.onCompleted: open()
            onAnswered: value => host.reply(qid, true)
        }
    }

    Component {
        id: readerFailedDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            id: reader
            title: qq.title
            text: qq.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            DialogButtons {
                AppButton { text: "Try the card again"; onClicked: reader.answer("again") }
                AppButton { kind: "tonal"; text: "Take cash instead"; backdrop: AppTheme.darkSurface; onClicked: reader.answer("cash") }
                AppButton { kind: "text"; text: "Back"; backdrop: AppTheme.darkSurface; onClicked: reader.answer(undefined) }
            }
        }
    }

    Component {
        id: cardFailedDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            id: failed
            objectName: "cardFailedDialog"
            title: qq.title
            text: qq.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            Rectangle {
                width: 48; height: 48; radius: 24
                color: qq.colour === "error" ? AppPalette.red900 : AppPalette.amber900
                Text { anchors.centerIn: parent; text: "!"; font.pixelSize: 24; font.weight: Font.Black; color: "white" }
            }
            DialogButtons {
                AppButton { objectName: "tryAgain"; text: "Try the card again"; onClicked: failed.answer("again") }
                AppButton { visible: qq.manual === true; kind: "tonal"; text: "Record as successful"; backdrop: AppTheme.darkSurface; onClicked: failed.answer("manual") }
                AppButton { objectName: "cashInstead"; kind: "tonal"; text: "Take cash instead"; backdrop: AppTheme.darkSurface; onClicked: failed.answer("cash") }
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: failed.answer("cancel") }
            }
        }
    }

    Component {
        id: byHandDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            id: byHand
            title: qq.title
            text: qq.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            DialogButtons {
                AppButton { objectName: "paymentTaken"; text: "Payment taken"; onClicked: byHand.answer("taken") }
                AppButton { kind: "tonal"; text: "Take cash instead"; backdrop: AppTheme.darkSurface; onClicked: byHand.answer("cash") }
                AppButton { kind: "text"; text: "Not taken"; backdrop: AppTheme.darkSurface; onClicked: byHand.answer("not") }
            }
        }
    }

    Component {
        id: cardTipDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            id: tipQuestion
            title: qq.title
            text: qq.text
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            DialogButtons {
                AppButton { text: qq.yes; onClicked: tipQuestion.answer(true) }
                AppButton { kind: "tonal"; text: qq.only; backdrop: AppTheme.darkSurface; onClicked: tipQuestion.answer(false) }
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: tipQuestion.answer(undefined) }
            }
        }
    }

    Component {
        id: signatureDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            title: qq.title
            text: qq.text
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
            property var qq: host.q
            id: people
            title: qq.title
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
                text: String(qq.count)
            }
        }
    }

    Component {
        id: discountSheet
        AppSheet {
            property int qid: -1
            property var qq: host.q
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
                    Text { text: qq.title; color: AppTheme.darkText; font.pixelSize: 20; font.weight: Font.ExtraBold }
                    AppButton { objectName: "discountScan"; Layout.fillWidth: true; kind: "tonal"; backdrop: AppTheme.darkSurface; text: "⌁ Scan a pass or QR"; onClicked: sheet.answer({ kind: "scan", index: 0 }) }
                    Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine }
                    Repeater {
                        model: qq.rules || []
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
                    Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine; visible: (qq.rules || []).length > 0 }
                    Text { visible: (qq.vip || []).length > 0; text: qq.vipHeading; color: AppTheme.darkTextMuted; font.pixelSize: 14; font.weight: Font.Bold }
                    Repeater {
                        model: qq.vip || []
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
                        model: qq.reasons || []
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
            property var qq: host.q
            id: scope
            title: qq.title
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            DialogButtons {
                AppButton { text: qq.only; onClicked: scope.answer("only") }
                AppButton { kind: "tonal"; backdrop: AppTheme.darkSurface; text: qq.whole; onClicked: scope.answer("whole") }
            }
        }
    }

    Component {
        id: discountAmountDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            id: amount
            objectName: "discountAmountDialog"
            title: qq.title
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
            DialogButtons {
                AppButton { objectName: "applyDiscount"; text: "Apply"; enabled: amount.valid; onClicked: amount.answer({ text: amountField.text, percent: amount.percent }) }
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: amount.answer(undefined) }
            }
        }
    }

    Component {
        id: emailDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            id: email
            title: qq.title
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
            DialogButtons {
                AppButton { text: "Send"; onClicked: email.answer(emailField.text.trim()) }
                AppButton { kind: "text"; text: "Cancel"; backdrop: AppTheme.darkSurface; onClicked: email.answer(undefined) }
            }
        }
    }

    Component {
        id: moneyBackDialog
        AppDialog {
            property int qid: -1
            property var qq: host.q
            id: money
            title: qq.title
            text: qq.text
            dismissable: false
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            DialogButtons {
                AppButton { visible: qq.byCard !== true; text: "Given back"; onClicked: money.answer(true) }
                AppButton { kind: "tonal"; text: "Money kept"; backdrop: AppTheme.darkSurface; onClicked: money.answer(false) }
                AppButton { kind: "text"; text: "Back"; backdrop: AppTheme.darkSurface; onClicked: money.answer(undefined) }
            }
        }
    }
}
