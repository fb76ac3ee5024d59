import QtQuick
import QtQuick.Controls

// A question with two answers: `confirmText` answers true, `cancelText` false; dismissed, it answers nothing.
BottomSheet {
    id: root

    property string title: ""
    property string text: ""
    property string cancelText: "Cancel"
    property string confirmText: "OK"

    centred: true
    maxWidth: parent ? Math.min(520, parent.width - 88) : 520
    padding: 28

    contentItem: Column {
        spacing: 16

        Text {
            objectName: "confirmTitle"
            width: root.availableWidth
            text: root.title
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            color: "#111827"
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "confirmText"
            width: root.availableWidth
            text: root.text
            font.pixelSize: 16
            lineHeight: 1.35
            color: "#374151"
            wrapMode: Text.WordWrap
        }

        Row {
            anchors.right: parent.right
            spacing: 12
            Button {
                objectName: "confirmCancel"
                text: root.cancelText
                flat: true
                onClicked: root.answer(false)
            }
            Button {
                objectName: "confirmOk"
                text: root.confirmText
                highlighted: true
                onClicked: root.answer(true)
            }
        }
    }
}
