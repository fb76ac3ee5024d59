import QtQuick
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Terminal

// A sign-in sheet of the home screen: a heading and rows, each answering its word ("switch", "pin", "clock_qr",
// "out", "signin"). Opened by `Till.whoIsOn` and `Till.whoIsOnSignedOut`, which do what the word asks.
AppSheet {
    id: sheet

    property string heading: ""
    // [{icon, title, subtitle, word, tone: "" | "primary" | "danger"}]
    property var rows: []

    objectName: "whoIsOnSheet"
    maxWidth: 720

    contentItem: Column {
        spacing: 8
        bottomPadding: 8

        Text {
            objectName: "whoIsOnHeading"
            width: sheet.availableWidth
            leftPadding: 20
            rightPadding: 20
            topPadding: 16
            bottomPadding: 4
            text: sheet.heading
            color: AppTheme.darkText
            font.pixelSize: 17
            font.weight: Font.Black
            wrapMode: Text.WordWrap
        }

        Repeater {
            model: sheet.rows
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "whoIsOn_" + modelData.word
                width: sheet.availableWidth
                height: 68
                radius: 12
                color: touch.pressed ? AppPalette.darkControlPressed : AppTheme.darkControl
                readonly property color iconColour: modelData.tone === "danger"
                                                    ? AppTheme.readable(AppTheme.danger, AppTheme.darkControl)
                                                    : modelData.tone === "primary"
                                                      ? AppTheme.readable(AppColors.primary, AppTheme.darkControl)
                                                      : AppTheme.darkText
                TillIcon {
                    id: icon
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.modelData.icon
                    size: 24
                    colour: row.iconColour
                }
                Column {
                    anchors.left: icon.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "whoIsOnTitle"
                        width: parent.width
                        text: row.modelData.title
                        color: AppTheme.darkText
                        font.pixelSize: 17
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: text !== ""
                        width: parent.width
                        text: row.modelData.subtitle || ""
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    id: touch
                    anchors.fill: parent
                    onClicked: sheet.answer(row.modelData.word)
                }
            }
        }
    }
}
