import QtQuick
import QtQuick.Controls

// A table's bill as a page of the role's navigator (`navigator`, with `closePage()`): once it has gone, its answer
// goes back to the floor's host. Loaded when the floor first asks for a bill.
TableDetailScreen {
    property var answer: undefined
    property var navigator: null
    onCloseRequested: if (navigator) navigator.closePage()
    StackView.onRemoved: if (host) host.pageClosed(pageId, answer)
}
