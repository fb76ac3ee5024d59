import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Manager
import Tavrin.Checkout
import Tavrin.Diagnostics
import Tavrin.Register
import "elements.js" as E

// Every field that opens the application's own keypad, typed through the pad's keys as staff type: the console's
// prices and extras, the printer's port, the checkout's cash and people, and the custom item. The pad opens with
// what the field holds chosen, so the first key replaces it; what was typed is what the field holds and what is
// sent, and a price that is no price is refused under its field.
Item {
    id: scene
    width: 1280
    height: 800

    property QtObject checkout: null

    Component { id: consoleApp; ManagerApp { anchors.fill: parent } }
    Component { id: extrasScreen; ManagerOptionsScreen { anchors.fill: parent; session: Shell.manager } }
    Component { id: addressDialog; PrinterAddressDialog {} }
    Component { id: customItemDialog; CustomItemDialog {} }

    Loader {
        anchors.fill: parent
        active: scene.checkout !== null
        sourceComponent: CheckoutScreen { checkout: scene.checkout }
    }

    Item { id: holder; anchors.fill: parent }

    TestCase {
        id: test
        name: "PadFields"
        when: windowShown

        property var shown: null
        property var answers: []

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function showing(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function make(component) {
            shown = component.createObject(holder)
            verify(shown !== null)
            return shown
        }

        // A tap on the field, the pad's keys, and DONE: the pad showed `before` chosen (when there was one).
        function typeInto(field, before, keys) {
            mouseClick(field)
            showing("padDone")
            compare(item("padText").text, (field.prefix || "") + before)
            compare(item("padChosen") !== null, before !== "", "what the field held is chosen")
            for (const k of keys)
                mouseClick(showing("padKey_" + k))
            mouseClick(item("padDone"))
            tryVerify(function() { return item("padTitle") === null })
            tryVerify(function() { return !TouchKeyboard.open })
        }

        function initTestCase() {
            TouchKeyboard.installOwnNumberPad()
        }

        function cleanup() {
            if (item("padCancel"))
                mouseClick(item("padCancel"))
            tryVerify(function() { return item("padTitle") === null })
            if (shown)
                shown.destroy()
            shown = null
            scene.checkout = null
            TestCheckout.closeAll()
        }

        function menuAnswers() {
            TestShell.resetCloud()
            TestShell.answer("GET", "/api/staff/orders", 200, "[]")
            TestShell.answer("GET", "/api/admin/menu/options", 200,
                '[{"_id":"g1","name":"Milk","displayType":"radio","values":[{"value":"Oat","price":0.4}]}]')
            TestShell.answer("GET", "/api/admin/menu/items", 200, '[{"_id":"i1","name":"Flat white","price":0}]')
            TestShell.answer("PUT", "/api/admin/menu/items/i1", 200, "{}")
            TestShell.answer("PUT", "/api/admin/menu/options/g1", 200, "{}")
        }

        function openItem() {
            verify(TestShell.signInManager())
            menuAnswers()
            const app = make(consoleApp)
            let menu = null
            tryVerify(function() { return findChild(app, "console.tab.Menu") !== null })
            findChild(app, "console.tab.Menu").clicked()
            tryVerify(function() { menu = findChild(app, "menuView"); return menu !== null })
            tryVerify(function() { return menu.menu.ready })
            menu.edit("i1")
            tryVerify(function() { return menu.sheet.opened })
            return menu
        }

        // The item sheet's two prices: typed over "0.00", saved as typed; a price that is no price (a slip of
        // the keys past the pence, or above the cap) stays in the sheet with the field's error and sends nothing.
        function test_consoleItemPrices_data() {
            return [
                { tag: "price over 0.00", field: "item.price", before: "0.00", keys: ["2", ".", "5", "0"],
                  want: "2.50", price: 2.5, takeaway: null },
                { tag: "takeaway from empty", field: "item.takeaway", before: "", keys: ["2", ".", "2", "5"],
                  want: "2.25", price: 0, takeaway: 2.25 },
                { tag: "price past the pence", field: "item.price", before: "0.00", keys: ["⌫", "2", "5"],
                  want: "0.025", error: "item.priceError" },
                { tag: "price above the cap", field: "item.price", before: "0.00",
                  keys: ["1", "0", "0", "0", "0", "0"], want: "100000", error: "item.priceError" },
                { tag: "takeaway past the pence", field: "item.takeaway", before: "", keys: ["1", ".", "2", "3", "4"],
                  want: "1.234", error: "item.takeawayError" },
            ]
        }
        function test_consoleItemPrices(data) {
            const menu = openItem()
            const field = showing(data.field)
            typeInto(field, data.before, data.keys)
            compare(field.text, data.want)
            mouseClick(showing("item.save"))
            if (data.error) {
                compare(showing(data.error).text, "Type a price such as 4.50, up to £99999.99")
                verify(field.error)
                verify(menu.sheet.opened)
                compare(TestShell.bodiesTo("PUT", "/api/admin/menu/items/i1").length, 0)
                // Typed again, the error goes and the price is saved.
                typeInto(field, data.want, ["3"])
                verify(item(data.error) === null)
                mouseClick(showing("item.save"))
                tryVerify(function() { return TestShell.bodiesTo("PUT", "/api/admin/menu/items/i1").length === 1 })
                return
            }
            tryVerify(function() { return TestShell.bodiesTo("PUT", "/api/admin/menu/items/i1").length === 1 })
            const body = JSON.parse(TestShell.bodiesTo("PUT", "/api/admin/menu/items/i1")[0])
            compare(body.price, data.price)
            compare(body.takeawayPrice, data.takeaway)
        }

        // An option's extra, typed over "0.40": saved as typed, or refused under its field.
        function test_consoleExtras_data() {
            return [
                { tag: "over the old extra", keys: ["0", ".", "5"], want: "0.5", price: 0.5 },
                { tag: "past the pence", keys: ["⌫", "5", "5"], want: "0.455", error: true },
            ]
        }
        function test_consoleExtras(data) {
            verify(TestShell.signInManager())
            menuAnswers()
            const extras = make(extrasScreen)
            tryVerify(function() { return extras.groups.ready })
            extras.sheet.openFor(extras.groups.edit(0))
            tryVerify(function() { return extras.sheet.opened })
            const field = showing("group.row.0.extra")
            typeInto(field, "0.40", data.keys)
            compare(field.text, data.want)
            mouseClick(showing("group.save"))
            if (data.error) {
                compare(showing("group.row.0.extraError").text, "Type a price such as 4.50, up to £99999.99")
                verify(extras.sheet.opened)
                compare(TestShell.bodiesTo("PUT", "/api/admin/menu/options/g1").length, 0)
                return
            }
            tryVerify(function() { return TestShell.bodiesTo("PUT", "/api/admin/menu/options/g1").length === 1 })
            compare(JSON.parse(TestShell.bodiesTo("PUT", "/api/admin/menu/options/g1")[0]).values[0].price, data.price)
        }

        // A table's seats, typed over what it had.
        function test_consoleTableSeats() {
            verify(TestShell.signInManager())
            menuAnswers()
            TestShell.answer("GET", "/api/staff/table-defs", 200, '[{"_id":"t1","number":"7","seats":4}]')
            TestShell.answer("PATCH", "/api/staff/table-defs/t1", 200, "{}")
            const app = make(consoleApp)
            tryVerify(function() { return findChild(app, "console.tab.Tables") !== null })
            findChild(app, "console.tab.Tables").clicked()
            let tables = null
            tryVerify(function() { tables = findChild(app, "tablesView"); return tables !== null && tables.tables.ready })
            tables.sheet.openFor(0, tables.tables.sheetOf(0))
            tryVerify(function() { return tables.sheet.opened })
            const seats = showing("table.seats")
            typeInto(seats, "4", ["6"])
            compare(seats.text, "6")
            mouseClick(showing("table.save"))
            tryVerify(function() { return TestShell.bodiesTo("PATCH", "/api/staff/table-defs/t1").length === 1 })
            compare(JSON.parse(TestShell.bodiesTo("PATCH", "/api/staff/table-defs/t1")[0]).seats, 6)
        }

        // The printer's port starts at 9100: a port typed is the port used.
        function test_printerPort() {
            const dialog = make(addressDialog)
            const got = []
            dialog.answered.connect(function(v) { got.push(v) })
            dialog.open()
            tryVerify(function() { return dialog.opened })
            const port = showing("printerAddress.port")
            typeInto(port, "9100", ["9", "1", "1", "1"])
            compare(port.text, "9111")
            showing("printerAddress.ip").text = "127.0.0.1"
            mouseClick(showing("printerAddress.use"))
            tryCompare(got, "length", 1)
            compare(got[0].port, "9111")
        }

        function openCheckout() {
            scene.checkout = TestCheckout.open({
                lines: [{ name: "Flat white", qty: 2, subtotal: 6.4, eatIn: true, seat: 0 }],
                currency: "GBP", title: "Table 4", eatIn: true, serviceAllowed: false, tableNumber: "4"
            }, {})
            showing("checkoutScreen")
            return scene.checkout
        }

        // The cash dialog's amount received, and the people count typed over what it held. Each dialog may bring
        // the pad up itself as it takes the focus; else a tap on the field does.
        function test_cashDialogs_data() {
            return [
                { tag: "amount received", field: "amountReceived", before: "", keys: ["2", "0"], want: "20" },
                { tag: "people", field: "peopleField", before: "2", keys: ["3"], want: "3" },
            ]
        }
        function test_cashDialogs(data) {
            const c = openCheckout()
            if (data.field === "amountReceived")
                c.cashKey()
            else
                c.askPeople()
            const field = showing(data.field)
            if (!TouchKeyboard.open)
                mouseClick(field)
            showing("padDone")
            compare(item("padText").text, data.before)
            compare(item("padChosen") !== null, data.before !== "", "what the field held is chosen")
            for (const k of data.keys)
                mouseClick(showing("padKey_" + k))
            mouseClick(item("padDone"))
            tryVerify(function() { return !TouchKeyboard.open })
            tryCompare(field, "text", data.want)
        }

        // The custom item: its name in sentence capitals, kept as typed; its price typed over what it held.
        function test_customItem() {
            const dialog = make(customItemDialog)
            const got = []
            dialog.answered.connect(function(v) { got.push(v) })
            dialog.open()
            tryVerify(function() { return dialog.opened })
            const name = showing("customItem.name")
            typeInto(name, "", ["L", "a", "t", "t", "e"])
            tryCompare(name, "text", "Latte")
            const price = showing("customItem.price")
            typeInto(price, "", ["2", ".", "5", "0"])
            tryCompare(price, "text", "2.50")
            typeInto(price, "2.50", ["3", ".", "1", "0"])
            tryCompare(price, "text", "3.10")
            const note = showing("customItem.note")
            typeInto(note, "", ["O", "a", "t", "SPACE", "m", "i", "l", "k"])
            tryCompare(note, "text", "Oat milk")
            mouseClick(showing("customItem.bar"))
            mouseClick(showing("customItem.add"))
            tryCompare(got, "length", 1)
            compare(got[0].name, "Latte")
            compare(got[0].price, "3.10")
            compare(got[0].note, "Oat milk")
        }
    }
}
