import QtQuick
import QtTest
import Tavrin.Screens
import "elements.js" as E

Item {
    id: scene
    width: 1280
    height: 800

    WelcomeView {
        id: view
        width: 1280
        height: 800
    }

    SignalSpy { id: created; target: view; signalName: "create" }
    SignalSpy { id: signedIn; target: view; signalName: "signIn" }
    SignalSpy { id: paired; target: view; signalName: "pair" }
    SignalSpy { id: mobileTill; target: view; signalName: "mobileTill" }
    SignalSpy { id: server; target: view; signalName: "server" }

    TestCase {

        id: testCase
        name: "WelcomeView"
        when: windowShown

        function init() {
            view.width = 1280
            // The narrow layout of an earlier test is gone, and the wide one laid out.
            tryVerify(() => findChild(view, "welcomeNarrow") === null)
            tryVerify(() => !E.polishing(testCase, view))
            view.busy = false
            view.error = ""
            for (const spy of [created, signedIn, paired, mobileTill, server])
                spy.clear()
        }

        function card(name) {
            const c = findChild(view, name)
            verify(c !== null, name)
            return c
        }

        function test_wideLayoutAt1280() {
            tryVerify(() => findChild(view, "welcomeWide") !== null)
            compare(view.deviceWord, "tablet")
            compare(findChild(view, "welcomeHeadline").text, "A till for your shop, on this tablet.")
            compare(card("welcome.create").title, "Create your restaurant")
            compare(card("welcome.create").subtitle, "New to Tavrin? Register and set up your till.")
            verify(card("welcome.create").primary)
            compare(card("welcome.signIn").title, "Sign in")
            compare(card("welcome.signIn").subtitle, "Already registered? Bring your menu and sales to this tablet.")
            compare(card("welcome.pair").title, "Pair with a code")
            verify(card("welcome.pair").subtitle.endsWith("Enter the 6-digit code from your manager."))
            for (const n of ["welcome.create", "welcome.signIn", "welcome.pair"])
                verify(card(n).large, n)
            compare(card("welcome.mobileTill").text, "Mobile Till: manager sign in")
            // The two halves side by side.
            const wide = findChild(view, "welcomeWide")
            compare(wide.children[0].width, 640)
        }

        function test_narrowLayoutAt899() {
            view.width = 899
            tryVerify(() => findChild(view, "welcomeNarrow") !== null)
            tryVerify(() => findChild(view, "welcomeWide") === null)
            tryVerify(() => !E.polishing(testCase, view))
            compare(view.deviceWord, "device")
            compare(findChild(view, "welcomeLine").text, "A till for your shop, on this device.")
            compare(card("welcome.signIn").subtitle, "Already registered? Bring your menu and sales to this device.")
            for (const n of ["welcome.create", "welcome.signIn", "welcome.pair"]) {
                verify(!card(n).large, n)
                verify(card(n).width <= 520, n)
            }
            // The mobile-till button sits at the bottom, below the cards.
            const button = card("welcome.mobileTill")
            const cardBottom = card("welcome.pair").mapToItem(view, 0, card("welcome.pair").height).y
            verify(button.mapToItem(view, 0, 0).y > cardBottom)
        }

        function test_900IsWide() {
            view.width = 899
            tryVerify(() => findChild(view, "welcomeWide") === null)
            view.width = 900
            tryVerify(() => findChild(view, "welcomeWide") !== null)
            compare(view.deviceWord, "tablet")
        }

        function test_cardsAndButtonCallTheirActions() {
            mouseClick(card("welcome.create"))
            mouseClick(card("welcome.signIn"))
            mouseClick(card("welcome.pair"))
            mouseClick(card("welcome.mobileTill"))
            compare(created.count, 1)
            compare(signedIn.count, 1)
            compare(paired.count, 1)
            compare(mobileTill.count, 1)
        }

        function test_busyDisablesEverythingButTheServerDialog() {
            view.busy = true
            for (const n of ["welcome.create", "welcome.signIn", "welcome.pair"]) {
                verify(!card(n).enabled, n)
                mouseClick(card(n))
            }
            const button = card("welcome.mobileTill")
            compare(button.text, "Setting up…")
            verify(!button.enabled)
            mouseClick(button)
            compare(created.count + signedIn.count + paired.count + mobileTill.count, 0)
            const logo = card("welcome.logo")
            mousePress(logo)
            tryCompare(server, "count", 1, 3000)
            mouseRelease(logo)
        }

        function test_errorFollowsTheCards() {
            view.error = "Could not set this phone up (503)"
            tryVerify(() => findChild(view, "welcomeError") !== null && !E.polishing(testCase, view))
            const error = card("welcomeError")
            verify(error.visible)
            compare(error.text, "Could not set this phone up (503)")
            verify(error.mapToItem(view, 0, 0).y > card("welcome.pair").mapToItem(view, 0, 0).y)
        }
    }
}
