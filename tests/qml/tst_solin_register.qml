import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Solin
import "elements.js" as E

// The registration of a new stand-alone shop against the fake account service: what each page checks before it
// asks, its busy labels, the codes' countdown, the back rules, and the ready screen it ends on.
Item {
    id: scene
    width: 1280
    height: 800

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Rectangle { objectName: "welcomeBelow"; color: "black" }
    }

    Component {
        id: flowPage
        SolinRegisterFlow {}
    }

    TestCase {
        name: "SolinRegister"
        when: windowShown

        property var flow: null

        function init() {
            TestShell.solinSignOut()
            TestShell.resetCloud()
            tryCompare(stack, "busy", false)
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            flow = stack.push(flowPage, {}, StackView.Immediate)
            flow.state.tickMs = 10
        }

        function shown(name) {
            let found = null
            tryVerify(() => (found = E.findShown(stack.currentItem, name)) !== null, 5000, name)
            waitForItemPolished(found)
            return found
        }

        // Scrolls the page so that `item` is in view.
        function reveal(pageName, item) {
            const scroller = shown(pageName).scroller
            const y = item.mapToItem(scroller.contentItem, 0, 0).y
            scroller.contentY = Math.max(0, Math.min(y - 20, scroller.contentHeight - scroller.height))
            waitForItemPolished(item)
        }

        function fillShop() {
            const s = flow.state
            s.businessName = "Joe's Café"
            s.chooseKind("cafe")
            s.postcode = "l1 4dq"
            s.email = " joe@example.com "
            s.phone = "07700 900000"
            s.password = "eight ch"
            s.setTerms(true)
        }

        function answerRegistration(sms) {
            TestShell.answer("POST", "/api/solin/register/start", 200,
                             JSON.stringify({ "registrationId": "r-1", "smsRequired": sms }), 200)
        }

        function toCodes(sms) {
            fillShop()
            answerRegistration(sms)
            mouseClick(shown("solin.sendCodes"))
            shown("solin.step2")
        }

        function toCards() {
            toCodes(false)
            TestShell.answer("POST", "/api/solin/register/verify", 200, JSON.stringify({
                "token": "tok-new", "account": { "id": "acc-77", "businessName": "Joe's Café" } }))
            flow.state.emailCode = "123456"
            mouseClick(shown("solin.verify"))
            shown("solin.step3")
        }

        function test_everyFaultIsMarkedAtOnceAndChoosingAKindRemovesOnlyItsMessage() {
            mouseClick(shown("solin.sendCodes"))
            compare(Object.keys(flow.state.fieldErrors).sort(),
                    ["email", "kind", "name", "password", "phone", "postcode", "terms"])
            compare(flow.state.error, "Check the fields marked in red.")
            compare(shown("solin.error").text, "Check the fields marked in red.")
            compare(shown("solin.email.error").text, "Enter an e-mail address, e.g. you@yourshop.co.uk.")
            mouseClick(shown("solin.kind.bar"))
            compare(flow.state.kind, "bar")
            compare(Object.keys(flow.state.fieldErrors).sort(), ["email", "name", "password", "phone", "postcode", "terms"])
            compare(TestShell.requestCount("/api/solin/register/start"), 0)
            compare(Look.faults(flow, "solin-step1-faults-1280x800"), [])
        }

        function test_theTermsRowTicksTheBoxButTheUnderlinedWordsDoNot() {
            const row = shown("solin.terms")
            reveal("solin.step1", row)
            mouseClick(row, 10, row.height / 2)
            verify(flow.state.termsTicked)
            mouseClick(row, row.width - 10, row.height / 2)
            verify(!flow.state.termsTicked)
        }

        function test_sendingCodesShowsItsBusyLabelAndOpensTheCodesPage() {
            fillShop()
            answerRegistration(false)
            const button = shown("solin.sendCodes")
            mouseClick(button)
            compare(button.text, "Sending…")
            verify(!button.enabled)
            shown("solin.step2")
            const sent = JSON.parse(TestShell.bodiesTo("POST", "/api/solin/register/start")[0])
            compare(sent.businessName, "Joe's Café")
            compare(sent.postcode, "L1 4DQ")
            compare(sent.email, "joe@example.com")
            compare(sent.phone, "+447700900000")
            compare(sent.password, "eight ch")
            compare(sent.acceptedTerms, true)
            compare(sent.deviceId.length, 32)
            // Only the e-mail panel: no text code was asked for.
            verify(E.findShown(stack.currentItem, "solin.smsCode") === null)
            compare(Look.faults(flow, "solin-step2-1280x800"), [])
        }

        function test_aRefusalShowsTheServicesMessageAndKeepsWhatWasTyped() {
            fillShop()
            TestShell.answer("POST", "/api/solin/register/start", 409,
                             JSON.stringify({ "error": "That e-mail has an account. Sign in instead.", "code": "email_taken" }))
            mouseClick(shown("solin.sendCodes"))
            tryCompare(flow.state, "error", "That e-mail has an account. Sign in instead.")
            compare(flow.state.page, 0)
            verify(!flow.state.busy)
            compare(shown("solin.name.entry").text, "Joe's Café")
        }

        function test_theCountdownRunsDownToSendAgain() {
            toCodes(true)
            verify(E.findShown(stack.currentItem, "solin.smsCode") !== null)
            verify(flow.state.emailWait > 0 && flow.state.emailWait <= 30)
            tryCompare(flow.state, "emailWait", 0, 5000)
            tryCompare(flow.state, "smsWait", 0)
            shown("solin.resendEmail")
            shown("solin.resendSms")
            compare(registrationClock(65), "1:05")
            compare(registrationClock(600), "10:00")
            compare(registrationClock(30), "0:30")
        }

        function registrationClock(seconds) { return flow.state.clock(seconds) }

        function test_resendWaitsAsTheServiceSays() {
            toCodes(false)
            tryCompare(flow.state, "emailWait", 0, 5000)
            flow.state.tickMs = 60000
            TestShell.answer("POST", "/api/solin/register/resend", 200, "{\"retryAfterSec\":0}")
            mouseClick(shown("solin.resendEmail"))
            tryCompare(flow.state, "emailWait", 30)
            compare(shown("solin.resendEmail.wait").text, "Send again in 0:30")
            compare(JSON.parse(TestShell.bodiesTo("POST", "/api/solin/register/resend")[0]).channel, "email")
            TestShell.answer("POST", "/api/solin/register/resend", 429, JSON.stringify({
                "error": "Too many codes. Wait a moment.", "code": "too_many", "retryAfterSec": 90 }))
            flow.state.resend("email")
            tryCompare(flow.state, "error", "Too many codes. Wait a moment.")
            compare(flow.state.emailWait, 90)
            compare(shown("solin.resendEmail.wait").text, "Send again in 1:30")
        }

        function test_verifyChecksTheCodesFirstThenSignsTheShopIn() {
            toCodes(true)
            mouseClick(shown("solin.verify"))
            compare(flow.state.error, "Enter the 6-digit code from the e-mail.")
            flow.state.emailCode = "123456"
            compare(flow.state.error, "")
            flow.state.verify()
            compare(flow.state.error, "Enter the 6-digit code from the text message.")
            flow.state.smsCode = "654321"
            TestShell.answer("POST", "/api/solin/register/verify", 200, JSON.stringify({
                "token": "tok-new", "account": { "id": "acc-77", "businessName": "Joe's Café" } }), 200)
            const button = shown("solin.verify")
            mouseClick(button)
            compare(button.text, "Checking…")
            shown("solin.step3")
            verify(Solin.session.signedIn)
            verify(Solin.session.settingUp)
            compare(JSON.parse(TestShell.bodiesTo("POST", "/api/solin/register/verify")[0]).smsCode, "654321")
        }

        function test_theCardsPageHasNoWayBackAndSkippingLeavesTheCardsForLater() {
            toCards()
            verify(E.findShown(stack.currentItem, "solin.back") === null)
            keyClick(Qt.Key_Escape)
            compare(flow.state.page, 2)
            compare(stack.depth, 2)
            mouseClick(shown("solin.zettle"))
            compare(flow.state.cardChoice, "zettle")
            mouseClick(shown("solin.skipCards"))
            shown("solin.step4")
            compare(TestShell.requestCount("/api/solin/account"), 0)
            mouseClick(shown("solin.menuStarter"))
            compare(shown("solin.menuContinue").text, "Use the starter menu")
            mouseClick(shown("solin.menuContinue"))
            shown("solin.step5")
            compare(Solin.session.menuChoice, "starter")
            verify(E.findShown(stack.currentItem, "solin.zettlePanel") !== null)
            verify(E.findShown(stack.currentItem, "solin.dojoPanel") === null)
            compare(Look.faults(flow, "solin-step5-1280x800"), [])
            keyClick(Qt.Key_Escape)
            compare(flow.state.page, 3)
            mouseClick(shown("solin.menuContinue"))
            mouseClick(shown("solin.finish"))
            tryVerify(() => stack.currentItem.objectName === "solinReady")
            tryCompare(stack, "busy", false)
            const ready = stack.currentItem
            compare(E.findShown(ready, "solin.row.Account.detail").text, "E-mail checked")
            compare(E.findShown(ready, "solin.row.Cards.detail").text, "Later, in Settings")
            compare(E.findShown(ready, "solin.row.Menu.detail").text, "Starter menu, you set the prices")
            compare(E.findShown(ready, "solin.row.Printer.detail").text, "Later, in Settings")
            keyClick(Qt.Key_Escape)
            compare(stack.currentItem, ready)
            compare(Look.faults(ready, "solin-ready-1280x800"), [])
        }

        function test_savingADojoMidStoresTheAccount() {
            toCards()
            flow.state.dojoMid = " 12345678 "
            TestShell.answer("PATCH", "/api/solin/account", 200, JSON.stringify({
                "account": { "id": "acc-77", "businessName": "Joe's Café", "cardProvider": "dojo", "dojoMid": "12345678" } }), 200)
            const button = shown("solin.dojoContinue")
            mouseClick(button)
            compare(button.text, "Saving…")
            shown("solin.step4")
            const sent = JSON.parse(TestShell.bodiesTo("PATCH", "/api/solin/account")[0])
            compare(sent.cardProvider, "dojo")
            compare(sent.usesDojo, true)
            compare(sent.dojoMid, "12345678")
        }

        function test_backRules() {
            keyClick(Qt.Key_Escape)
            tryCompare(stack, "depth", 1)
            tryCompare(stack, "busy", false)
            flow = stack.push(flowPage, {}, StackView.Immediate)
            flow.state.tickMs = 10
            toCodes(false)
            // The back gesture on the codes page goes back to the first page, keeping what was typed.
            keyClick(Qt.Key_Escape)
            shown("solin.step1")
            compare(shown("solin.name.entry").text, "Joe's Café")
            compare(stack.depth, 2)
            mouseClick(shown("solin.back"))
            tryCompare(stack, "depth", 1)
        }
    }
}
