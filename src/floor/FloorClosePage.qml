import QtQuick
import QtQuick.Controls

// A table's close screen as a page of the role's navigator (`navigator`, with `closePage()`): its answer goes back
// to the floor's host once it has gone. Loaded when the floor first asks for it.
TableCloseScreen {
    property var answer: undefined
    property var navigator: null
    onCloseRequested: value => { answer = value; if (navigator) navigator.closePage() }
    StackView.onRemoved: if (host) host.pageClosed(pageId, answer)
}
