import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The bill of one table: its rounds with their lines grouped by person, what was taken off, the payments recorded,
// the split banner, what is owed, and the ways on: add items, pay or close, print a customer copy. Its state comes
// from the floor's host for the page it opened (`host`, `pageId`), or is handed in (`state`). It asks to go with
// `closeRequested` (back, after paying or closing, after returning a split part).
Rectangle {
    id: screen

    property QtObject host: null
    property int pageId: -1
    property QtObject state: null
    readonly property QtObject st: state
    readonly property bool ready: st !== null

    signal closeRequested()

    objectName: "tableDetailScreen"
    color: AppTheme.darkBackground

    Component.onCompleted: if (!state && host) state = host.openPage(screen, pageId)

    ScreenFocus {}
    Keys.onEscapePressed: event => { screen.closeRequested(); event.accepted = true }
    Keys.onBackPressed: event => { screen.closeRequested(); event.accepted = true }

    Connections {
        target: screen.st
        ignoreUnknownSignals: true
        function onToast(text, error) { toast.show(text, error) }
        function onLeave() { screen.closeRequested() }
    }

    // --- the title bar -------------------------------------------------------------------------------------------------
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface
        AppButton {
            id: back
            objectName: "bill.back"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "←"
            onClicked: screen.closeRequested()
        }
        Text {
            objectName: "bill.title"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: tools.left
            anchors.verticalCenter: parent.verticalCenter
            text: screen.ready ? screen.st.title : "Table"
            elide: Text.ElideRight
            color: AppTheme.darkText
            font.pixelSize: 22 * AppTheme.textFactor
            font.bold: true
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            AppButton {
                objectName: "bill.print"
                kind: "text"
                backdrop: AppTheme.darkSurface
                enabled: screen.ready && screen.st.loaded
                text: "▤"
                ToolTip.visible: hovered
                ToolTip.text: "Print"
                onClicked: screen.st.printMenu()
            }
            AppButton {
                objectName: "bill.refresh"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "↻"
                onClicked: screen.st.load()
            }
        }
    }

    // --- before the first load ------------------------------------------------------------------------------------------
    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: screen.ready && !screen.st.loaded && screen.st.loadError === ""
    }
    Text {
        objectName: "bill.loadError"
        visible: screen.ready && !screen.st.loaded && screen.st.loadError !== ""
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: screen.ready ? screen.st.loadError : ""
        color: AppTheme.errorText
        font.pixelSize: 18 * AppTheme.textFactor
    }

    // --- the rounds ------------------------------------------------------------------------------------------------------
    Flickable {
        id: body
        visible: screen.ready && screen.st.loaded
        anchors.top: header.bottom
        anchors.bottom: foot.top
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            y: 16
            width: body.width - 32
            spacing: 12

            // A split table: the way back.
            Rectangle {
                objectName: "bill.banner"
                visible: screen.ready && screen.st.banner.kind !== undefined
                width: parent.width
                height: visible ? 68 : 0
                radius: 12
                color: AppPalette.tableBlue
                Text {
                    objectName: "bill.bannerText"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: bannerButton.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.WordWrap
                    text: screen.ready ? (screen.st.banner.text || "") : ""
                    color: AppTheme.readable(AppPalette.white, AppPalette.tableBlue)
                    font.pixelSize: 16 * AppTheme.textFactor
                }
                AppButton {
                    id: bannerButton
                    objectName: "bill.bannerButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "tonal"
                    text: screen.ready ? (screen.st.banner.button || "") : ""
                    onClicked: screen.st.bannerAction()
                }
            }

            Text {
                objectName: "bill.noRounds"
                visible: screen.ready && screen.st.rounds.count === 0
                text: "No rounds sent yet"
                color: AppTheme.darkTextMuted
                font.pixelSize: 18 * AppTheme.textFactor
            }

            Repeater {
                model: screen.ready ? screen.st.rounds : null
                delegate: Rectangle {
                    id: round
                    required property var row
                    readonly property color edge: row.unsent ? AppPalette.amber500 : AppTheme.darkLine
                    objectName: "bill.round"
                    width: column.width
                    height: roundColumn.implicitHeight + 24
                    radius: 12
                    color: AppTheme.darkSurface
                    border.color: edge
                    border.width: row.unsent ? 2 : 1
                    Column {
                        id: roundColumn
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 6
                        Text {
                            objectName: "bill.roundHeader"
                            width: parent.width
                            text: round.row.header
                            color: round.row.unsent ? AppTheme.readable(AppPalette.amber500, AppTheme.darkSurface) : AppTheme.darkText
                            font.pixelSize: 16 * AppTheme.textFactor
                            font.bold: true
                            wrapMode: Text.WordWrap
                        }
                        Repeater {
                            model: round.row.groups
                            delegate: Rectangle {
                                id: group
                                required property var modelData
                                width: roundColumn.width
                                height: groupColumn.implicitHeight + (modelData.framed ? 16 : 0)
                                radius: 10
                                color: "transparent"
                                border.width: modelData.framed ? 1 : 0
                                border.color: AppTheme.darkLine
                                Column {
                                    id: groupColumn
                                    x: group.modelData.framed ? 10 : 0
                                    y: group.modelData.framed ? 8 : 0
                                    width: parent.width - (group.modelData.framed ? 20 : 0)
                                    spacing: 4
                                    Text {
                                        visible: group.modelData.framed
                                        text: group.modelData.label
                                        color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                                        font.pixelSize: 13 * AppTheme.textFactor
                                        font.weight: Font.Black
                                    }
                                    Repeater {
                                        model: group.modelData.lines
                                        delegate: Column {
                                            id: line
                                            required property var modelData
                                            width: groupColumn.width
                                            spacing: 2
                                            Item {
                                                width: parent.width
                                                height: 52
                                                Row {
                                                    anchors.left: parent.left
                                                    anchors.right: lineRight.left
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    spacing: 6
                                                    Text {
                                                        text: line.modelData.qty
                                                        color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                                                        font.pixelSize: 16 * AppTheme.textFactor
                                                        font.bold: true
                                                    }
                                                    Text {
                                                        objectName: "bill.lineName"
                                                        text: line.modelData.name
                                                        color: AppTheme.darkText
                                                        font.pixelSize: 16 * AppTheme.textFactor
                                                    }
                                                    Rectangle {
                                                        visible: line.modelData.takeaway
                                                        width: awayText.implicitWidth + 10
                                                        height: 20
                                                        radius: 4
                                                        color: AppPalette.orange900
                                                        anchors.verticalCenter: parent.verticalCenter
                                                        Text {
                                                            id: awayText
                                                            anchors.centerIn: parent
                                                            text: "TAKEAWAY"
                                                            color: AppTheme.readable(AppPalette.white, AppPalette.orange900)
                                                            font.pixelSize: 11 * AppTheme.textFactor
                                                            font.bold: true
                                                        }
                                                    }
                                                }
                                                Row {
                                                    id: lineRight
                                                    anchors.right: parent.right
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    spacing: 4
                                                    Text {
                                                        anchors.verticalCenter: parent.verticalCenter
                                                        text: line.modelData.subtotal
                                                        color: AppTheme.darkText
                                                        font.pixelSize: 16 * AppTheme.textFactor
                                                    }
                                                    AppButton {
                                                        objectName: "bill.takeOff"
                                                        visible: line.modelData.takeOff
                                                        kind: "text"
                                                        backdrop: AppTheme.darkSurface
                                                        danger: true
                                                        text: "✕"
                                                        ToolTip.visible: hovered
                                                        ToolTip.text: "Take off the bill"
                                                        onClicked: screen.st.removeLine(line.modelData.round, line.modelData.line)
                                                    }
                                                }
                                            }
                                            Repeater {
                                                model: line.modelData.options
                                                delegate: Text {
                                                    required property string modelData
                                                    leftPadding: 28
                                                    text: modelData
                                                    color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                                                    font.pixelSize: 14 * AppTheme.textFactor
                                                }
                                            }
                                            Repeater {
                                                model: line.modelData.removed
                                                delegate: Text {
                                                    required property string modelData
                                                    leftPadding: 28
                                                    text: modelData
                                                    font.strikeout: true
                                                    color: AppTheme.readable(AppPalette.red500, AppTheme.darkSurface)
                                                    font.pixelSize: 14 * AppTheme.textFactor
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Repeater {
                            model: round.row.removed
                            delegate: Item {
                                required property var modelData
                                width: roundColumn.width
                                height: 26
                                Text {
                                    anchors.left: parent.left
                                    text: parent.modelData.text
                                    font.strikeout: true
                                    color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                                    font.pixelSize: 14 * AppTheme.textFactor
                                }
                                Text {
                                    anchors.right: parent.right
                                    text: parent.modelData.reason
                                    color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                                    font.pixelSize: 14 * AppTheme.textFactor
                                }
                            }
                        }
                    }
                }
            }

            // What was paid.
            Rectangle {
                objectName: "bill.payments"
                visible: screen.ready && screen.st.payments.heading !== undefined
                width: parent.width
                height: visible ? paymentsColumn.implicitHeight + 24 : 0
                radius: 12
                color: AppTheme.darkSurface
                border.color: AppTheme.darkLine
                Column {
                    id: paymentsColumn
                    x: 14
                    y: 12
                    width: parent.width - 28
                    spacing: 6
                    Text {
                        text: screen.ready ? (screen.st.payments.heading || "") : ""
                        color: AppTheme.darkText
                        font.pixelSize: 16 * AppTheme.textFactor
                        font.bold: true
                    }
                    Repeater {
                        model: screen.ready ? (screen.st.payments.rows || []) : []
                        delegate: Item {
                            required property var modelData
                            width: paymentsColumn.width
                            height: 28
                            Text {
                                anchors.left: parent.left
                                text: (parent.modelData.card ? "▭  " : "⛁  ") + parent.modelData.label
                                color: AppTheme.darkText
                                font.pixelSize: 15 * AppTheme.textFactor
                            }
                            Text {
                                anchors.right: parent.right
                                text: parent.modelData.amount
                                color: AppTheme.readable(AppPalette.green400, AppTheme.darkSurface)
                                font.pixelSize: 15 * AppTheme.textFactor
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }

    // --- the bottom panel ----------------------------------------------------------------------------------------------
    Rectangle {
        id: foot
        visible: screen.ready && screen.st.loaded
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: visible ? footColumn.implicitHeight + 24 : 0
        color: AppTheme.darkSurface
        Column {
            id: footColumn
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 6
            Repeater {
                model: screen.ready ? screen.st.totals : []
                delegate: Item {
                    required property var modelData
                    required property int index
                    readonly property bool last: index === screen.st.totals.length - 1
                    width: footColumn.width
                    height: last ? 32 : 24
                    Text {
                        objectName: "bill.totalLabel"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.label
                        color: AppTheme.darkText
                        font.pixelSize: (parent.last ? 20 : 16) * AppTheme.textFactor
                        font.bold: parent.last
                    }
                    Text {
                        objectName: "bill.totalValue"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.value
                        color: AppTheme.darkText
                        font.pixelSize: (parent.last ? 20 : 16) * AppTheme.textFactor
                        font.bold: parent.last
                    }
                }
            }
            Row {
                width: parent.width
                spacing: 12
                AppButton {
                    objectName: "bill.addItems"
                    kind: "tonal"
                    width: payButton.visible ? (parent.width - 12) / 2 : parent.width
                    text: "+  Add items"
                    onClicked: screen.st.addItems()
                }
                AppButton {
                    id: payButton
                    objectName: "bill.pay"
                    visible: screen.ready && screen.st.action.text !== undefined
                    width: (parent.width - 12) / 2
                    enabled: screen.ready && !screen.st.busy
                    colour: screen.ready && screen.st.action.pay === true ? AppPalette.green700 : AppPalette.red700
                    text: screen.ready ? (screen.st.action.text || "") : ""
                    onClicked: screen.st.close()
                }
            }
        }
    }

    FloorDialogs {
        dialogs: screen.ready ? screen.st.dialogs : null
    }

    FloorToast {
        id: toast
    }
}
