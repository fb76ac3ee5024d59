import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskCheckout

// The kiosk's checkout, pushed over the order screen by "View my order": the basket to review (quantities, change,
// remove), suggested extras, the loyalty card row, the voucher or partner pass row, the name for the order, the
// total and the place button. It owns no basket data: it reads and changes everything through its `state`
// (`CheckoutState`, found through the kiosk role app in the screen tree when not given) and redraws when it
// changes. Placing replaces this page: by the done page (`donePage`, `DoneScreen` unless given) with the done
// page's arguments, or on the pay-first road by the pay screen (`payPage`, the kiosk's `PayScreen` unless given,
// handed the kiosk role app's state and slips and the done page for its end) with {orderId: "", number: "", name,
// amount}. A refusal shows at the bottom in the brand's colour and the place button is enabled again.
//
// What else it takes: `kiosk`, the kiosk's state as the order screen has it (`items`, the menu's items as maps, for
// the item sheet); `sheets`, when given, opens the item sheet (`showItemSheet(item, currency[, line])`), the scan
// sheet (`showCardSheet()`), the reward dialog (`showLoyaltyRewardDialog()`), the voucher sheet
// (`showVoucherSheet()`, answering or promising true when a voucher was taken) and its notice
// (`showVoucherAccepted(value)`); each call is skipped when the sheet is not there.
FocusScope {
    id: screen

    property QtObject kiosk: null
    property var sheets: null
    // None: the kiosk's own pay screen and done page, by their addresses.
    property var payPage: null
    property var donePage: null
    property QtObject state: null
    property string nameText: ""
    property string notice: ""

    readonly property var token: ({ alive: true })
    readonly property string currency: state && state.currency ? state.currency : "GBP"
    readonly property bool hasLines: state !== null && state.lines.length > 0
    readonly property alias nameKeyboard: nameKeys
    readonly property alias noticeTimer: noticeClock

    objectName: "kioskCheckout"
    focus: true

    Component.onCompleted: {
        if (!state)
            state = KioskCheckoutPages.checkoutFor(screen)
    }
    Component.onDestruction: token.alive = false

    function ask(name, a, b, c) {
        if (sheets && typeof sheets[name] === "function")
            return sheets[name](a, b, c)
        return undefined
    }
    function close() {
        const view = screen.StackView.view
        if (view)
            view.pop()
    }
    function place() {
        if (state && state.canPlace)
            state.place(nameText)
    }
    readonly property string doneAddress: "qrc:/Tavrin/KioskCheckout/DoneScreen.qml"
    readonly property string payAddress: "qrc:/Tavrin/KioskPay/PayScreen.qml"

    function replaceBy(page, args) {
        const view = screen.StackView.view
        if (!token.alive || !view || !page)
            return
        const props = Object.assign({ kiosk: screen.kiosk, sheets: screen.sheets }, args)
        view.replace(screen, page, props)
    }
    function showDone(args) {
        const view = screen.StackView.view
        replaceBy(donePage ? donePage : (view ? KioskCheckoutPages.component(view, doneAddress) : null), args)
    }
    // The pay screen with the kiosk's state and slips and, for its end, the done page.
    function showPay(args) {
        const view = screen.StackView.view
        if (payPage) {
            replaceBy(payPage, args)
            return
        }
        const app = KioskCheckoutPages.appAbove(screen)
        if (!view || !app)
            return
        replaceBy(KioskCheckoutPages.component(view, payAddress), Object.assign({
            kioskState: app.kioskState, slips: app.kioskSlips,
            donePage: KioskCheckoutPages.component(view, doneAddress) }, args))
    }
    function itemMap(id) {
        const items = kiosk && kiosk.items ? kiosk.items : []
        for (let i = 0; i < items.length; ++i) {
            if (String(items[i]._id !== undefined ? items[i]._id : items[i].id) === String(id))
                return items[i]
        }
        return null
    }
    function changeLine(line) {
        const item = itemMap(line.foodItemId)
        if (item)
            ask("showItemSheet", item, currency, { key: line.key, quantity: line.quantity, options: line.chosen })
    }
    function tapSuggestion(s) {
        if (!state)
            return
        if (s.opensSheet) {
            const item = itemMap(s.id)
            if (item)
                ask("showItemSheet", item, currency)
        } else {
            state.addSuggestion(s.id)
        }
    }
    function openVoucherSheet() {
        const answer = ask("showVoucherSheet")
        const taken = ok => {
            if (ok === true && token.alive && voucherRow.visible && state)
                ask("showVoucherAccepted", state.voucherOff)
        }
        if (answer && typeof answer.then === "function")
            answer.then(taken)
        else
            taken(answer)
    }

    ScreenFocus {}

    Connections {
        target: screen.state
        ignoreUnknownSignals: true
        function onDoneAsked(args) { screen.showDone(args) }
        function onPayAsked(args) { screen.showPay(args) }
        function onFailed(message) {
            if (!screen.token.alive)
                return
            screen.notice = message
            noticeClock.restart()
        }
    }
    // An app customer's first name is the name for the order.
    Binding {
        target: screen
        property: "nameText"
        value: screen.state ? screen.state.firstName : ""
        when: screen.state !== null && screen.state.firstName !== ""
        restoreMode: Binding.RestoreNone
    }

    Timer {
        id: noticeClock
        interval: 4000
        onTriggered: screen.notice = ""
    }

    KioskNameKeyboard {
        id: nameKeys
        onAnswered: name => screen.nameText = name
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.kioskCream
    }

    // 1. The title bar.
    Rectangle {
        id: titleBar
        objectName: "checkoutTitleBar"
        width: parent.width
        height: 88
        color: AppColors.primary

        Text {
            objectName: "checkoutTitle"
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.right: backButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.language && Strings.t("your_order")
            color: AppTheme.labelOn(AppColors.primary)
            font.pixelSize: 30
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        KioskButton {
            id: backButton
            objectName: "checkoutBack"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            outlined: true
            colour: AppPalette.white
            backdrop: AppColors.primary
            minWidth: 120
            minHeight: 56
            upper: false
            text: "‹  " + (Strings.language && Strings.t("back"))
            onClicked: screen.close()
        }
    }

    // 2. The body.
    ListView {
        id: list
        objectName: "checkoutList"
        visible: screen.hasLines
        anchors.top: titleBar.bottom
        anchors.bottom: foot.top
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        topMargin: 16
        bottomMargin: 16
        spacing: 12
        model: screen.state ? screen.state.lines : []
        header: Item {
            width: list.width
            height: 52
            Row {
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                KioskSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "tick"
                    size: 26
                    colour: AppPalette.green700
                }
                Text {
                    objectName: "checkoutHeading"
                    anchors.verticalCenter: parent.verticalCenter
                    text: screen.state ? screen.state.heading : ""
                    font.pixelSize: 22
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                }
            }
        }
        delegate: CartRow {
            required property var modelData
            x: 20
            width: list.width - 40
            line: modelData
        }
        footer: Suggestions {
            x: 20
            width: list.width - 40
        }
    }

    Column {
        objectName: "checkoutEmpty"
        visible: !screen.hasLines
        anchors.centerIn: list
        width: Math.min(parent.width - 64, 560)
        spacing: 28
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t("basket_empty")
            font.pixelSize: 26
            font.weight: Font.Bold
            color: AppPalette.gray700
        }
        KioskButton {
            objectName: "checkoutStartHere"
            anchors.horizontalCenter: parent.horizontalCenter
            minWidth: 320
            minHeight: 72
            textSize: 22
            text: Strings.language && Strings.t("start_here")
            onClicked: screen.close()
        }
    }

    // 3. The loyalty row, the voucher row and the footer.
    Column {
        id: foot
        anchors.bottom: parent.bottom
        width: parent.width
        spacing: 0

        LoyaltyRow {
            width: parent.width
        }
        VoucherRow {
            id: voucherRow
            width: parent.width
        }
        Footer {
            width: parent.width
        }
    }

    // A refusal, at the bottom of the screen in the brand's colour.
    Rectangle {
        objectName: "checkoutNotice"
        visible: screen.notice !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 48, noticeText.implicitWidth + 48)
        height: noticeText.implicitHeight + 28
        radius: 12
        color: AppColors.primary
        Text {
            id: noticeText
            objectName: "checkoutNoticeText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, screen.width - 96)
            wrapMode: Text.WordWrap
            text: screen.notice
            color: AppTheme.labelOn(AppColors.primary)
            font.pixelSize: 18
            font.weight: Font.Bold
        }
    }

    // A round 40 x 40 minus or plus, inside a 48 px touch area.
    component Step: Button {
        id: step
        property string sign: "+"
        objectName: "_Step"
        width: 48
        height: 48
        padding: 0
        focusPolicy: Qt.NoFocus
        contentItem: Item {}
        background: Item {
            Rectangle {
                objectName: "_StepDisc"
                anchors.centerIn: parent
                width: 40
                height: 40
                radius: 20
                color: step.down ? AppPalette.kioskBeige : AppPalette.white
                border.color: AppPalette.gray400
                border.width: 2
                Text {
                    anchors.centerIn: parent
                    text: step.sign
                    font.pixelSize: 24
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                }
            }
        }
    }

    // A small outlined action; destructive ones in red.
    component LineAction: Button {
        id: action
        property string sign: ""
        property string label: ""
        property bool destructive: false
        readonly property color ink: destructive ? AppTheme.readable(AppPalette.red700, AppPalette.white)
                                                 : AppPalette.gray800
        objectName: "_LineAction"
        height: 48
        leftPadding: 14
        rightPadding: 16
        focusPolicy: Qt.NoFocus
        contentItem: Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: action.sign
                font.pixelSize: 18
                color: action.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: action.label
                font.pixelSize: 16
                font.weight: Font.Bold
                color: action.ink
            }
        }
        background: Rectangle {
            radius: 24
            color: action.down ? AppPalette.kioskCream : AppPalette.white
            border.color: action.ink
            border.width: 1
        }
    }

    // One basket line.
    component CartRow: Rectangle {
        id: row
        property var line: ({})
        objectName: "_CartRow"
        height: Math.max(info.implicitHeight, side.implicitHeight) + 32
        radius: 16
        color: AppPalette.white
        border.color: AppPalette.kioskBeige

        KioskPicture {
            id: picture
            x: 16
            y: 16
            width: 48
            height: 48
            radius: 8
            source: row.line.image || ""
            requestWidth: 120
            signSize: 22
        }
        Column {
            id: info
            anchors.left: picture.right
            anchors.leftMargin: 14
            anchors.right: side.left
            anchors.rightMargin: 12
            y: 16
            spacing: 4
            Text {
                objectName: "cartRowName"
                width: parent.width
                text: row.line.name || ""
                font.pixelSize: 20
                font.weight: Font.Black
                color: AppPalette.nearBlack
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "cartRowReward"
                visible: row.line.reward === true
                width: parent.width
                wrapMode: Text.WordWrap
                text: "🎁 Free Wrap Reward applied (-" + Strings.price(screen.currency, row.line.basePrice || 0) + ")"
                font.pixelSize: 16
                font.weight: Font.Bold
                color: AppTheme.readable(AppPalette.green700, AppPalette.white)
            }
            Text {
                objectName: "cartRowEach"
                text: Strings.language && Strings.price(screen.currency, row.line.unitPrice || 0) + " each"
                font.pixelSize: 16
                color: AppPalette.gray700
            }
            Repeater {
                model: row.line.options || []
                delegate: Text {
                    required property string modelData
                    objectName: "cartRowOption"
                    width: info.width
                    wrapMode: Text.WordWrap
                    text: modelData
                    font.pixelSize: 16
                    color: AppPalette.gray700
                }
            }
            Row {
                spacing: 10
                topPadding: 4
                LineAction {
                    objectName: "cartRowChange"
                    sign: "✎"
                    label: Strings.language && Strings.t("change")
                    onClicked: screen.changeLine(row.line)
                }
                LineAction {
                    objectName: "cartRowRemove"
                    sign: "✕"
                    label: Strings.language && Strings.t("remove")
                    destructive: true
                    onClicked: screen.state.setQuantity(row.line.key, 0)
                }
            }
        }
        Column {
            id: side
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 16
            spacing: 6
            Text {
                objectName: "cartRowTotal"
                property bool whole: true
                anchors.right: parent.right
                text: Strings.language && Strings.price(screen.currency, row.line.total || 0)
                font.pixelSize: 20
                font.weight: Font.Black
                color: AppPalette.nearBlack
            }
            Row {
                spacing: 2
                Step {
                    objectName: "cartRowMinus"
                    sign: "−"
                    onClicked: screen.state.setQuantity(row.line.key, row.line.quantity - 1)
                }
                Text {
                    objectName: "cartRowQuantity"
                    width: 36
                    height: 48
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: row.line.quantity || 0
                    font.pixelSize: 20
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                }
                Step {
                    objectName: "cartRowPlus"
                    sign: "+"
                    onClicked: screen.state.setQuantity(row.line.key, row.line.quantity + 1)
                }
            }
        }
    }

    // The suggested extras, three to a row.
    component Suggestions: Column {
        id: panel
        readonly property var items: screen.state ? screen.state.suggestions : []
        readonly property real tile: (width - 24) / 3
        objectName: "_Suggestions"
        visible: items.length > 0
        height: visible ? implicitHeight : 0
        topPadding: 12
        spacing: 12
        Text {
            objectName: "suggestionsHeading"
            text: Strings.language && Strings.t("you_might_like")
            font.pixelSize: 22
            font.weight: Font.Black
            color: AppPalette.nearBlack
        }
        Flow {
            width: panel.width
            spacing: 12
            Repeater {
                model: panel.items
                delegate: Button {
                    id: tileButton
                    required property var modelData
                    objectName: "suggestion." + modelData.id
                    width: panel.tile
                    height: panel.tile * 0.78 + names.implicitHeight + 20
                    padding: 0
                    focusPolicy: Qt.NoFocus
                    onClicked: screen.tapSuggestion(modelData)
                    background: Rectangle {
                        radius: 14
                        color: tileButton.down ? AppPalette.kioskCream : AppPalette.white
                        border.color: AppPalette.kioskBeige
                    }
                    contentItem: Item {
                        KioskPicture {
                            id: tilePicture
                            width: parent.width
                            height: panel.tile * 0.78
                            radius: 14
                            source: tileButton.modelData.image || ""
                            requestWidth: 420
                        }
                        Column {
                            id: names
                            anchors.top: tilePicture.bottom
                            anchors.topMargin: 8
                            x: 10
                            width: parent.width - 20
                            spacing: 2
                            Text {
                                width: parent.width
                                text: tileButton.modelData.name
                                font.pixelSize: 16
                                font.weight: Font.Bold
                                color: AppPalette.nearBlack
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Row {
                                spacing: 6
                                Text {
                                    visible: tileButton.modelData.wasPrice > 0
                                    text: Strings.language && Strings.price(screen.currency, tileButton.modelData.wasPrice)
                                    font.pixelSize: 16
                                    font.strikeout: true
                                    color: AppPalette.gray700
                                }
                                Text {
                                    objectName: "suggestionPrice"
                                    text: "+" + (Strings.language && Strings.price(screen.currency, tileButton.modelData.price))
                                    font.pixelSize: 16
                                    font.weight: Font.Black
                                    color: AppTheme.readable(AppColors.primary, AppPalette.white)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The loyalty card row.
    component LoyaltyRow: Item {
        id: loyalty
        readonly property var row: screen.state ? screen.state.loyalty : ({})
        objectName: "_LoyaltyRow"
        visible: row.kind === "scan" || row.kind === "card"
        height: !visible ? 0 : row.kind === "scan" ? 80 : card.height + 16

        KioskButton {
            objectName: "loyaltyScan"
            visible: loyalty.row.kind === "scan"
            x: 20
            y: 12
            width: parent.width - 40
            outlined: true
            upper: false
            textSize: 18
            colour: AppPalette.kioskDarkGold
            text: "★  " + (loyalty.row.scanLabel || "")
            onClicked: screen.ask("showCardSheet")
        }
        Rectangle {
            id: card
            objectName: "loyaltyCard"
            visible: loyalty.row.kind === "card"
            x: 20
            y: 8
            width: parent.width - 40
            height: Math.max(64, cardText.implicitHeight + 20)
            radius: 14
            color: loyalty.row.tinted ? AppPalette.green50 : AppPalette.white
            border.color: loyalty.row.tinted ? AppPalette.green600 : AppPalette.kioskBeige

            MouseArea {
                anchors.fill: parent
                enabled: loyalty.row.opensDialog === true
                onClicked: screen.ask("showLoyaltyRewardDialog")
            }
            Column {
                id: cardText
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: cardButtons.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "loyaltyName"
                    width: parent.width
                    elide: Text.ElideRight
                    text: "★  " + (loyalty.row.name || "")
                    font.pixelSize: 18
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                }
                Text {
                    objectName: "loyaltyStatus"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: loyalty.row.status || ""
                    font.pixelSize: 16
                    color: AppTheme.readable(AppPalette.gray700, card.color)
                }
            }
            Row {
                id: cardButtons
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                KioskButton {
                    objectName: "loyaltyUseReward"
                    visible: loyalty.row.useButton === true
                    anchors.verticalCenter: parent.verticalCenter
                    minWidth: 120
                    minHeight: 48
                    textSize: 16
                    colour: AppPalette.green700
                    text: "Use Reward"
                    onClicked: screen.state.applyLoyaltyReward()
                }
                CloseButton {
                    objectName: "loyaltyForget"
                    tip: "Remove card"
                    onClicked: screen.state.forgetLoyalty()
                }
            }
        }
    }

    // A round close button with its tooltip.
    component CloseButton: Button {
        id: closer
        property string tip: ""
        width: 48
        height: 48
        padding: 0
        focusPolicy: Qt.NoFocus
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        contentItem: Text {
            text: "✕"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 20
            font.weight: Font.Black
            color: AppPalette.gray800
        }
        background: Rectangle {
            radius: 24
            color: closer.down ? AppPalette.kioskBeige : "transparent"
        }
    }

    // The voucher or partner pass row.
    component VoucherRow: Item {
        id: voucher
        readonly property var row: screen.state ? screen.state.voucher : ({})
        objectName: "_VoucherRow"
        visible: row.kind !== undefined && row.kind !== ""
        height: visible ? 76 : 0

        Row {
            objectName: "voucherChecking"
            visible: voucher.row.kind === "checking"
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                running: parent.visible
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: voucher.row.label || ""
                font.pixelSize: 18
                color: AppPalette.gray800
            }
        }
        Rectangle {
            objectName: "voucherApplied"
            visible: voucher.row.kind === "pass" || voucher.row.kind === "voucher"
            x: 20
            y: 6
            width: parent.width - 40
            height: 64
            radius: 14
            color: AppPalette.white
            border.color: AppPalette.green600
            Text {
                objectName: "voucherLabel"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: voucherOff.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: (voucher.row.kind === "pass" ? "★  " : "✓  ") + (voucher.row.label || "")
                font.pixelSize: 18
                font.weight: Font.Bold
                color: AppTheme.readable(AppPalette.green800, AppPalette.white)
            }
            Text {
                id: voucherOff
                objectName: "voucherOff"
                property bool whole: true
                anchors.right: voucherClose.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: voucher.row.off || ""
                font.pixelSize: 18
                font.weight: Font.Black
                color: AppTheme.readable(AppPalette.green800, AppPalette.white)
            }
            CloseButton {
                id: voucherClose
                objectName: "voucherRemove"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                tip: "Remove"
                onClicked: {
                    if (voucher.row.kind === "pass")
                        screen.state.releasePartnerPass()
                    else
                        screen.state.releaseVoucher()
                }
            }
        }
        KioskButton {
            objectName: "voucherButton"
            visible: voucher.row.kind === "button"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 40
            minHeight: 56
            outlined: true
            upper: false
            textSize: 18
            colour: AppPalette.gray800
            text: "▦  " + (voucher.row.label || "")
            onClicked: screen.openVoucherSheet()
        }
    }

    // The name, the total and the place button.
    component Footer: Rectangle {
        id: footer
        readonly property bool busy: screen.state !== null && screen.state.busy
        objectName: "_Footer"
        height: footColumn.implicitHeight + 32
        color: AppPalette.white

        Rectangle {
            width: parent.width
            height: 1
            color: AppPalette.kioskBeige
        }
        Column {
            id: footColumn
            x: 20
            y: 16
            width: parent.width - 40
            spacing: 10

            Rectangle {
                objectName: "nameChip"
                visible: screen.state !== null && screen.state.firstName !== ""
                width: chipText.implicitWidth + 40
                height: 52
                radius: 26
                color: AppPalette.kioskCream
                border.color: AppPalette.kioskBeige
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: "☺  " + (screen.state ? screen.state.firstName : "")
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: AppPalette.nearBlack
                }
            }
            Button {
                id: nameField
                objectName: "nameField"
                visible: !(screen.state !== null && screen.state.firstName !== "")
                width: parent.width
                height: 56
                focusPolicy: Qt.NoFocus
                onClicked: nameKeys.askNameWithKeyboard(screen.nameText)
                contentItem: Text {
                    objectName: "nameFieldText"
                    leftPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: "☺  " + (screen.nameText !== "" ? screen.nameText
                                                          : (Strings.language && Strings.t("name_for_order")))
                    font.pixelSize: 18
                    font.weight: screen.nameText !== "" ? Font.Bold : Font.Normal
                    color: screen.nameText !== "" ? AppPalette.nearBlack : AppPalette.gray700
                }
                background: Rectangle {
                    radius: 12
                    color: AppPalette.white
                    border.color: AppPalette.gray400
                }
            }
            Item {
                width: parent.width
                height: totalText.implicitHeight
                Text {
                    anchors.left: parent.left
                    text: Strings.language && Strings.t("total")
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: AppPalette.nearBlack
                }
                Text {
                    id: totalText
                    objectName: "checkoutTotal"
                    property bool whole: true
                    anchors.right: parent.right
                    text: Strings.language && Strings.price(screen.currency, screen.state ? screen.state.payable : 0)
                    font.pixelSize: 26
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                }
            }
            Text {
                objectName: "payAtCounter"
                width: parent.width
                wrapMode: Text.WordWrap
                text: Strings.language && Strings.t("pay_at_the_counter")
                font.pixelSize: 16
                color: AppPalette.gray700
            }
            KioskButton {
                id: placeButton
                objectName: "placeOrder"
                width: parent.width
                height: 62
                enabled: screen.state !== null && screen.state.canPlace
                // A disabled button is drawn grey, its label still readable on it.
                colour: enabled || footer.busy ? AppColors.primary : AppPalette.gray600
                text: footer.busy ? "" : (Strings.language && Strings.t("place_order"))
                onClicked: screen.place()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    visible: footer.busy
                    running: visible
                    palette.dark: AppPalette.white
                }
            }
        }
    }
}
