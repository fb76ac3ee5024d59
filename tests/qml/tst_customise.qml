import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 1000
    height: 700

    // A header row as the sales screen lays it out.
    Row {
        id: header
        y: 10
        spacing: 0
        readonly property var offered: ["sales.search", "sales.custom", "sales.drawer"]
        readonly property var labels: ({ "sales.search": "Search", "sales.custom": "Custom item", "sales.drawer": "Drawer" })
        readonly property var placed: TillCustomise.revision >= 0 ? TillCustomise.place("header", offered) : []
        onPlacedChanged: TillCustomise.slot("header", placed)
        Component.onCompleted: TillCustomise.slot("header", placed)

        Repeater {
            model: header.placed
            Customisable {
                objectName: "part_" + modelData
                partId: modelData
                label: header.labels[modelData]
                slot: "header"
                Rectangle {
                    width: 100
                    height: 40
                    property int taps: 0
                    objectName: "key_" + parent.parent.partId
                    MouseArea { anchors.fill: parent; onClicked: parent.taps++ }
                }
            }
        }
    }

    // The sales tab, which may not be hidden.
    Customisable {
        id: salesTab
        y: 100
        partId: "tab.Sales"
        label: "Sales tab"
        slot: "tabs"
        canHide: false
        Rectangle { width: 80; height: 40 }
    }

    CustomiseBar {
        id: bar
        y: 400
        width: 900
    }

    TestCase {

        id: testCase
        name: "Customise"
        when: windowShown

        function item(name) { return E.findShown(scene, name) }
        // Clicks a key of the bar once its rows have been laid out again.
        function press(name) {
            tryVerify(() => item(name) !== null && !E.polishing(testCase, scene), 5000, name)
            const it = item(name)
            verify(it, name)
            mouseClick(it)
        }
        function part(id) { return E.findShown(header, "part_" + id) }

        function init() {
            TillCustomise.reset()
            TillCustomise.finish()
        }

        function test_hiddenPartTakesNoRoomOutsideCustomiseMode() {
            verify(!bar.visible)
            TillCustomise.toggle("sales.custom")
            verify(part("sales.custom") === null)
            tryCompare(part("sales.drawer"), "x", 100)
            TillCustomise.start()
            verify(part("sales.custom") !== null)
            tryCompare(part("sales.drawer"), "x", 200)
        }

        function test_customiseModeSelectsInsteadOfTapping() {
            const key = E.findShown(header, "key_sales.search")
            mouseClick(key)
            compare(key.taps, 1)
            TillCustomise.start()
            verify(bar.visible)
            compare(item("customiseText").text, "Customising: tap a key or a tab to choose it")
            mouseClick(part("sales.search"))
            compare(key.taps, 1)
            compare(TillCustomise.selectedId, "sales.search")
            compare(item("customiseText").text, "Search")
            verify(!item("customiseMoveBack").enabled)
            verify(item("customiseMoveOn").enabled)
            compare(item("customiseMoveBack").glyph, "←")
            compare(item("customiseHide").text, "Hide")
        }

        function test_movingAndHidingThroughTheBar() {
            TillCustomise.start()
            mouseClick(part("sales.search"))
            press("customiseMoveOn")
            compare(header.placed, ["sales.custom", "sales.search", "sales.drawer"])
            compare(TillCustomise.selectedIndex, 1)
            verify(item("customiseMoveBack").enabled)
            press("customiseHide")
            compare(item("customiseText").text, "Search (hidden)")
            compare(item("customiseHide").text, "Show")
            compare(part("sales.search").children[0].opacity, 0.3)
            press("customiseDone")
            verify(!bar.visible)
            verify(part("sales.search") === null)
            compare(TestElements.prefList("till.hidden"), ["sales.search"])
            TillCustomise.start()
            compare(item("customiseText").text, "Customising: 1 hidden. Tap a key or a tab to choose it")
            press("customiseReset")
            compare(TestElements.prefList("till.hidden"), [])
            compare(TestElements.pref("till.order"), "")
            verify(item("customiseReset") === null)
        }

        function test_salesTabMovesButCannotHide() {
            TillCustomise.remember(["tab.Sales", "tab.Tables"])
            TillCustomise.start()
            mouseClick(salesTab)
            compare(TillCustomise.selectedId, "tab.Sales")
            verify(item("customiseHide") === null)
            verify(item("customiseMoveOn") !== null)
            compare(item("customiseMoveOn").glyph, "↓")
        }

        function test_narrowBarPutsDoneBesideTheLabel() {
            bar.width = 500
            TillCustomise.start()
            mouseClick(part("sales.drawer"))
            verify(item("customiseDoneTop") !== null)
            verify(item("customiseDone") === null)
            press("customiseDoneTop")
            verify(!TillCustomise.editing)
            bar.width = 900
        }
    }
}
