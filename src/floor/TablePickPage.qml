import QtQuick
import Tavrin.Core

// The table picker: the floor plan in pick mode, full screen, under its own title and note. A tap on any table, free
// or open, answers its number as the table defines it (`closeRequested(number)`); back answers nothing.
Rectangle {
    id: page

    property QtObject host: null
    property int pageId: -1
    property string title: ""
    property string note: ""
    property QtObject state: null

    signal closeRequested(var answer)

    objectName: "tablePickPage"
    color: AppTheme.darkBackground

    Component.onCompleted: if (!state && host) state = host.openPage(page, pageId)

    ScreenFocus {}
    Keys.onEscapePressed: event => { page.closeRequested(undefined); event.accepted = true }
    Keys.onBackPressed: event => { page.closeRequested(undefined); event.accepted = true }

    Connections {
        target: page.state
        ignoreUnknownSignals: true
        function onPicked(number) { page.closeRequested(number) }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface
        AppButton {
            id: back
            objectName: "pick.back"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "←"
            onClicked: page.closeRequested(undefined)
        }
        Text {
            objectName: "pick.title"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            elide: Text.ElideRight
            color: AppTheme.darkText
            font.pixelSize: 22 * AppTheme.textFactor
            font.bold: true
        }
    }
    Rectangle {
        id: noteStrip
        objectName: "pick.note"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: page.note !== ""
        height: visible ? noteText.implicitHeight + 20 : 0
        color: AppPalette.amber100
        Text {
            id: noteText
            anchors.centerIn: parent
            width: parent.width - 32
            wrapMode: Text.WordWrap
            text: page.note
            color: AppTheme.readable(AppPalette.amber800, AppPalette.amber100)
            font.pixelSize: 16 * AppTheme.textFactor
        }
    }
    TablesScreen {
        anchors.top: noteStrip.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        state: page.state
    }
}
