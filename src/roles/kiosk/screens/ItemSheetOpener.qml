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
// Both give the pushed page (null without a stack). `overlay` is where an added item's picture flies (the window's
// content when not given).
QtObject {
    id: opener

    property QtObject kiosk: null
    property Item overlay: null

    readonly property Component page: Component {
        ItemDetailScreen {}
    }

    function showItemSheet(stack, item, currency) {
        return push(stack, item, currency, null)
    }
    function changeLine(stack, item, currency, line) {
        return push(stack, item, currency, line)
    }
    function push(stack, item, currency, line) {
        if (!stack || !item) return null
        return stack.push(opener.page, { kiosk: opener.kiosk, item: item, currency: currency || "GBP",
                                         line: line || null, overlay: opener.overlay })
    }
}
