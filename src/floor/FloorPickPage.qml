import QtQuick
import QtQuick.Controls

// The table picker as a page of the role's navigator (`navigator`, with `closePage()`): the table picked goes back
// to the floor's host once it has gone. Loaded when the floor first asks for it.
TablePickPage {
    property var answer: undefined
    property var navigator: null
    onCloseRequested: value => { answer = value; if (navigator) navigator.closePage() }
    StackView.onRemoved: if (host) host.pageClosed(pageId, answer)
}
