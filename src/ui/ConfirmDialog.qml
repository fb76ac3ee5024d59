import QtQuick
import Tavrin.Core

// A question with two answers: `confirmText` answers true, `cancelText` false; dismissed, it answers nothing.
// The application's dialog with "Cancel" and "OK" unless the caller names the answers.
AppDialog {
    cancelText: "Cancel"
    confirmText: "OK"
}
