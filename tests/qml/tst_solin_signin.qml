import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Solin
import "elements.js" as E

// Signing an existing shop in, setting a new password, and bringing the shop's last backup to this device,
// against the fake account service.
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
        id: signInPage
        SolinSignInScreen {}
    }

    SignalSpy {
        id: notices
        target: Solin
        signalName: "noticeRequested"
    }

    TestCase {
        name: "SolinSignIn"
        when: windowShown

        property var screen: null
        // Each test signs in to an account of its own: the shops on this device outlive a test.
        property int accounts: 0
        property string accountId: ""
        property string account: ""

        function init() {
            TestShell.solinSignOut()
            TestShell.resetCloud()
            notices.clear()
            tryCompare(stack, "busy", false)
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
            screen = stack.push(signInPage, {}, StackView.Immediate)
            accountId = "acc-" + (++accounts)
            account = JSON.stringify({ "token": "tok-1", "account": {
                "id": accountId, "businessName": "Joe's Café", "cardProvider": "other" } })
        }

        function shown(name) {
            let found = null
            tryVerify(() => (found = E.findShown(stack.currentItem, name)) !== null, 5000, name)
            waitForItemPolished(found)
            return found
        }

        function settled(objectName) {
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === objectName, 5000, objectName)
            tryCompare(stack, "busy", false)
            return stack.currentItem
        }

        function fill(email, password) {
            screen.state.email = email
            screen.state.password = password
        }

        function test_bothEntriesAreNeededBeforeAnyRequest() {
            fill("   ", "secret")
            mouseClick(shown("solin.signIn"))
            compare(screen.state.error, "Enter your e-mail and password.")
            fill("joe@example.com", "")
            screen.state.signIn()
            compare(screen.state.error, "Enter your e-mail and password.")
            compare(TestShell.requestCount("/api/solin/signin"), 0)
            compare(Look.faults(screen, "solin-signin-1280x800"), [])
        }

        function test_aShopWithDataOnThisDeviceGoesStraightToTheReadyScreen() {
            TestShell.solinSeedShop(accountId)
            TestShell.answer("POST", "/api/solin/signin", 200, account, 200)
            fill(" joe@example.com ", "pass word")
            const button = shown("solin.signIn")
            mouseClick(button)
            compare(button.text, "Signing in…")
            verify(!button.enabled)
            const ready = settled("solinReady")
            compare(E.findShown(ready, "solin.row.Account.detail").text, "Signed in")
            compare(E.findShown(ready, "solin.row.Cards.detail").text, "Your own card machine")
            const sent = JSON.parse(TestShell.bodiesTo("POST", "/api/solin/signin")[0])
            compare(sent.email, "joe@example.com")
            compare(sent.password, "pass word")
            verify(Solin.session.signedIn)
            verify(Solin.session.settingUp)
        }

        function test_anEmptyShopLooksForABackupAndWithoutOneGoesToTheReadyScreen() {
            TestShell.answer("POST", "/api/solin/signin", 200, account)
            TestShell.answer("GET", "/api/solin/backup/latest", 404, JSON.stringify({ "error": "No backup yet.", "code": "no_backup" }))
            fill("joe@example.com", "pw")
            mouseClick(shown("solin.signIn"))
            settled("solinReady")
            compare(stack.depth, 3)  // the restore screen gave its place to the ready screen
            compare(TestShell.requestCount("/api/solin/backup/latest"), 1)
        }

        function test_aRefusalKeepsWhatWasTyped() {
            TestShell.answer("POST", "/api/solin/signin", 401, JSON.stringify({ "error": "That e-mail and password do not match.", "code": "bad_credentials" }))
            fill("joe@example.com", "wrong one")
            mouseClick(shown("solin.signIn"))
            tryCompare(screen.state, "error", "That e-mail and password do not match.")
            compare(shown("solin.signInPassword.entry").text, "wrong one")
            verify(!Solin.session.signedIn)
        }

        function test_aSignInThatAnswersAfterTheScreenHasGoneStillSignsInAndOpensNothing() {
            TestShell.solinSeedShop(accountId)
            TestShell.answer("POST", "/api/solin/signin", 200, account, 300)
            fill("joe@example.com", "pw")
            screen.state.signIn()
            keyClick(Qt.Key_Escape)  // the back gesture closes the screen even while busy
            tryCompare(stack, "depth", 1)
            tryVerify(() => Solin.session.signedIn, 5000)
            compare(stack.depth, 1)
        }

        function test_aForgottenPasswordIsChangedWithACode() {
            fill(" joe@example.com ", "old password")
            mouseClick(shown("solin.forgotten"))
            const reset = settled("solinReset")
            compare(reset.state.email, "joe@example.com")
            compare(Look.faults(reset, "solin-reset-email-1280x800"), [])
            reset.state.email = "not an address"
            mouseClick(shown("solin.resetGo"))
            compare(reset.state.error, "Enter the e-mail address you registered with.")
            reset.state.email = "joe@example.com"
            // No reset id comes back: the code stage all the same.
            TestShell.answer("POST", "/api/solin/password/reset/start", 200, "{}", 200)
            const go = shown("solin.resetGo")
            mouseClick(go)
            compare(go.text, "One moment…")
            tryVerify(() => reset.state.codeStage)
            shown("solin.resetCode")
            compare(Look.faults(reset, "solin-reset-code-1280x800"), [])
            // Back returns to the e-mail stage with the address still there.
            mouseClick(shown("solin.back"))
            tryVerify(() => !reset.state.codeStage)
            compare(shown("solin.resetEmail.entry").text, "joe@example.com")
            reset.state.start()
            tryVerify(() => reset.state.codeStage)
            reset.state.code = "12345"
            reset.state.newPassword = "long enough"
            reset.state.finish()
            compare(reset.state.error, "Enter the 6-digit code from the e-mail.")
            reset.state.code = "123456"
            reset.state.newPassword = "seven c"
            reset.state.finish()
            compare(reset.state.error, "The new password needs at least 8 characters.")
            compare(TestShell.requestCount("/api/solin/password/reset/finish"), 0)
            reset.state.newPassword = "eight ch"
            TestShell.answer("POST", "/api/solin/password/reset/finish", 200, "{}")
            reset.state.finish()
            settled("solinSignIn")
            compare(screen.state.password, "")
            compare(screen.state.notice, "Password changed. Sign in with the new one.")
            compare(shown("solin.signInNotice").text, "Password changed. Sign in with the new one.")
            const sent = JSON.parse(TestShell.bodiesTo("POST", "/api/solin/password/reset/finish")[0])
            compare(sent.resetId, "")
            compare(sent.code, "123456")
        }

        function test_backFromTheResetEmailStageLeavesTheNoticeAsItWas() {
            screen.state.passwordChanged()
            mouseClick(shown("solin.forgotten"))
            const reset = settled("solinReset")
            mouseClick(shown("solin.back"))
            settled("solinSignIn")
            compare(screen.state.notice, "Password changed. Sign in with the new one.")
        }

        function toRestore(backupJson, backupAt) {
            TestShell.answer("POST", "/api/solin/signin", 200, account)
            if (backupJson !== "")
                TestShell.answerLatestBackup(backupJson, backupAt)
            fill("joe@example.com", "pw")
            mouseClick(shown("solin.signIn"))
            return settled("solinRestore")
        }

        function backupFile(photos) {
            return JSON.stringify({ "format": "tavrin-solin-backup.v1", "trigger": "close", "summary": {},
                                    "photos": photos, "shop": { "format": "tavrin-solin-shop.v1",
                                    "exportedAt": "2026-03-01T20:00:00Z",
                                    "meta": { "createdAt": "2026-02-01T10:00:00Z", "dojo": "{\"terminalId\":\"T1\"}" },
                                    "collections": { "fooditems": [ { "_id": "fi-1", "name": "Toast" } ] } } })
        }

        function test_theLastBackupIsBroughtBackAndTheReadyScreenFollows() {
            const restore = toRestore(backupFile([ { "name": "toast01.jpg", "sha256": "0".repeat(64) } ]),
                                      "2026-03-01T20:00:00Z")
            tryCompare(restore.state, "stage", "found")
            compare(E.findShown(restore, "solin.lead").text,
                    "Your shop was backed up from " + Qt.formatDateTime(new Date("2026-03-01T20:00:00Z"), "dd/MM/yyyy 'at' HH:mm")
                    + ". Restoring brings its menu, staff, tables, settings and sales to this device, and this device becomes your till.")
            compare(Look.faults(restore, "solin-restore-found-1280x800"), [])
            TestShell.answer("GET", "/api/solin/photos/toast01.jpg", 200, "not the picture")
            mouseClick(shown("solin.restore"))
            const ready = settled("solinReady")
            compare(E.findShown(ready, "solin.row.Account.detail").text, "Signed in")
            tryCompare(notices, "count", 1)
            compare(notices.signalArguments[0][0],
                    "Your shop is back on this device. 1 photographs could not be brought back; add them again in the menu. Add your Dojo key again in Card machine: it is never kept in a backup.")
            compare(notices.signalArguments[0][1], 6000)
        }

        function test_aBackupThatCannotBeRestoredStaysOnTheFoundPage() {
            TestShell.answer("POST", "/api/solin/signin", 200, account)
            TestShell.answer("GET", "/api/solin/backup/latest", 200, "this is not gzip")
            fill("joe@example.com", "pw")
            mouseClick(shown("solin.signIn"))
            const restore = settled("solinRestore")
            tryCompare(restore.state, "stage", "found")
            restore.state.restore()
            tryCompare(restore.state, "error", "The backup could not be restored. Please try again.")
            compare(restore.state.stage, "found")
            compare(shown("solin.restore").text, "Restore my shop")
            mouseClick(shown("solin.newShopInstead"))
            settled("solinReady")
        }

        function test_aServiceThatCannotBeReachedOffersToTryAgainOrCarryOn() {
            TestShell.answer("POST", "/api/solin/signin", 200, account)
            TestShell.answer("GET", "/api/solin/backup/latest", 503, JSON.stringify({ "error": "The service is resting.", "code": "down" }))
            fill("joe@example.com", "pw")
            mouseClick(shown("solin.signIn"))
            const restore = settled("solinRestore")
            tryCompare(restore.state, "stage", "failed")
            compare(E.findShown(restore, "solin.error").text, "The service is resting.")
            compare(Look.faults(restore, "solin-restore-failed-1280x800"), [])
            TestShell.answerLatestBackup(backupFile([]), "")
            mouseClick(shown("solin.restoreRetry"))
            tryCompare(restore.state, "stage", "found")
            verify(restore.state.lead.startsWith("Your shop was backed up. Restoring"))
            keyClick(Qt.Key_Escape)  // nothing here can be undone by going back
            compare(stack.currentItem, restore)
        }
    }
}
