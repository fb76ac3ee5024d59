import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Solin
import "elements.js" as E

// The stand-alone home: what it shows of the shop and its backups, opening the till, and signing out.
Item {
    id: scene
    width: 1280
    height: 800

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: SolinHome {}
    }
    SolinNotices {
        anchors.fill: parent
    }

    SignalSpy {
        id: notices
        target: Solin
        signalName: "noticeRequested"
    }

    TestCase {
        name: "SolinHome"
        when: windowShown

        property int accounts: 0
        property string accountId: ""

        function init() {
            loader.active = false
            TestShell.unpair()
            TestShell.solinSignOut()
            TestShell.resetCloud()
            notices.clear()
            accountId = "home-" + (++accounts)
        }

        function open(name) {
            verify(TestShell.solinSignIn(JSON.stringify({ "id": accountId, "businessName": name }), true))
            loader.active = true
            tryVerify(() => loader.item !== null)
            waitForItemPolished(loader.item)
            return loader.item
        }

        function shown(name) {
            let found = null
            tryVerify(() => (found = E.findShown(loader.item, name)) !== null, 5000, name)
            return found
        }

        function test_whatTheHomeShows() {
            const home = open("Joe's Café")
            compare(shown("solin.businessName").text, "Joe's Café")
            const pin = TestElements.pref("staff.startingPin.boss")
            compare(shown("solin.homeLead").text,
                    "Your shop is kept on this device. Open the till to start selling. Your manager PIN is "
                    + Solin.managerPin + " until you change it.")
            verify(/^[0-9]{6}$/.test(Solin.managerPin))
            compare(shown("solin.backupStatus").text, "Backed up to Tavrin when you close the day.")
            verify(E.findShown(home, "solin.notice") === null)
            verify(E.findShown(home, "solin.quietWarning") === null)
            compare(Look.faults(home, "solin-home-1280x800"), [])
        }

        function test_withoutABusinessNameThereIsNoNameLine() {
            open("")
            shown("solin.homeLead")
            verify(E.findShown(loader.item, "solin.businessName") === null)
        }

        function test_aTillThatHasNotReachedTheServiceFor30DaysSaysSo() {
            verify(TestShell.solinSignIn(JSON.stringify({ "id": accountId, "businessName": "Joe's" }), true))
            TestShell.advanceClock(30 * 86400 * 1000)
            loader.active = true
            compare(shown("solin.quietWarning").text.indexOf("This till has not reached Tavrin for over 30 days"), 0)
        }

        function test_openingTheTillPairsItAndTheBackupCarriesTheServicesNotice() {
            TestShell.answer("POST", "/api/solin/backup", 200, JSON.stringify({
                "notice": "Your backups stay on this computer.", "missingPhotos": [] }))
            open("Joe's Café")
            mouseClick(shown("solin.openTill"))
            tryVerify(() => Shell.device.paired, 5000)
            compare(Shell.device.role, "pos")
            // The new shop owed its first backup: it went after opening ("setup").
            tryVerify(() => TestShell.requestCount("/api/solin/backup") === 1, 5000)
            tryCompare(Solin, "notice", "Your backups stay on this computer.")
            shown("solin.notice")
            verify(shown("solin.backupStatus").text.startsWith("Last backup "))
        }

        function test_aFailedOpeningSaysSoAndTheButtonsWorkAgain() {
            TestShell.solinBlockShop(accountId)
            open("Joe's Café")
            mouseClick(shown("solin.openTill"))
            tryCompare(notices, "count", 1)
            compare(notices.signalArguments[0][0], "The till could not be opened. Please try again.")
            compare(notices.signalArguments[0][1], 4000)
            verify(!Shell.device.paired)
            verify(shown("solin.openTill").enabled)
            verify(shown("solin.signOut").enabled)
            verify(shown("solin.cardMachine").enabled)
            compare(shown("solin.openTill").text, "Open the till")
        }

        function test_signingOutAsksFirst() {
            const home = open("Joe's Café")
            mouseClick(shown("solin.signOut"))
            const dialog = findChild(home, "solin.signOutDialog")
            tryVerify(() => dialog.opened)
            compare(Look.faults(home, "solin-home-signout-1280x800"), [])
            mouseClick(E.find(dialog.contentItem, "confirmCancel"))
            tryVerify(() => !dialog.visible)
            verify(Solin.session.signedIn)
            mouseClick(shown("solin.signOut"))
            tryVerify(() => dialog.opened)
            mouseClick(E.find(dialog.contentItem, "confirmOk"))
            tryVerify(() => !Solin.session.signedIn)
        }
    }
}
