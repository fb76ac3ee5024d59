import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Screens
import Tavrin.Shell

// The device's set-up page: the welcome view for a new device, the pairing view once asked for or while the
// device is paired. The first page of an unpaired device; other roles open it on top of their own pages to pair
// the device again (then it closes itself after a pairing, and after 45 seconds without a touch).
FocusScope {
    id: page

    // The stack the page opens other pages on (its own when it was pushed onto one).
    property StackView stack: StackView.view
    // The idle return's wait.
    property int idleMs: 45000
    property color primaryColor: AppColors.primary
    readonly property bool openedOnTop: page.StackView.view !== null && page.StackView.index > 0
    readonly property alias setupState: setup

    objectName: "setupScreen"
    focus: true

    Rectangle {
        anchors.fill: parent
        color: AppTheme.darkBackground
    }

    SetupScreenState {
        id: setup
        session: Shell.device
        manager: Shell.manager
        questions: Shell.questions
        onFinished: if (page.openedOnTop) page.StackView.view.pop()
    }

    // --- idle return --------------------------------------------------------------------------------------------
    Timer {
        id: idleTimer
        objectName: "idleTimer"
        interval: page.idleMs
        onTriggered: page.leave()
    }

    function armIdle() {
        idleTimer.stop()
        if (!openedOnTop)
            return
        if (setup.paired)
            idleTimer.start()
    }

    function leave() {
        idleTimer.stop()
        if (setup.busy) {
            armIdle()
            return
        }
        if (openedOnTop)
            page.StackView.view.pop()
    }

    Component.onCompleted: Qt.callLater(armIdle)

    // The page takes the keyboard focus whenever it is shown, so the back key reaches it.
    ScreenFocus {}

    // The system's back gesture: a paired device leaves; an unpaired one goes back to the welcome view.
    function backGesture() {
        if (setup.paired) {
            leave()
        } else if (setup.pairingView && !setup.busy) {
            setup.showPairing(false)
        }
    }
    Keys.onBackPressed: event => { backGesture(); event.accepted = true }
    Keys.onEscapePressed: event => { backGesture(); event.accepted = true }
    // A physical keyboard types the pairing code as the keypad does: digits, Backspace, and Enter to pair.
    Keys.onPressed: event => {
        if (!setup.pairingView || setup.busy)
            return
        if (event.key === Qt.Key_Backspace) {
            setup.backspace()
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            setup.pair()
            event.accepted = true
        } else if (event.text.length === 1 && event.text >= "0" && event.text <= "9") {
            setup.digit(event.text)
            event.accepted = true
        }
    }

    // --- other pages --------------------------------------------------------------------------------------------
    property Item waitingOn: null
    property var afterClose: null

    function openPage(values, then) {
        if (!stack) {
            if (then)
                then()
            return
        }
        const opened = stack.push(page.placeholder, values)
        waitingOn = then ? opened : null
        afterClose = then ? then : null
    }

    Connections {
        target: page.waitingOn
        function onClosed() {
            const then = page.afterClose
            page.waitingOn = null
            page.afterClose = null
            if (then)
                then()
        }
    }

    // The pages opened from here, by their addresses: each one's files are loaded when it opens.
    readonly property url placeholder: Qt.resolvedUrl("PlaceholderPage.qml")
    readonly property url registerFlow: "qrc:/Tavrin/Solin/SolinRegisterFlow.qml"
    readonly property url solinSignIn: "qrc:/Tavrin/Solin/SolinSignInScreen.qml"

    function openMobileTill() {
        if (setup.managerSignedIn()) {
            setup.enrolMobileTill()
            return
        }
        Staff.signInManager(page, "Mobile Till", "Sign in to use this phone as a till").then(function (signedIn) {
            if (signedIn === true && setup.managerSignedIn())
                setup.enrolMobileTill()
        })
    }

    function openAdminLogin() {
        if (setup.managerSignedIn()) {
            Staff.openManagerConsole(page)
            return
        }
        Staff.signInManager(page, "Manager sign in", "Sign in to manage this branch").then(function (signedIn) {
            if (signedIn === true)
                Staff.openManagerConsole(page)
        })
    }

    // --- the two views ------------------------------------------------------------------------------------------
    Loader {
        id: shown
        anchors.fill: parent
        sourceComponent: setup.pairingView ? pairing : welcome
    }

    Component {
        id: welcome
        WelcomeView {
            busy: setup.busy
            error: setup.error
            primaryColor: page.primaryColor
            onCreate: if (page.stack) page.stack.push(page.registerFlow)
            onSignIn: if (page.stack) page.stack.push(page.solinSignIn)
            onPair: setup.showPairing(true)
            onMobileTill: page.openMobileTill()
            onServer: serverDialog.open()
            // The first frame of the welcome view is logged (the cold-start measurement waits for it).
            readonly property var shownIn: Window.window
            onShownInChanged: if (shownIn) Shell.welcomeShown(shownIn)
            Component.onCompleted: if (shownIn) Shell.welcomeShown(shownIn)
        }
    }

    Component {
        id: pairing
        Item {
            // The pairing view's files are loaded when it is first shown.
            Loader {
                id: pairingView
                anchors.fill: parent
                Component.onCompleted: setSource(Qt.resolvedUrl("PairingView.qml"),
                                                 { "setupState": setup, "primaryColor": page.primaryColor })
            }
            Binding {
                target: pairingView.item
                property: "primaryColor"
                value: page.primaryColor
                when: pairingView.item !== null
            }
            Connections {
                target: pairingView.item
                function onBack() { setup.showPairing(false) }
                function onLeave() { page.leave() }
                function onServer() { serverDialog.open() }
                function onMobileTill() { page.openMobileTill() }
                function onAdminLogin() { page.openAdminLogin() }
                function onUnpair() { unpairDialog.open() }
            }
            // Any touch on the pairing view restarts the idle wait; the touch goes on to what is under it.
            MouseArea {
                anchors.fill: parent
                propagateComposedEvents: true
                onPressed: mouse => { page.armIdle(); mouse.accepted = false }
            }
        }
    }

    // The two dialogs are made when they first open.
    LazyPopup {
        id: serverDialog
        objectName: "serverDialog"
        host: page
        source: Qt.resolvedUrl("ServerDialog.qml")
        properties: ({ "address": Qt.binding(() => setup.cloudBase) })
        onMade: popup => popup.saved.connect(text => setup.saveServer(text))
    }

    LazyPopup {
        id: unpairDialog
        host: page
        source: "qrc:/Tavrin/Core/ConfirmUnpair.qml"
        properties: ({ "session": Shell.device })
    }
}
