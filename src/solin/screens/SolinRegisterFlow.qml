import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// The registration of a new stand-alone shop, opened on top of the welcome screen: five pages from the shop's
// details to the printer and card machine, then the ready screen on top. Once the codes are checked there is no
// way back to the first two pages; the system's back gesture closes the flow only from the first page.
FocusScope {
    id: flow

    readonly property alias state: registration
    readonly property StackView stack: StackView.view
    readonly property bool shown: stack !== null && (StackView.status === StackView.Active || StackView.status === StackView.Activating)

    objectName: "solinRegisterFlow"

    SolinRegisterState {
        id: registration
        onCloseRequested: if (flow.shown) flow.stack.pop()
        onReadyRequested: rows => { if (flow.shown) flow.stack.push(ready, { "rows": rows }) }
        onNotice: text => Solin.showNotice(text, 3000)
    }

    Component {
        id: ready
        SolinReadyScreen {}
    }

    ScreenFocus {}
    Keys.onBackPressed: event => { registration.backGesture(); event.accepted = true }
    Keys.onEscapePressed: event => { registration.backGesture(); event.accepted = true }

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: [shopPage, codesPage, cardsPage, menuPage, hardwarePage][registration.page]
    }

    // --- 1: the shop --------------------------------------------------------------------------------------------
    Component {
        id: shopPage
        SolinStepPage {
            id: shopStep
            objectName: "solin.step1"
            step: 1
            showBack: true
            onBack: registration.back()
            title: "Your shop"
            lead: "We send a code to your e-mail and phone to check they are yours."

            // A failed check brings the first field marked in red into view, on any window size.
            Connections {
                target: registration
                function onFieldsRefused() { Qt.callLater(shopStep.revealFirstError) }
            }
            function revealFirstError() {
                const fields = [["name", nameField], ["kind", kindBlock], ["postcode", postcodeField],
                                ["email", emailField], ["phone", phoneField], ["password", passwordField],
                                ["terms", termsBlock]]
                for (const [key, item] of fields) {
                    if ((registration.fieldErrors[key] || "") === "")
                        continue
                    shopStep.reveal(item)
                    return
                }
            }

            SolinField {
                id: nameField
                objectName: "solin.name"
                label: "Business name"
                hint: "As it appears on your sign"
                capitalisation: 1
                text: registration.businessName
                error: registration.fieldErrors.name || ""
                onEdited: text => registration.businessName = text
                onSubmitted: postcodeField.entry.forceActiveFocus()
            }
            Column {
                id: kindBlock
                width: parent.width
                spacing: 6
                Text {
                    text: "Kind of shop"
                    color: SolinColors.label
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Row {
                    id: chips
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: [["cafe", "Cafe"], ["takeaway", "Takeaway"], ["restaurant", "Restaurant"], ["bar", "Bar"]]
                        delegate: SolinKindChip {
                            required property var modelData
                            objectName: "solin.kind." + modelData[0]
                            width: (chips.width - 3 * chips.spacing) / 4
                            label: modelData[1]
                            chosen: registration.kind === modelData[0]
                            onTapped: registration.chooseKind(modelData[0])
                        }
                    }
                }
                Text {
                    objectName: "solin.kind.error"
                    visible: (registration.fieldErrors.kind || "") !== ""
                    text: registration.fieldErrors.kind || ""
                    color: SolinColors.error
                    font.pixelSize: 14
                }
            }
            SolinField {
                id: postcodeField
                objectName: "solin.postcode"
                label: "Postcode"
                hint: "e.g. L1 4DQ"
                capitalisation: 2
                maximumLength: 10
                text: registration.postcode
                error: registration.fieldErrors.postcode || ""
                onEdited: text => registration.postcode = text
                onSubmitted: emailField.entry.forceActiveFocus()
            }
            SolinField {
                id: emailField
                objectName: "solin.email"
                label: "E-mail"
                hint: "you@yourshop.co.uk"
                emailKeyboard: true
                text: registration.email
                error: registration.fieldErrors.email || ""
                onEdited: text => registration.email = text
                onSubmitted: phoneField.entry.forceActiveFocus()
            }
            SolinField {
                id: phoneField
                objectName: "solin.phone"
                label: "Mobile number"
                prefix: "+44"
                hint: "7700 900000"
                maximumLength: 16
                validator: RegularExpressionValidator { regularExpression: /[0-9 +]*/ }
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: registration.phone
                error: registration.fieldErrors.phone || ""
                onEdited: text => registration.phone = text
                onSubmitted: passwordField.entry.forceActiveFocus()
            }
            SolinField {
                id: passwordField
                objectName: "solin.password"
                label: "Password"
                hint: "At least 8 characters"
                obscure: !registration.passwordShown
                text: registration.password
                error: registration.fieldErrors.password || ""
                onEdited: text => registration.password = text
                onSubmitted: registration.sendCodes()
                suffix: Component {
                    SolinShowButton {
                        shown: registration.passwordShown
                        onFlip: registration.passwordShown = !registration.passwordShown
                    }
                }
            }
            Column {
                id: termsBlock
                width: parent.width
                spacing: 4
                Rectangle {
                    id: termsRow
                    objectName: "solin.terms"
                    width: parent.width
                    height: 48
                    color: "transparent"
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: "I agree to the Terms and Privacy Policy."
                    Accessible.checked: registration.termsTicked
                    Rectangle {
                        id: tick
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        radius: 6
                        color: registration.termsTicked ? AppColors.primary : "transparent"
                        border.width: registration.termsTicked ? 0 : 2
                        border.color: SolinColors.radio
                        Text {
                            anchors.centerIn: parent
                            visible: registration.termsTicked
                            text: "✓"
                            color: AppTheme.labelOn(AppColors.primary)
                            font.pixelSize: 16
                            font.bold: true
                        }
                    }
                    Row {
                        id: termsText
                        anchors.left: tick.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Text { text: "I agree to the "; color: SolinColors.text; font.pixelSize: 15 }
                        Text { id: termsWord; text: "Terms"; color: SolinColors.text; font.pixelSize: 15; font.underline: true }
                        Text { text: " and "; color: SolinColors.text; font.pixelSize: 15 }
                        Text { id: privacyWord; text: "Privacy Policy"; color: SolinColors.text; font.pixelSize: 15; font.underline: true }
                        Text { text: "."; color: SolinColors.text; font.pixelSize: 15 }
                    }
                    // One tap area for the row; a tap on either underlined word does not tick the box.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: mouse => {
                            for (const word of [termsWord, privacyWord]) {
                                const p = word.mapFromItem(termsRow, mouse.x, mouse.y)
                                if (p.x >= 0 && p.x <= word.width)
                                    return
                            }
                            registration.setTerms(!registration.termsTicked)
                        }
                    }
                }
                Text {
                    objectName: "solin.terms.error"
                    visible: (registration.fieldErrors.terms || "") !== ""
                    text: registration.fieldErrors.terms || ""
                    color: SolinColors.error
                    font.pixelSize: 14
                }
            }

            actions: [
                SolinErrorText { objectName: "solin.error"; message: registration.error },
                SolinPrimaryButton {
                    objectName: "solin.sendCodes"
                    text: registration.busy ? "Sending…" : "Send codes"
                    enabled: !registration.busy
                    onClicked: registration.sendCodes()
                }
            ]
        }
    }

    // --- 2: the codes -------------------------------------------------------------------------------------------
    Component {
        id: codesPage
        SolinStepPage {
            objectName: "solin.step2"
            step: 2
            showBack: true
            onBack: registration.back()
            title: "Check your codes"
            lead: "Each code works for 10 minutes."

            SolinCodeCard {
                icon: "✉"
                title: "E-mail code"
                line: "Sent to the address you gave, from codes@tavrin.app"
                boxName: "solin.emailCode"
                boxLabel: "E-mail code"
                boxFocus: true
                code: registration.emailCode
                onCodeEdited: text => registration.emailCode = text
                leftSide: Text {
                    text: "Not arrived? Look in spam."
                    color: SolinColors.secondary
                    font.pixelSize: 14
                }
                rightSide: Loader {
                    sourceComponent: registration.emailWait === 0 ? resendEmail : emailCountdown
                }
                Component {
                    id: resendEmail
                    SolinQuietButton {
                        objectName: "solin.resendEmail"
                        text: "Send again"
                        backdropColour: SolinColors.panel
                        enabled: !registration.busy
                        onClicked: registration.resend("email")
                    }
                }
                Component {
                    id: emailCountdown
                    Text {
                        objectName: "solin.resendEmail.wait"
                        text: "Send again in " + registration.clock(registration.emailWait)
                        color: SolinColors.secondary
                        font.pixelSize: 14
                    }
                }
            }
            SolinCodeCard {
                visible: registration.smsRequired
                icon: "☎"
                title: "Text message code"
                line: "Sent to your mobile number"
                boxName: "solin.smsCode"
                boxLabel: "Text message code"
                code: registration.smsCode
                onCodeEdited: text => registration.smsCode = text
                leftSide: Loader {
                    sourceComponent: registration.smsWait === 0 ? resendSms : smsCountdown
                }
                rightSide: SolinQuietButton {
                    objectName: "solin.wrongNumber"
                    text: "Wrong number?"
                    backdropColour: SolinColors.panel
                    enabled: !registration.busy
                    onClicked: registration.back()
                }
                Component {
                    id: resendSms
                    SolinQuietButton {
                        objectName: "solin.resendSms"
                        text: "Send again"
                        backdropColour: SolinColors.panel
                        enabled: !registration.busy
                        onClicked: registration.resend("sms")
                    }
                }
                Component {
                    id: smsCountdown
                    Text {
                        objectName: "solin.resendSms.wait"
                        text: "Send again in " + registration.clock(registration.smsWait)
                        color: SolinColors.secondary
                        font.pixelSize: 14
                    }
                }
            }

            actions: [
                SolinErrorText { objectName: "solin.error"; message: registration.error },
                SolinPrimaryButton {
                    objectName: "solin.verify"
                    text: registration.busy ? "Checking…" : "Verify"
                    enabled: !registration.busy
                    onClicked: registration.verify()
                }
            ]
        }
    }

    // --- 3: cards -----------------------------------------------------------------------------------------------
    Component {
        id: cardsPage
        SolinStepPage {
            objectName: "solin.step3"
            step: 3
            title: "Taking cards"
            lead: "How do you take card payments?"

            SolinChoiceCard {
                objectName: "solin.dojoYes"
                title: "Dojo"
                chosen: registration.cardChoice === "dojo"
                onTapped: registration.chooseCards("dojo")
            }
            SolinChoiceCard {
                objectName: "solin.zettle"
                title: "Zettle"
                description: "Card payments go from the till to your Zettle reader. On this device the reader is not available yet, so card sales are written down until it is."
                chosen: registration.cardChoice === "zettle"
                onTapped: registration.chooseCards("zettle")
            }
            SolinChoiceCard {
                objectName: "solin.dojoNo"
                title: "Another card machine"
                description: "Card sales are written down; you take the money on your own machine."
                chosen: registration.cardChoice === "other"
                onTapped: registration.chooseCards("other")
            }
            Column {
                width: parent.width
                spacing: 10
                visible: registration.cardChoice === "dojo"
                SolinField {
                    objectName: "solin.mid"
                    label: "Dojo merchant ID (MID)"
                    hint: "Printed on your Dojo card receipts"
                    monospace: true
                    digitsOnly: true
                    maximumLength: 20
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    text: registration.dojoMid
                    onEdited: text => registration.dojoMid = text
                    onSubmitted: registration.saveCards()
                }
                Item {
                    width: parent.width
                    height: photoButton.height
                    SolinOutlineButton {
                        id: photoButton
                        glyph: "◎"
                        label: "Photograph a Dojo receipt"
                        enabled: false
                    }
                    SolinPill {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Coming soon"
                    }
                }
                Text {
                    text: "Not to hand? Add it later in Settings."
                    color: SolinColors.secondary
                    font.pixelSize: 14
                }
            }

            actions: [
                SolinErrorText { objectName: "solin.error"; message: registration.error },
                SolinPrimaryButton {
                    objectName: "solin.dojoContinue"
                    text: registration.busy ? "Saving…" : "Continue"
                    enabled: !registration.busy
                    onClicked: registration.saveCards()
                },
                SolinQuietButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "solin.skipCards"
                    text: "Skip for now"
                    enabled: !registration.busy
                    onClicked: registration.skipCards()
                }
            ]
        }
    }

    // --- 4: the menu --------------------------------------------------------------------------------------------
    Component {
        id: menuPage
        SolinStepPage {
            objectName: "solin.step4"
            step: 4
            showBack: true
            onBack: registration.back()
            title: "Your menu"
            lead: "Pick one. You can change everything later in Menu."

            SolinChoiceCard {
                objectName: "solin.menuVesko"
                icon: "◎"
                comingSoon: true
                enabled: false
                title: "Vesko will help you set up"
                description: "Our setup assistant builds your menu from your photos or a PDF, and e-mails you when it is ready to check. It is not instant."
            }
            SolinChoiceCard {
                objectName: "solin.menuStarter"
                icon: "☰"
                title: "Start from a starter menu"
                description: "Ready-made categories and items for a cafe, takeaway or restaurant. You set the prices."
                chosen: registration.menuChoice === "starter"
                onTapped: registration.chooseMenu("starter")
            }
            SolinChoiceCard {
                objectName: "solin.menuEmpty"
                icon: "✎"
                title: "Type it in myself"
                description: "Start empty and add your items on the till."
                chosen: registration.menuChoice === "empty"
                onTapped: registration.chooseMenu("empty")
            }
            SolinNote {
                icon: "ℹ"
                text: "Nothing Vesko sets up goes on sale until you have checked it. A price we cannot read is left empty, never guessed."
            }

            actions: [
                SolinPrimaryButton {
                    objectName: "solin.menuContinue"
                    text: registration.menuChoice === "starter" ? "Use the starter menu" : "Continue"
                    enabled: !registration.busy
                    onClicked: registration.saveMenu()
                }
            ]
        }
    }

    // --- 5: printer and card machine ----------------------------------------------------------------------------
    Component {
        id: hardwarePage
        SolinStepPage {
            objectName: "solin.step5"
            step: 5
            showBack: true
            onBack: registration.back()
            title: "Printer and card machine"
            lead: "Both can wait. You can sell without them."

            SolinHardwareCard {
                icon: "▤"
                title: "Receipt printer"
                Text {
                    width: parent.width
                    text: "Turn the printer on. We look for it on Bluetooth and on your Wi-Fi."
                    color: SolinColors.secondary
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
                // The printer screen's search: it says what answered, or how to add the printer by its address.
                SolinPrinterSearchState {
                    id: printerSearch
                }
                SolinOutlineButton {
                    objectName: "solin.findPrinter"
                    label: printerSearch.looking ? "Looking…" : "Find my printer"
                    backdropColour: SolinColors.panel
                    enabled: !printerSearch.looking
                    onClicked: printerSearch.find()
                }
                Text {
                    objectName: "solin.printerFound"
                    width: parent.width
                    visible: text !== ""
                    text: printerSearch.line
                    color: SolinColors.secondary
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
            SolinHardwareCard {
                objectName: "solin.zettlePanel"
                visible: registration.cardChoice === "zettle"
                icon: "▭"
                title: "Zettle card reader"
                Text {
                    width: parent.width
                    text: "The Zettle reader is not available on this device yet. Take cards on the reader and the till writes the sale down."
                    color: SolinColors.secondary
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
            SolinHardwareCard {
                objectName: "solin.dojoPanel"
                visible: registration.cardChoice === "dojo"
                icon: "▭"
                title: "Dojo card machine"
                Text {
                    text: "Dojo API key"
                    color: SolinColors.label
                    font.pixelSize: 15
                }
                AppTextField {
                    width: parent.width
                    enabled: false
                    echoMode: TextInput.Password
                    placeholderText: "From your Dojo account"
                    placeholderTextColor: AppTheme.readable(SolinColors.hint, SolinColors.field)
                    background: Rectangle { radius: 10; color: SolinColors.field }
                }
                Text {
                    width: parent.width
                    text: "The key stays on this device. It is never sent to us."
                    color: SolinColors.secondary
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
                Row {
                    width: parent.width
                    spacing: 10
                    SolinOutlineButton {
                        width: (parent.width - 10) / 2
                        label: "Find machines"
                        backdropColour: SolinColors.panel
                        enabled: false
                    }
                    SolinOutlineButton {
                        width: (parent.width - 10) / 2
                        label: "Test payment"
                        backdropColour: SolinColors.panel
                        enabled: false
                    }
                }
            }

            actions: [
                SolinPrimaryButton {
                    objectName: "solin.finish"
                    text: "Finish"
                    onClicked: registration.finish()
                },
                SolinQuietButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "solin.later"
                    text: "Do this later"
                    onClicked: registration.finish()
                }
            ]
        }
    }
}
