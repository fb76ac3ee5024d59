import QtQuick

// The buttons of a checkout dialog, right-aligned as the dialog's own, wrapping to the next line where they do
// not fit beside each other (a dialog's own action row does not wrap).
Flow {
    width: parent ? parent.width : 0
    layoutDirection: Qt.RightToLeft
    spacing: 12
}
