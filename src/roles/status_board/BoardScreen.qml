import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.StatusBoard

// The order-status board: the call numbers in progress on the left and the ready ones on the right, the classic
// way or, when the board's template is "split", beside a picture. A long press on a column's heading opens the
// board's options ("Board Options"), from which staff unpair the device; where the session holds a venue code,
// the unlock sheet asks for it first. The board has no other controls.
Item {
    id: screen

    property QtObject app: null
    property QtObject board: null
    // The unlock sheet is open; the code it took was right.
    property bool unlockOpen: false
    property bool unlockPassed: false

    objectName: "boardScreen"
    focus: true

    ScreenFocus {}

    function adminMenu() {
        options.open()
    }
    function askUnpair() {
        if (app && app.unpairNeedsCode()) {
            unlockPassed = false
            unlockOpen = true
        } else {
            confirmUnpair.open()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.zinc950
    }

    // Classic: two columns of equal width, a rule 3 wide between them.
    Row {
        objectName: "classicBoard"
        anchors.fill: parent
        visible: !screen.board || screen.board.boardTemplate !== "split"

        BoardColumn {
            objectName: "preparingColumn"
            width: (parent.width - 3) / 2
            height: parent.height
            heading: "IN PROGRESS"
            numbers: screen.board ? screen.board.preparing : null
            onHeld: screen.adminMenu()
        }
        Rectangle {
            width: 3
            height: parent.height
            color: AppPalette.zinc700
        }
        BoardColumn {
            objectName: "readyColumn"
            width: (parent.width - 3) / 2
            height: parent.height
            heading: "READY"
            readyColumn: true
            numbers: screen.board ? screen.board.ready : null
            onHeld: screen.adminMenu()
        }
    }

    Loader {
        objectName: "splitBoardLoader"
        anchors.fill: parent
        active: screen.board !== null && screen.board.boardTemplate === "split"
        sourceComponent: SplitBoard {
            board: screen.board
            onHeld: screen.adminMenu()
        }
    }

    BoardOptions {
        id: options
        branchName: screen.board ? screen.board.branchName : ""
        deviceName: screen.board ? screen.board.deviceName : ""
        onUnpairAsked: screen.askUnpair()
    }

    LazyPopup {
        id: confirmUnpair
        host: screen
        source: "qrc:/Tavrin/Core/ConfirmUnpair.qml"
        properties: ({ "session": screen.app ? screen.app.session : null })
    }

    Loader {
        objectName: "boardUnlockLoader"
        anchors.fill: parent
        z: 100
        active: screen.unlockOpen
        sourceComponent: UnlockSheet {
            onUnlocked: screen.unlockPassed = true
            onClosed: Qt.callLater(function() {
                screen.unlockOpen = false
                if (screen.unlockPassed)
                    confirmUnpair.open()
            })
        }
    }
}
