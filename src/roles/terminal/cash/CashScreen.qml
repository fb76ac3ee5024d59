import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// The Cash tab: the till's cash drawer through a shift. Closed, it offers "Start a shift" with the counted float;
// open, it shows what should be in the drawer, the shift's figures, the four movements (paid out, paid in, safe
// drop, no sale), "Count and close the drawer" and the shift's movements; "Print reading" prints the X slip. Its
// state (`tabState`) is the till's one `CashTabState`.
Rectangle {
    id: cashScreen

    property QtObject app: null
    property QtObject tabState: null
    readonly property bool open: tabState !== null && tabState.open
    readonly property bool wide: width >= 700

    objectName: "cashScreen"
    color: AppTheme.darkBackground

    Connections {
        target: cashScreen.tabState
        function onNotice(text) {
            notice.text = text
            notice.open()
        }
    }

    // The top bar.
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        PosHomeButton {
            id: home
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "cash.title"
            anchors.left: home.right
            anchors.leftMargin: 12
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Cash drawer"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            AppButton {
                objectName: "cash.printReading"
                visible: cashScreen.open
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "▤  Print reading"
                onClicked: cashScreen.tabState.printReading()
            }
        }
    }

    // Closed: start a shift.
    Item {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !cashScreen.open

        Column {
            objectName: "cash.closedView"
            anchors.centerIn: parent
            width: Math.min(460, parent.width - 48)
            spacing: 16

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "⛁"
                font.pixelSize: 56
                color: AppTheme.readable(AppColors.primary, AppTheme.darkBackground)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "No drawer open"
                font.pixelSize: 24
                font.bold: true
                color: AppTheme.darkText
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Count what is in the till and start the shift with it. Everything after that is measured against this number."
                font.pixelSize: 16
                color: AppTheme.darkTextMuted
            }
            AppButton {
                objectName: "cash.startShift"
                width: parent.width
                text: "⊐  Start a shift"
                onClicked: amount.ask({ title: "Opening float", label: "What is in the drawer right now",
                                        purpose: "float" })
            }
        }
    }

    // Open: the shift.
    Flickable {
        id: openView
        objectName: "cash.openView"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: cashScreen.open
        contentHeight: openColumn.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: openColumn
            x: Math.max(16, (parent.width - width) / 2)
            y: 16
            width: Math.min(720, openView.width - 32)
            spacing: 14

            // What should be in the drawer.
            Rectangle {
                width: parent.width
                height: headline.height + 32
                radius: 14
                color: AppTheme.darkSurface
                border.color: AppTheme.darkLine
                Column {
                    id: headline
                    x: 20
                    y: 16
                    width: parent.width - 40
                    spacing: 4
                    Text {
                        text: "SHOULD BE IN THE DRAWER"
                        font.pixelSize: 13
                        font.bold: true
                        font.letterSpacing: 1.5
                        color: AppTheme.darkTextMuted
                    }
                    Text {
                        objectName: "cash.expected"
                        text: cashScreen.tabState ? cashScreen.tabState.expected : ""
                        font.pixelSize: 40
                        font.bold: true
                        color: AppTheme.darkText
                    }
                    Text {
                        objectName: "cash.opened"
                        text: cashScreen.tabState ? cashScreen.tabState.openedLine : ""
                        font.pixelSize: 15
                        color: AppTheme.darkTextMuted
                    }
                }
            }

            // The figures.
            Rectangle {
                width: parent.width
                height: figureColumn.height + 16
                radius: 14
                color: AppTheme.darkSurface
                border.color: AppTheme.darkLine
                Column {
                    id: figureColumn
                    y: 8
                    width: parent.width
                    Repeater {
                        model: cashScreen.tabState ? cashScreen.tabState.figures : []
                        delegate: Item {
                            required property var modelData
                            width: figureColumn.width
                            height: 44
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.title
                                font.pixelSize: 16
                                color: AppTheme.darkText
                            }
                            Text {
                                objectName: "cash.figure." + modelData.title
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.value
                                font.pixelSize: 16
                                font.bold: true
                                color: AppTheme.darkText
                            }
                        }
                    }
                }
            }

            // The movements.
            Grid {
                id: moves
                width: parent.width
                columns: 2
                spacing: 10
                Repeater {
                    model: [
                        { kind: "payout", title: "Paid out", hint: "Cash out for something", icon: "↗" },
                        { kind: "payin", title: "Paid in", hint: "Cash in, not a sale", icon: "↙" },
                        { kind: "drop", title: "Safe drop", hint: "To the safe", icon: "↧" },
                        { kind: "noSale", title: "No sale", hint: "Just open it", icon: "⊐" }
                    ]
                    delegate: Rectangle {
                        id: move
                        required property var modelData
                        objectName: "cash.move." + modelData.kind
                        width: (moves.width - moves.spacing) / 2
                        height: 76
                        radius: 14
                        color: moveTouch.pressed ? AppTheme.darkControl : AppTheme.darkSurface
                        border.color: AppTheme.darkLine
                        Text {
                            id: moveIcon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: move.modelData.icon
                            font.pixelSize: 26
                            color: AppTheme.readable(AppColors.primary, move.color)
                        }
                        Column {
                            anchors.left: moveIcon.right
                            anchors.leftMargin: 14
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: parent.width
                                text: move.modelData.title
                                font.pixelSize: 17
                                font.bold: true
                                color: AppTheme.darkText
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: move.modelData.hint
                                font.pixelSize: 14
                                color: AppTheme.darkTextMuted
                                elide: Text.ElideRight
                            }
                        }
                        MouseArea {
                            id: moveTouch
                            objectName: "cash.moveTouch." + move.modelData.kind
                            anchors.fill: parent
                            onClicked: {
                                if (move.modelData.kind === "noSale") {
                                    noSale.open()
                                    return
                                }
                                amount.ask({ title: move.modelData.title, label: "How much",
                                             needReason: move.modelData.kind !== "payin",
                                             purpose: move.modelData.kind })
                            }
                        }
                    }
                }
            }

            AppButton {
                objectName: "cash.count"
                width: parent.width
                text: "▦  Count and close the drawer"
                onClicked: amount.ask({ title: "Count the drawer", label: "Every note and coin in it",
                                        noteLabel: "Anything worth saying (optional)", purpose: "count" })
            }

            Text {
                visible: shiftRows.count > 0
                text: "This shift"
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.darkText
            }
            Rectangle {
                visible: shiftRows.count > 0
                width: parent.width
                height: shiftColumn.height + 8
                radius: 14
                color: AppTheme.darkSurface
                border.color: AppTheme.darkLine
                Column {
                    id: shiftColumn
                    y: 4
                    width: parent.width
                    Repeater {
                        id: shiftRows
                        model: cashScreen.tabState ? cashScreen.tabState.shift : []
                        delegate: Item {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: "cash.shiftRow." + index
                            width: shiftColumn.width
                            height: 60
                            Text {
                                id: rowIcon
                                x: 18
                                width: 28
                                anchors.verticalCenter: parent.verticalCenter
                                text: ({ float: "▶", sale: "▤", payout: "↗", payin: "↙", drop: "↧", noSale: "⊐" })[row.modelData.icon] || "•"
                                font.pixelSize: 20
                                color: AppTheme.darkTextMuted
                            }
                            Column {
                                anchors.left: rowIcon.right
                                anchors.leftMargin: 8
                                anchors.right: rowValue.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    width: parent.width
                                    text: row.modelData.title
                                    font.pixelSize: 16
                                    font.bold: true
                                    color: AppTheme.darkText
                                    elide: Text.ElideRight
                                }
                                Text {
                                    width: parent.width
                                    text: row.modelData.subtitle
                                    font.pixelSize: 14
                                    color: AppTheme.darkTextMuted
                                    elide: Text.ElideRight
                                }
                            }
                            Text {
                                id: rowValue
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.value
                                font.pixelSize: 16
                                font.bold: true
                                color: AppTheme.darkText
                            }
                            Rectangle {
                                visible: row.index > 0
                                anchors.top: parent.top
                                x: 18
                                width: parent.width - 36
                                height: 1
                                color: AppTheme.darkLine
                            }
                        }
                    }
                }
            }
        }
    }

    CashAmountDialog {
        id: amount
        tabState: cashScreen.tabState
        prefix: cashScreen.tabState ? cashScreen.tabState.amountPrefix : ""
        onAnswered: function(value) {
            if (value === undefined || !cashScreen.tabState || !cashScreen.visible)
                return
            if (value.purpose === "float") {
                cashScreen.tabState.startShift(value.amount)
            } else if (value.purpose === "count") {
                const q = cashScreen.tabState.countQuestion(value.amount)
                if (q.title === undefined)
                    return
                countConfirm.counted = value.amount
                countConfirm.note = value.note
                countConfirm.title = q.title
                countConfirm.text = q.text
                countConfirm.open()
            } else {
                cashScreen.tabState.movement(value.purpose, value.amount, value.note)
            }
        }
    }

    AppDialog {
        id: noSale
        objectName: "cash.noSaleDialog"
        title: "Open the drawer — why?"
        maxWidth: 460
        Repeater {
            model: ["Change for a customer", "Put a note right", "Checking the drawer", "Something else"]
            delegate: AppButton {
                required property string modelData
                required property int index
                objectName: "cash.noSaleReason." + index
                width: parent ? parent.width : implicitWidth
                kind: "tonal"
                text: modelData
                onClicked: noSale.answer(modelData)
            }
        }
        onAnswered: function(value) {
            if (typeof value === "string" && cashScreen.tabState && cashScreen.visible)
                cashScreen.tabState.noSale(value)
        }
    }

    AppDialog {
        id: countConfirm
        objectName: "cash.countConfirm"
        property string counted: ""
        property string note: ""
        cancelText: "Back"
        confirmText: "Close the drawer"
        onAnswered: function(value) {
            if (value === true && cashScreen.tabState && cashScreen.visible)
                cashScreen.tabState.closeDrawer(counted, note)
        }
    }

    Notice {
        id: notice
        objectName: "cash.notice"
    }
}
