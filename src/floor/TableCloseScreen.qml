import QtQuick
import QtQuick.Controls
import Tavrin.Core

// Where a part-paid table is settled: the docket of what the table owes and what was paid, the payments ledger
// with who took each payment (each can be voided), or the split panel's shares; the tenders, the figures, and the
// actions: add a payment, print the bill, close the table (settled, or still owing with a reason), cancel. Its
// state comes from the floor's host (`host`, `pageId`) or is handed in (`state`); it asks to go with
// `closeRequested(answer)`: "add-payment", "cash", "card", "equal", or nothing.
Rectangle {
    id: screen

    property QtObject host: null
    property int pageId: -1
    property QtObject state: null
    readonly property QtObject st: state
    readonly property bool ready: st !== null
    readonly property bool wide: width >= 900

    signal closeRequested(var answer)

    objectName: "tableCloseScreen"
    color: AppTheme.darkBackground

    Component.onCompleted: if (!state && host) state = host.openPage(screen, pageId)

    ScreenFocus {}
    Keys.onEscapePressed: event => { screen.st.back(); event.accepted = true }
    Keys.onBackPressed: event => { screen.st.back(); event.accepted = true }

    Connections {
        target: screen.st
        ignoreUnknownSignals: true
        function onLeave(answer) { screen.closeRequested(answer) }
        function onToast(text, error) { toast.show(text, error) }
    }

    // A line of the docket: a label and an amount.
    component PaperRow: Item {
        property string label: ""
        property string value: ""
        property bool strong: false
        width: parent ? parent.width : 260
        height: 24
        Text { anchors.left: parent.left; text: parent.label; color: AppPalette.gray900; font.pixelSize: 16 * AppTheme.textFactor; font.bold: parent.strong }
        Text { anchors.right: parent.right; text: parent.value; color: AppPalette.gray900; font.pixelSize: 16 * AppTheme.textFactor; font.bold: parent.strong }
    }

    readonly property var head: ready ? st.header : ({})
    readonly property var fig: ready ? st.figures : ({})

    // --- the header ------------------------------------------------------------------------------------------------------
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppColors.primary
        readonly property color ink: AppTheme.labelOn(AppColors.primary)
        AppButton {
            id: back
            objectName: "close.back"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            colour: header.ink
            backdrop: AppColors.primary
            text: "←"
            onClicked: screen.st.back()
        }
        Column {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "close.title"
                text: screen.head.title || ""
                color: header.ink
                font.pixelSize: 20 * AppTheme.textFactor
                font.bold: true
            }
            Text {
                visible: text !== ""
                text: screen.head.since || ""
                color: header.ink
                font.pixelSize: 14 * AppTheme.textFactor
            }
        }
        Text {
            objectName: "close.lockedBy"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: screen.head.lockedBy ? "◷ " + screen.head.lockedBy : ""
            color: header.ink
            font.pixelSize: 16 * AppTheme.textFactor
        }
    }

    Rectangle {
        id: notice
        objectName: "close.notice"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: screen.ready && screen.st.notice !== ""
        height: visible ? noticeText.implicitHeight + 20 : 0
        color: AppPalette.red900
        Text {
            id: noticeText
            anchors.centerIn: parent
            width: parent.width - 32
            wrapMode: Text.WordWrap
            text: screen.ready ? screen.st.notice : ""
            color: AppTheme.readable(AppPalette.white, AppPalette.red900)
            font.pixelSize: 16 * AppTheme.textFactor
        }
    }

    Flickable {
        anchors.top: notice.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: content.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: content
            x: 16
            y: 16
            width: parent.width - 32
            implicitHeight: Math.max(docket.height, right.implicitHeight)

            // --- the docket ----------------------------------------------------------------------------------------
            Rectangle {
                id: docket
                objectName: "close.docket"
                visible: screen.wide
                width: visible ? 300 : 0
                height: docketColumn.implicitHeight + 32
                color: AppPalette.receiptPaper
                radius: 4
                Column {
                    id: docketColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "TABLE " + ((screen.head.title || "").replace(/^Table /, ""))
                        color: AppPalette.gray900
                        font.pixelSize: 18 * AppTheme.textFactor
                        font.bold: true
                    }
                    Rectangle { width: parent.width; height: 1; color: AppPalette.gray400 }
                    PaperRow { label: "Bill"; value: screen.fig.bill || ""; strong: true }
                    Repeater {
                        model: screen.ready ? screen.st.docket : []
                        delegate: PaperRow {
                            required property var modelData
                            label: modelData.label
                            value: modelData.amount
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: AppPalette.gray400 }
                    PaperRow { label: "Paid"; value: screen.fig.paid || "" }
                    PaperRow { label: "Remaining"; value: screen.fig.remaining || ""; strong: true }
                    Text {
                        width: parent.width
                        topPadding: 12
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "THANK YOU FOR DINING WITH US !"
                        color: AppPalette.gray700
                        font.pixelSize: 13 * AppTheme.textFactor
                    }
                }
            }

            Column {
                id: right
                anchors.left: docket.visible ? docket.right : parent.left
                anchors.leftMargin: docket.visible ? 16 : 0
                anchors.right: parent.right
                spacing: 12

                // --- the payments ledger ---------------------------------------------------------------------------
                Rectangle {
                    objectName: "close.ledger"
                    visible: screen.ready && screen.st.splitMode === ""
                    width: parent.width
                    height: visible ? ledgerColumn.implicitHeight + 24 : 0
                    radius: 12
                    color: AppTheme.darkSurface
                    Column {
                        id: ledgerColumn
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 6
                        Row {
                            width: parent.width
                            Text { width: parent.width * 0.5; text: "TYPE"; color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface); font.pixelSize: 13 * AppTheme.textFactor; font.bold: true }
                            Text { width: parent.width * 0.2; text: "TIME"; color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface); font.pixelSize: 13 * AppTheme.textFactor; font.bold: true }
                            Text { width: parent.width * 0.3; horizontalAlignment: Text.AlignRight; text: "AMOUNT"; color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface); font.pixelSize: 13 * AppTheme.textFactor; font.bold: true }
                        }
                        Rectangle { width: parent.width; height: 1; color: AppTheme.darkLine }
                        Text {
                            objectName: "close.ledgerState"
                            visible: screen.ready && (screen.st.loading || screen.st.ledgerRows.length === 0)
                            text: screen.ready && screen.st.loading ? "Reading the ledger…" : "Nothing taken yet."
                            color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                            font.pixelSize: 16 * AppTheme.textFactor
                        }
                        Repeater {
                            model: screen.ready && !screen.st.loading ? screen.st.ledgerRows : []
                            delegate: Item {
                                id: entry
                                required property var modelData
                                readonly property color ink: modelData.voided ? AppPalette.gray500 : AppTheme.darkText
                                width: ledgerColumn.width
                                height: Math.max(52, entryText.implicitHeight + 12)
                                Column {
                                    id: entryText
                                    width: parent.width * 0.5
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        objectName: "close.entryType"
                                        text: entry.modelData.type
                                        font.strikeout: entry.modelData.voided
                                        color: AppTheme.readable(entry.ink, AppTheme.darkSurface)
                                        font.pixelSize: 16 * AppTheme.textFactor
                                        font.bold: true
                                    }
                                    Text {
                                        objectName: "close.entryDetail"
                                        visible: text !== ""
                                        text: entry.modelData.detail
                                        color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                                        font.pixelSize: 13 * AppTheme.textFactor
                                    }
                                    Text {
                                        visible: text !== ""
                                        text: entry.modelData.voidedLine
                                        color: AppTheme.readable(AppPalette.red300, AppTheme.darkSurface)
                                        font.pixelSize: 13 * AppTheme.textFactor
                                    }
                                }
                                Text {
                                    x: parent.width * 0.5
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: entry.modelData.time
                                    color: AppTheme.darkText
                                    font.pixelSize: 15 * AppTheme.textFactor
                                }
                                Row {
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 4
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: entry.modelData.amount
                                        font.strikeout: entry.modelData.voided
                                        color: AppTheme.readable(entry.ink, AppTheme.darkSurface)
                                        font.pixelSize: 16 * AppTheme.textFactor
                                    }
                                    AppButton {
                                        objectName: "close.void"
                                        visible: entry.modelData.canVoid
                                        kind: "text"
                                        danger: true
                                        backdrop: AppTheme.darkSurface
                                        text: "↶"
                                        ToolTip.visible: hovered
                                        ToolTip.text: "Void this payment"
                                        onClicked: screen.st.voidPayment(entry.modelData.index)
                                    }
                                }
                            }
                        }
                    }
                }

                // --- the split panel --------------------------------------------------------------------------------
                Rectangle {
                    objectName: "close.split"
                    visible: screen.ready && screen.st.splitMode !== ""
                    width: parent.width
                    height: visible ? splitColumn.implicitHeight + 24 : 0
                    radius: 12
                    color: AppTheme.darkSurface
                    Column {
                        id: splitColumn
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 8
                        Item {
                            width: parent.width
                            height: 52
                            Text {
                                objectName: "close.splitTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                text: screen.fig.splitTitle || ""
                                color: AppTheme.darkText
                                font.pixelSize: 18 * AppTheme.textFactor
                                font.bold: true
                            }
                            AppButton {
                                objectName: "close.backToLedger"
                                anchors.right: parent.right
                                kind: "text"
                                backdrop: AppTheme.darkSurface
                                text: "Back to ledger"
                                onClicked: screen.st.backToLedger()
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Text { height: 50; verticalAlignment: Text.AlignVCenter; text: "People"; color: AppTheme.darkText; font.pixelSize: 16 * AppTheme.textFactor }
                            Repeater {
                                model: 7
                                delegate: AppButton {
                                    required property int index
                                    objectName: "close.people" + (index + 2)
                                    kind: screen.ready && screen.st.people === index + 2 ? "filled" : "tonal"
                                    width: 56
                                    text: String(index + 2)
                                    onClicked: screen.st.setPeople(index + 2)
                                }
                            }
                        }
                        Repeater {
                            model: screen.ready ? screen.st.shares : []
                            delegate: Item {
                                required property var modelData
                                width: splitColumn.width
                                height: 56
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: parent.modelData.label
                                    color: AppTheme.darkText
                                    font.pixelSize: 16 * AppTheme.textFactor
                                }
                                Text {
                                    objectName: "close.share"
                                    anchors.centerIn: parent
                                    text: parent.modelData.share
                                    color: AppTheme.darkText
                                    font.pixelSize: 16 * AppTheme.textFactor
                                    font.bold: true
                                }
                                AppButton {
                                    objectName: "close.take"
                                    visible: !parent.modelData.taken
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    colour: AppPalette.green700
                                    text: "TAKE"
                                    onClicked: screen.st.take(parent.modelData.index)
                                }
                                Text {
                                    visible: parent.modelData.taken
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "PAID"
                                    color: AppTheme.readable(AppPalette.green200, AppTheme.darkSurface)
                                    font.pixelSize: 16 * AppTheme.textFactor
                                    font.bold: true
                                }
                            }
                        }
                    }
                }

                // --- the tenders ---------------------------------------------------------------------------------
                Row {
                    id: tenders
                    width: parent.width
                    spacing: 8
                    readonly property real cell: (width - 24) / 4
                    Repeater {
                        model: [{ text: "CASH", act: "cash" }, { text: "CARD", act: "card" },
                                { text: "SPLIT EQUALLY", act: "equal" }, { text: "BY ITEM", act: "item" }]
                        delegate: AppButton {
                            required property var modelData
                            objectName: "close.tender." + modelData.act
                            width: tenders.cell
                            colour: AppPalette.green700
                            enabled: screen.ready && !screen.st.busy
                            text: modelData.text
                            onClicked: {
                                if (modelData.act === "cash" || modelData.act === "card")
                                    screen.st.tender(modelData.act)
                                else
                                    screen.st.chooseSplit(modelData.act)
                            }
                        }
                    }
                }

                // --- the figures -----------------------------------------------------------------------------------
                Row {
                    id: figureRow
                    width: parent.width
                    spacing: 8
                    readonly property real cell: (width - 16) / 3
                    Repeater {
                        model: [{ label: "BILL", key: "bill" }, { label: "PAID", key: "paid" },
                                { label: "REMAINING", key: "remaining" }]
                        delegate: Rectangle {
                            id: tile
                            required property var modelData
                            readonly property bool remains: modelData.key === "remaining"
                            readonly property color fill: remains ? (screen.fig.settled ? AppPalette.green700 : AppColors.primary)
                                                                  : AppTheme.darkSurface
                            objectName: "close.figure." + modelData.key
                            width: figureRow.cell
                            height: 84
                            radius: 12
                            color: fill
                            Column {
                                anchors.centerIn: parent
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: tile.modelData.label
                                    color: AppTheme.labelOn(tile.fill)
                                    font.pixelSize: 13 * AppTheme.textFactor
                                    font.bold: true
                                }
                                Text {
                                    objectName: "close.figureValue." + tile.modelData.key
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: screen.fig[tile.modelData.key] || ""
                                    color: AppTheme.labelOn(tile.fill)
                                    font.pixelSize: (tile.remains ? 26 : 20) * AppTheme.textFactor
                                    font.bold: true
                                }
                            }
                        }
                    }
                }

                // --- the actions -------------------------------------------------------------------------------------
                Flow {
                    id: actions
                    width: parent.width
                    spacing: 8
                    readonly property real cell: screen.width >= 700 ? (width - 24) / 4 : (width - 8) / 2
                    AppButton {
                        objectName: "close.addPayment"
                        width: actions.cell
                        kind: "tonal"
                        opacity: enabled ? 1 : 0.4
                        enabled: screen.ready && !screen.st.busy
                        text: "ADD PAYMENT"
                        onClicked: screen.st.addPayment()
                    }
                    AppButton {
                        objectName: "close.printBill"
                        width: actions.cell
                        kind: "tonal"
                        opacity: enabled ? 1 : 0.4
                        enabled: screen.ready && !screen.st.busy
                        text: "PRINT BILL"
                        onClicked: screen.st.printBill()
                    }
                    AppButton {
                        objectName: "close.close"
                        width: actions.cell
                        opacity: enabled ? 1 : 0.4
                        enabled: screen.ready && !screen.st.busy
                        colour: screen.fig.settled ? AppPalette.green700 : AppColors.primary
                        text: screen.fig.closeText || ""
                        onClicked: screen.st.close()
                    }
                    AppButton {
                        objectName: "close.cancel"
                        width: actions.cell
                        opacity: enabled ? 1 : 0.4
                        enabled: screen.ready && !screen.st.busy
                        danger: true
                        text: "CANCEL"
                        onClicked: screen.st.back()
                    }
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
