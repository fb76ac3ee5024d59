import QtQuick
import QtQuick.Controls
import Tavrin.Kiosk

// How a kiosk screen opens the item sheet: one of these, given the kiosk's state, pushes an `ItemDetailScreen` onto
// a StackView.
//
//   ItemSheetOpener { id: sheets; kiosk: kioskState }
//   sheets.showItemSheet(stackView, itemMap, "GBP")            // a new line (item cards, suggestions)
//   sheets.changeLine(stackView, itemMap, "GBP", basketLine)   // a line already in the basket
//
// Given its `stack`, the stack may be left out, as the order screen calls it:
//
//   ItemSheetOpener { id: sheets; kiosk: kioskState; stack: stackView }
//   sheets.showItemSheet(itemMap, "GBP")
//   sheets.changeLine(itemMap, "GBP", basketLine)
//
// Both give the pushed page (null without a stack). `overlay` is where an added item's picture flies (the window's
// content when not given). What a sheet needs of the whole menu (`menu`) is read once per menu, here, and every
// sheet the opener pushes shares it.
QtObject {
    id: opener

    property QtObject kiosk: null
    property Item overlay: null
    // The stack the sheet goes onto when a call names none.
    property var stack: null

    readonly property KioskSheetMenu menu: KioskSheetMenu {
        items: opener.kiosk && opener.kiosk.items ? opener.kiosk.items : []
        categories: opener.kiosk && opener.kiosk.categories ? opener.kiosk.categories : []
    }

    readonly property Component page: Component {
        ItemDetailScreen {}
    }

    function isStack(x) {
        return x !== null && x !== undefined && typeof x.push === "function"
    }
    function showItemSheet(a, b, c) {
        return isStack(a) ? push(a, b, c, null) : push(opener.stack, a, b, null)
    }
    function changeLine(a, b, c, d) {
        return isStack(a) ? push(a, b, c, d) : push(opener.stack, a, b, c)
    }
    function push(stack, item, currency, line) {
        if (!stack || !item) return null
        return stack.push(opener.page, { kiosk: opener.kiosk, item: item, currency: currency || "GBP",
                                         line: line || null, overlay: opener.overlay,
                                         menu: opener.menu })
    }
}
