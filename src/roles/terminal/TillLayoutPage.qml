import QtQuick
import QtQuick.Controls
import Tavrin.Terminal

// The till layout screen as a page of the till's navigator; the register waits until it has gone. Loaded when the
// register first asks for it.
TillLayoutScreen {
    StackView.onRemoved: if (app && app.tillLayout) app.tillLayout.closed()
}
