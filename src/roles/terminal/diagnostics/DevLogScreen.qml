import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Diagnostics

// The device log, live: a page on the till's navigator (from a long press on the rail's "Settings" caption, and
// from the checkout's pad). From the top: the title with the pause button, "Copy all" and "Clear"; the hub bar with
// the devices attached to the hub on this till; the open tables of this device; the channel chips, the search
// field and the counter; and the lines shown, newest first (only those in view are made). `app` is the till.
Rectangle {
    id: logScreen

    property QtObject app: null
    // The navigator it was opened on (`closePage()`); none: the nearest one above it.
    property var navigator: null
    readonly property alias log: st

    readonly property var badgeColours: ({
        "green": AppPalette.green500, "primary": AppColors.primary, "blue": AppPalette.blue500, "amber": AppPalette.amber500,
        "red": AppPalette.red500, "plain": AppPalette.gray400
    })
    readonly property var messageColours: ({ "white": AppPalette.white, "lightAmber": AppPalette.amber300, "lightRed": AppPalette.red300 })
    readonly property color shade: AppPalette.logShade

    objectName: "devLogScreen"
    color: AppTheme.darkBackground

    DevLogState {
        id: st
        till: logScreen.app ? logScreen.app.diagnostics : null
        onNotice: (text, ms) => notice.show(text, ms, false)
    }

    ScreenFocus {}
    Keys.onEscapePressed: event => { logScreen.close(); event.accepted = true }
    Keys.onBackPressed: event => { logScreen.close(); event.accepted = true }
    function close() {
        if (logScreen.navigator && logScreen.navigator.closePage)
            logScreen.navigator.closePage()
        else
            Nav.popSafely(logScreen)
    }

    // The title bar.
    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: AppTheme.darkSurface

        AppButton {
            id: back
            objectName: "devLog.back"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "←"
            onClicked: logScreen.close()
        }
        Text {
            objectName: "devLog.title"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: st.title
            color: AppTheme.darkText
            font.pixelSize: 22
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            AppButton {
                id: pause
                objectName: "devLog.pause"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: st.live ? "‖" : "▶"
                onClicked: st.flipLive()
                ToolTip.visible: pause.hovered
                ToolTip.text: st.live ? "Pause" : "Live"
            }
            AppButton {
                objectName: "devLog.copy"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "Copy all"
                onClicked: st.copyAll()
            }
            AppButton {
                objectName: "devLog.clear"
                kind: "text"
                danger: true
                backdrop: AppTheme.darkSurface
                text: "Clear"
                onClicked: st.clear()
            }
        }
    }

    Column {
        id: top
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 10

        // The hub bar.
        Rectangle {
            objectName: "devLog.hub"
            width: parent.width
            height: hubColumn.implicitHeight + 20
            radius: 12
            color: AppTheme.darkSurface
            Column {
                id: hubColumn
                x: 14
                y: 10
                width: parent.width - 28
                spacing: 8
                Row {
                    spacing: 10
                    Text {
                        text: "☷"
                        font.pixelSize: 22
                        font.weight: st.hubRunning ? Font.Black : Font.Normal
                        color: st.hubRunning ? AppPalette.green500 : AppTheme.darkTextMuted
                    }
                    Text {
                        objectName: "devLog.hubText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: st.hubText
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: st.hubRunning ? AppTheme.darkText : AppTheme.darkTextMuted
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    visible: st.peers.length > 0
                    Repeater {
                        model: st.peers
                        delegate: Rectangle {
                            id: peer
                            required property var modelData
                            required property int index
                            objectName: "devLog.peer_" + index
                            width: peerTexts.implicitWidth + 24
                            height: peerTexts.implicitHeight + 14
                            radius: 10
                            color: AppTheme.darkControl
                            Column {
                                id: peerTexts
                                x: 12
                                y: 7
                                Text {
                                    objectName: "devLog.peer_" + peer.index + ".name"
                                    text: peer.modelData.name
                                    font.pixelSize: 15
                                    font.weight: Font.Bold
                                    color: AppTheme.darkText
                                }
                                Text {
                                    objectName: "devLog.peer_" + peer.index + ".detail"
                                    visible: text !== ""
                                    text: peer.modelData.detail
                                    font.pixelSize: 12
                                    font.family: "DejaVu Sans Mono"
                                    color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkControl)
                                }
                            }
                        }
                    }
                }
            }
        }

        // The open tables of this device.
        Column {
            objectName: "devLog.tables"
            width: parent.width
            spacing: 2
            DiagHeading { text: "OPEN TABLES ON THIS DEVICE" }
            Flickable {
                width: parent.width
                height: Math.min(tableLines.implicitHeight, 132)
                contentHeight: tableLines.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: tableLines
                    width: parent.width
                    Repeater {
                        model: st.tabLines
                        delegate: TextEdit {
                            required property var modelData
                            required property int index
                            objectName: "devLog.tableLine_" + index
                            width: tableLines.width
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            text: modelData.text
                            font.pixelSize: 13
                            font.family: "DejaVu Sans Mono"
                            color: modelData.order ? AppTheme.darkTextMuted : AppTheme.darkText
                        }
                    }
                }
            }
        }

        // The filter bar: the chips, the search field and the counter.
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: st.chips
                delegate: LogChip {
                    required property var modelData
                    objectName: "devLog.chip_" + modelData.channel
                    label: modelData.label
                    icon: modelData.icon
                    selected: st.channel === modelData.channel
                    onTapped: st.channel = modelData.channel
                }
            }
        }
        Item {
            width: parent.width
            height: search.implicitHeight
            AppTextField {
                id: search
                objectName: "devLog.search"
                anchors.left: parent.left
                anchors.right: counter.left
                anchors.rightMargin: 12
                placeholderText: "Find…"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextChanged: st.query = text
            }
            Text {
                id: counter
                objectName: "devLog.counter"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: st.counter
                font.pixelSize: 15
                font.weight: Font.Bold
                color: AppTheme.darkTextMuted
            }
        }
    }

    // The lines shown, newest first.
    ListView {
        id: list
        objectName: "devLog.list"
        anchors.top: top.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        visible: st.shown > 0
        // Rows are made as they come into view, never ahead: a burst of lines or a cleared log meets no row half made.
        cacheBuffer: 0
        // Rows that leave the view are kept and given the next line that comes in, rather than made anew.
        reuseItems: true
        model: st.lines
        boundsBehavior: Flickable.StopAtBounds
        delegate: Rectangle {
            id: row
            required property int index
            required property string stamp
            required property string icon
            required property string badge
            required property string message
            required property string messageColour
            required property string detail
            objectName: "devLog.row_" + index
            width: list.width
            height: Math.max(46, lineTexts.implicitHeight + 14)
            color: index % 2 === 1 ? logScreen.shade : AppTheme.darkBackground
            // A row that starts showing another line (a new one came in above it, or it was given another) pulses
            // again.
            onIndexChanged: pulse.start()
            ListView.onReused: pulse.start()

            Text {
                id: stampText
                x: 12
                y: 13
                text: row.stamp
                font.pixelSize: 13
                font.family: "DejaVu Sans Mono"
                color: AppTheme.readable(AppTheme.darkTextMuted, row.color)
            }
            LogPulse {
                id: pulse
                objectName: "devLog.badge_" + row.index
                anchors.left: stampText.right
                anchors.leftMargin: 10
                y: 8
                colour: logScreen.badgeColours[row.badge] || logScreen.badgeColours.plain
                icon: row.icon
                backdrop: row.color
            }
            Column {
                id: lineTexts
                anchors.left: pulse.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 7
                spacing: 2
                TextEdit {
                    objectName: "devLog.message_" + row.index
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: row.message
                    font.pixelSize: 15
                    color: logScreen.messageColours[row.messageColour] || AppPalette.white
                }
                TextEdit {
                    objectName: "devLog.detail_" + row.index
                    width: parent.width
                    visible: row.detail !== ""
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    text: row.detail
                    font.pixelSize: 12
                    font.family: "DejaVu Sans Mono"
                    color: AppTheme.readable(AppTheme.darkTextMuted, row.color)
                }
            }
        }
    }

    Text {
        objectName: "devLog.empty"
        anchors.top: top.bottom
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        visible: st.shown === 0
        text: "Nothing logged yet."
        font.pixelSize: 17
        color: AppTheme.darkTextMuted
    }

    DiagNotice {
        id: notice
        objectName: "devLogNotice"
    }
}
