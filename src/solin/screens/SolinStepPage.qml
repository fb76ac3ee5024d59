import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// One whole page of a stand-alone set-up screen, from top to bottom: a row with the Back button (when `showBack`)
// and, when `step` is 1 to 5, "Step n of 5" with five segments lit up to the step; then, scrolling, at most 560
// wide and centred, the title, the lead text and the page's `body`; then its `actions` (error line and buttons),
// stacked at full width so they stay in view.
//
//   SolinStepPage { step: 2; showBack: true; onBack: ...; title: "..."; lead: "..."
//                   body: [ SolinField {...} ]; actions: [ SolinErrorText {...}, SolinPrimaryButton {...} ] }
//
// `reveal(item)` scrolls a part of the body into view (the first field a failed check marked, say).
FocusScope {
    id: page

    property int step: 0
    property bool showBack: false
    property string title: ""
    property string lead: ""
    default property alias body: bodyColumn.data
    property alias actions: actionColumn.data
    readonly property alias scroller: scroll

    signal back()

    // Scrolls the page so that `item` (a part of the body) is in view, a little room around it. The page keeps it
    // in view while the body settles (error lines appearing grow the page), until it is dragged.
    property Item revealing: null
    function reveal(item) {
        revealing = item
        place()
    }
    function place() {
        const item = revealing
        if (!item)
            return
        const at = item.mapToItem(content, 0, 0).y + content.y
        const room = 16
        let y = scroll.contentY
        if (at - room < y)
            y = at - room
        else if (at + item.height + room > y + scroll.height)
            y = at + item.height + room - scroll.height
        scroll.contentY = Math.max(0, Math.min(y, scroll.contentHeight - scroll.height))
    }

    // The page passes the screen's focus on to the entry that asks for it (the code boxes).
    focus: true

    Rectangle {
        anchors.fill: parent
        color: SolinColors.page
    }

    Item {
        id: top
        x: 16
        y: 8
        width: parent.width - 32
        height: 48
        visible: page.showBack || page.step > 0

        AppButton {
            objectName: "solin.back"
            visible: page.showBack
            kind: "text"
            width: 48
            height: 48
            padding: 0
            leftPadding: 0
            rightPadding: 0
            implicitWidth: 48
            colour: SolinColors.text
            backdrop: SolinColors.page
            text: "←"
            font.pixelSize: 24
            ToolTip.visible: hovered
            ToolTip.text: "Back"
            Accessible.name: "Back"
            onClicked: page.back()
        }
        Text {
            objectName: "solin.stepCounter"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: page.step > 0
            text: "Step " + page.step + " of 5"
            color: SolinColors.secondary
            font.pixelSize: 15
        }
    }

    Row {
        id: progress
        objectName: "solin.progress"
        x: 16
        anchors.top: top.bottom
        anchors.topMargin: 4
        width: parent.width - 32
        height: visible ? 4 : 0
        spacing: 6
        visible: page.step > 0
        Repeater {
            model: 5
            delegate: Rectangle {
                required property int index
                width: (progress.width - 4 * progress.spacing) / 5
                height: 4
                radius: 2
                color: index < page.step ? SolinColors.accent : SolinColors.field
            }
        }
    }

    Flickable {
        id: scroll
        anchors.top: top.visible ? progress.bottom : parent.top
        anchors.topMargin: top.visible ? 16 : 24
        anchors.bottom: actionArea.top
        anchors.bottomMargin: 12
        width: parent.width
        contentWidth: width
        contentHeight: content.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Dragging the page hides the on-screen keyboard, and leaves where it is to the hand.
        onMovementStarted: {
            page.revealing = null
            Qt.inputMethod.hide()
        }
        onContentHeightChanged: Qt.callLater(page.place)

        Column {
            id: content
            width: Math.min(560, scroll.width - 48)
            x: (scroll.width - width) / 2
            spacing: 10

            Text {
                objectName: "solin.title"
                width: parent.width
                text: page.title
                color: SolinColors.text
                font.pixelSize: 28
                font.weight: Font.ExtraBold
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "solin.lead"
                width: parent.width
                visible: page.lead !== ""
                text: page.lead
                color: SolinColors.secondary
                font.pixelSize: 16
                lineHeight: 1.2
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 8 }
            Column {
                id: bodyColumn
                width: parent.width
                spacing: 16
            }
        }
    }

    Item {
        id: actionArea
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: parent.width
        height: actionColumn.implicitHeight
        Column {
            id: actionColumn
            width: Math.min(560, actionArea.width - 48)
            x: (actionArea.width - width) / 2
            spacing: 8
        }
    }
}
