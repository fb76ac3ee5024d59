import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 900
    height: 600

    Item {
        id: till
        anchors.fill: parent
        property QtObject menuRepo: TestElements.newMenuRepo([])

        ArrangeBar {
            id: bar
            y: 400
            width: 900
        }
    }

    TestCase {
        name: "ArrangeBar"
        when: windowShown

        function item(name) { return E.findShown(scene, name) }

        function init() {
            MenuArrange.stop()
            TestSession.setToken("")
        }

        function test_nothingWhileLocked() {
            verify(!bar.visible)
            compare(bar.implicitHeight, 0)
        }

        function test_aSaveFailureIsForgottenWhenTheMenuIsLockedElsewhere() {
            MenuArrange.start()
            mouseClick(item("arrangeSave"))
            tryCompare(item("arrangeText"), "text", "This screen is not paired.")
            MenuArrange.stop()  // the till settings' "Cancel"
            MenuArrange.start()
            compare(item("arrangeText").text,
                    "Menu unlocked: hold a tile and drop it on another. Products do not sell until it is locked.")
        }

        function test_textsFollowTheMoves() {
            MenuArrange.start()
            verify(bar.visible)
            compare(item("arrangeText").text,
                    "Menu unlocked: hold a tile and drop it on another. Products do not sell until it is locked.")
            MenuArrange.move("__categories__", ["c1", "c2"], 1, 0)
            compare(item("arrangeText").text,
                    "Menu unlocked: tiles moved. Products do not sell until it is locked.")
            mouseClick(item("arrangeCancel"))
            verify(!MenuArrange.active)
            verify(!bar.visible)
        }

        function test_saveWithoutATokenShowsWhy() {
            const refreshes = till.menuRepo.refreshCount()
            MenuArrange.start()
            MenuArrange.move("c1", ["p1", "p2"], 1, 0)
            mouseClick(item("arrangeSave"))
            tryCompare(item("arrangeText"), "text", "This screen is not paired.")
            verify(MenuArrange.active)
            verify(MenuArrange.dirty)
            compare(till.menuRepo.refreshCount(), refreshes)
            // Cancel clears the message and locks.
            mouseClick(item("arrangeCancel"))
            verify(!MenuArrange.active)
            MenuArrange.start()
            compare(item("arrangeText").text,
                    "Menu unlocked: hold a tile and drop it on another. Products do not sell until it is locked.")
        }

        function test_nothingMovedLocksAndRefreshesTheMenu() {
            TestSession.setToken("tok")
            const refreshes = till.menuRepo.refreshCount()
            MenuArrange.start()
            mouseClick(item("arrangeSave"))
            tryVerify(function() { return !MenuArrange.active })
            tryVerify(function() { return till.menuRepo.refreshCount() === refreshes + 1 })
        }
    }
}
