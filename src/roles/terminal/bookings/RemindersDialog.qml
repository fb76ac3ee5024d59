import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The reminders dialog of the Reservations tab: the reminder settings (scrolling), 460 wide or the screen less 88,
// and "Done". Choices take effect as they are made; "Done" and a tap outside only close it.
AppSheet {
    id: root

    property QtObject book: null

    objectName: "remindersDialog"
    centred: true
    maxWidth: 460 + 2 * padding

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: parent.width
            spacing: 16
            ReminderSettings {
                width: parent.width
                book: root.book
            }
            AppButton {
                objectName: "reminders.done"
                anchors.right: parent.right
                text: "Done"
                onClicked: root.answer(true)
            }
        }
    }
}
