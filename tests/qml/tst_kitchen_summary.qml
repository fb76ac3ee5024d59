import QtQuick
import QtTest
import Tavrin.Core

Item {
    id: scene
    width: 640
    height: 800

    KitchenSummaryState { id: kitchen }

    KitchenSummaryStrip { id: strip; width: 400; summary: kitchen }
    KitchenSummaryRail { id: rail; x: 420; y: 0; height: 400; summary: kitchen }

    TestCase {
        name: "KitchenSummary"
        when: windowShown

        readonly property string menu: JSON.stringify({
            categories: [{ _id: "c1", name: "Mains", sortOrder: 1 }, { _id: "c2", name: "Drinks", sortOrder: 2 }],
            items: [{ name: "Wrap", categoryId: "c1" }, { name: "Cola", categoryId: "c2" }]
        })

        function texts(item, objectName) {
            let out = []
            if (item.objectName === objectName && item.visible)
                out.push(String(item.text))
            for (let i = 0; i < item.children.length; ++i)
                out = out.concat(texts(item.children[i], objectName))
            return out
        }

        function init() {
            TestKitchen.setMenu(kitchen, menu)
            TestKitchen.setOrders(kitchen, "[]")
            strip.open = false
        }

        function test_nothingToMake() {
            compare(strip.visible, false)
            compare(strip.height, 0)
            verify(findChild(rail, "kitchenSummaryNothing").visible)
            verify(!findChild(rail, "kitchenSummaryList").visible)
            verify(!findChild(rail, "kitchenSummaryFooter").visible)
        }

        function test_stripOpensAndCloses() {
            TestKitchen.setOrders(kitchen, JSON.stringify([
                { status: "received", items: [{ name: "Wrap", quantity: 2 }, { name: "Soup", quantity: 1 }] },
                { status: "preparing", items: [{ name: "Cola", quantity: 2 }] }
            ]))
            verify(strip.visible)
            compare(strip.height, 48)  // the header, a touch target
            compare(findChild(strip, "kitchenSummaryTitle").text, "5 to make")
            compare(findChild(strip, "kitchenSummaryArrow").text, "▼")
            compare(texts(strip, "kitchenSummaryBand"), [])

            const header = findChild(strip, "kitchenSummaryHeader")
            mouseClick(header)
            verify(strip.open)
            compare(findChild(strip, "kitchenSummaryArrow").text, "▲")
            compare(texts(strip, "kitchenSummaryBand"), ["MAINS", "DRINKS", "OTHER"])
            compare(texts(strip, "kitchenSummaryLineName"), ["Wrap", "Cola", "Soup"])
            compare(texts(strip, "kitchenSummaryLineQty"), ["2", "2", "1"])
            tryVerify(function() { return strip.height > 48 })

            mouseClick(header)
            verify(!strip.open)
            tryCompare(strip, "height", 48)
        }

        function test_railListsGroupsWithFooter() {
            TestKitchen.setOrders(kitchen, JSON.stringify([
                { status: "received", items: [{ name: "Cola", quantity: 1 }, { name: "Wrap", quantity: 3 }] }
            ]))
            verify(findChild(rail, "kitchenSummaryList").visible)
            verify(!findChild(rail, "kitchenSummaryNothing").visible)
            tryCompare(findChild(rail, "kitchenSummaryList"), "count", 2)
            compare(texts(rail, "kitchenSummaryBand"), ["MAINS", "DRINKS"])
            compare(texts(rail, "kitchenSummaryLineQty"), ["3", "1"])
            compare(findChild(rail, "kitchenSummaryFooterText").text, "4 TO MAKE")
            compare(rail.width, 200)
        }

        function test_zeroQuantityLine() {
            // A line without a quantity makes a line of 0: the rail lists it without a footer and the strip stays
            // out of the way.
            TestKitchen.setOrders(kitchen, JSON.stringify([{ status: "received", items: [{ name: "Wrap" }] }]))
            compare(strip.height, 0)
            verify(!strip.visible)
            verify(findChild(rail, "kitchenSummaryList").visible)
            compare(texts(rail, "kitchenSummaryLineQty"), ["0"])
            verify(!findChild(rail, "kitchenSummaryFooter").visible)
        }

        function test_finishedOrdersLeaveNothing() {
            TestKitchen.setOrders(kitchen, JSON.stringify([{ status: "ready", items: [{ name: "Wrap", quantity: 2 }] }]))
            compare(strip.height, 0)
            verify(findChild(rail, "kitchenSummaryNothing").visible)
            verify(!findChild(rail, "kitchenSummaryFooter").visible)
        }
    }
}
