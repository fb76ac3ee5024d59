import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core
import Tavrin.Kitchen

// One order as this station sees it: the cancelled band, the allergy strip, the header (title, age and time, the
// chips, the customer, the pickup time, the note), the lines for this station while products show, and the bump
// button with the next step. A tap anywhere outside the links and buttons bumps too. A card with allergens pulses
// red. `fit`: the card is as high as what it holds (one column, the "all" grid); otherwise it fills its lane and
// its lines scroll inside it.
AllergyPulse {
    id: root

    property var card: ({})
    property bool fit: true
    property bool products: true

    signal bump(string to)
    signal clear()
    signal printTicket()
    signal details()

    readonly property bool canBump: card.hasNext === true
    readonly property bool buttonShows: canBump && card.inactive !== true
    readonly property string orderKey: card.id || ""

    objectName: "kdsCard." + orderKey
    active: card.allergic === true
    radius: 16
    implicitHeight: frame.implicitHeight

    Rectangle {
        id: frame
        width: root.width
        height: root.fit ? implicitHeight : root.height
        implicitHeight: column.implicitHeight + 2 * border.width
        radius: 16
        color: AppPalette.stone900
        border.width: root.card.borderWidth || 2
        border.color: root.card.borderColor || AppPalette.white20
        clip: true

        // A tap on the card, outside its links and buttons, takes the next step.
        MouseArea {
            objectName: "cardTap." + root.orderKey
            anchors.fill: parent
            enabled: root.canBump
            onClicked: root.bump(root.card.nextStatus)
        }

        ColumnLayout {
            id: column
            x: frame.border.width
            y: frame.border.width
            width: frame.width - 2 * frame.border.width
            height: root.fit ? implicitHeight : frame.height - 2 * frame.border.width
            spacing: 0

            // Cancelled: do not make it.
            Rectangle {
                visible: root.card.cancelled === true
                Layout.fillWidth: true
                Layout.preferredHeight: cancelBody.implicitHeight + 20
                color: AppPalette.red900
                radius: 14
                Column {
                    id: cancelBody
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 8
                    Text {
                        objectName: "cancelBand"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "CANCELLED — DO NOT MAKE"
                        color: "white"
                        font.pixelSize: 18
                        font.weight: Font.Black
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        visible: text !== ""
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.card.cancelReason || ""
                        color: "white"
                        font.pixelSize: 16
                        wrapMode: Text.WordWrap
                    }
                    AbstractButton {
                        id: clearButton
                        objectName: "ticketPulled." + root.orderKey
                        width: parent.width
                        height: 48
                        focusPolicy: Qt.NoFocus
                        onClicked: root.clear()
                        background: Rectangle {
                            radius: 10
                            color: clearButton.down ? AppPalette.red800 : "transparent"
                            border.color: "white"
                            border.width: 2
                        }
                        contentItem: Text {
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: "TICKET PULLED — CLEAR"
                            color: "white"
                            font.pixelSize: 16
                            font.bold: true
                        }
                    }
                }
            }

            AllergyBanner {
                visible: root.card.allergic === true
                Layout.fillWidth: true
                text: root.card.allergyText || ""
            }

            // The header.
            Column {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 12
                Layout.bottomMargin: 8
                spacing: 8

                Item {
                    width: parent.width
                    height: Math.max(titleRow.height, ageColumn.height)
                    Row {
                        id: titleRow
                        spacing: 8
                        width: parent.width - ageColumn.width - 8
                        Text {
                            objectName: "cardTitle." + root.orderKey
                            property bool whole: true
                            text: root.card.title || ""
                            color: "white"
                            font.pixelSize: 28
                            font.weight: Font.Black
                        }
                        Rectangle {
                            visible: (root.card.tableRef || "") !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            width: tableRef.implicitWidth + 12
                            height: tableRef.implicitHeight + 6
                            radius: 6
                            color: AppPalette.stone800
                            Text {
                                id: tableRef
                                anchors.centerIn: parent
                                text: root.card.tableRef || ""
                                color: AppPalette.stone300
                                font.pixelSize: 14
                                font.bold: true
                            }
                        }
                    }
                    Column {
                        id: ageColumn
                        anchors.right: parent.right
                        Text {
                            objectName: "cardAge." + root.orderKey
                            anchors.right: parent.right
                            text: root.card.age || ""
                            color: root.card.ageColor || AppPalette.green500
                            font.pixelSize: 22
                            font.bold: true
                        }
                        Text {
                            visible: text !== ""
                            anchors.right: parent.right
                            text: root.card.created || ""
                            color: AppPalette.stone400
                            font.pixelSize: 14
                        }
                    }
                }

                Flow {
                    width: parent.width
                    spacing: 6
                    KdsChip {
                        objectName: "statusChip." + root.orderKey
                        text: root.card.statusLabel || ""
                        colour: root.card.statusColor || AppPalette.gray400
                    }
                    KdsChip {
                        text: root.card.serviceText || ""
                        colour: root.card.serviceColor || AppPalette.amber400
                    }
                    KdsChip {
                        visible: root.card.modified === true
                        text: "MODIFIED"
                        colour: AppPalette.purple400
                    }
                    KdsChip {
                        visible: text !== ""
                        text: root.card.placeChip || ""
                        colour: AppPalette.gray400
                    }
                    KdsChip {
                        visible: (root.card.taker || "") !== ""
                        text: "● " + (root.card.taker || "")
                        colour: AppPalette.stone300
                    }
                    AbstractButton {
                        id: detailsLink
                        objectName: "cardDetails." + root.orderKey
                        height: 48
                        width: Math.max(48, detailsText.implicitWidth + 12)
                        focusPolicy: Qt.NoFocus
                        onClicked: root.details()
                        background: Item {}
                        contentItem: Text {
                            id: detailsText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: "Details"
                            color: AppPalette.stone200
                            font.pixelSize: 16
                            font.underline: true
                        }
                    }
                    AbstractButton {
                        objectName: "cardPrint." + root.orderKey
                        height: 48
                        width: Math.max(48, printText.implicitWidth + 12)
                        focusPolicy: Qt.NoFocus
                        onClicked: root.printTicket()
                        background: Item {}
                        contentItem: Text {
                            id: printText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: "Print"
                            color: AppPalette.amber400
                            font.pixelSize: 16
                            font.bold: true
                        }
                    }
                }

                Text {
                    visible: text !== ""
                    width: parent.width
                    text: root.card.customer || ""
                    color: AppPalette.stone200
                    font.pixelSize: 18
                    elide: Text.ElideRight
                }

                Rectangle {
                    visible: (root.card.pickup || "") !== ""
                    width: pickupRow.implicitWidth + 16
                    height: 30
                    radius: 8
                    color: AppPalette.orange900
                    Row {
                        id: pickupRow
                        anchors.centerIn: parent
                        spacing: 6
                        // An alarm clock: a dial with two hands.
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 8
                            color: "transparent"
                            border.color: "white"
                            border.width: 2
                            Rectangle { x: 7; y: 3; width: 2; height: 6; color: "white" }
                            Rectangle { x: 7; y: 7; width: 5; height: 2; color: "white" }
                        }
                        Text {
                            objectName: "cardPickup." + root.orderKey
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.card.pickup || ""
                            color: "white"
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                }

                Rectangle {
                    visible: (root.card.note || "") !== ""
                    width: parent.width
                    height: noteText.implicitHeight + 16
                    radius: 8
                    color: AppPalette.amber100
                    Text {
                        id: noteText
                        objectName: "cardNote." + root.orderKey
                        x: 10
                        y: 8
                        width: parent.width - 20
                        text: "✎ " + (root.card.note || "")
                        color: AppPalette.amber900
                        font.pixelSize: 16
                        wrapMode: Text.WordWrap
                    }
                }
            }

            // The lines for this station, then what was taken off here.
            Column {
                id: fittedLines
                visible: root.fit && root.products
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.bottomMargin: 8
                Repeater {
                    model: fittedLines.visible ? (root.card.lines || []) : []
                    KdsLineRow {
                        required property var modelData
                        width: fittedLines.width
                        line: modelData
                    }
                }
                Repeater {
                    model: fittedLines.visible ? (root.card.removed || []) : []
                    Text {
                        required property string modelData
                        width: fittedLines.width
                        text: modelData
                        color: AppPalette.red300
                        font.pixelSize: 16
                        font.strikeout: true
                        wrapMode: Text.WordWrap
                    }
                }
            }
            ListView {
                id: laneLines
                objectName: "laneLines." + root.orderKey
                visible: !root.fit
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                model: root.products && !root.fit ? (root.card.lines || []) : []
                delegate: KdsLineRow {
                    required property var modelData
                    width: laneLines.width
                    line: modelData
                }
                footer: Column {
                    width: laneLines.width
                    Repeater {
                        model: root.products && !root.fit ? (root.card.removed || []) : []
                        Text {
                            required property string modelData
                            width: laneLines.width
                            text: modelData
                            color: AppPalette.red300
                            font.pixelSize: 16
                            font.strikeout: true
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
            Item {
                visible: root.fit && !root.buttonShows
                Layout.preferredHeight: 6
            }

            // The next step.
            AbstractButton {
                id: bumpButton
                objectName: "bump." + root.orderKey
                visible: root.buttonShows
                Layout.fillWidth: true
                Layout.preferredHeight: 64
                Layout.margins: 10
                focusPolicy: Qt.NoFocus
                onClicked: root.bump(root.card.nextStatus)
                background: Rectangle {
                    radius: 12
                    color: bumpButton.down ? Qt.darker(root.card.nextColor || AppPalette.amber400, 1.15)
                                           : (root.card.nextColor || AppPalette.amber400)
                }
                contentItem: Text {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: root.card.nextLabel || ""
                    color: AppPalette.stone950
                    font.pixelSize: 26
                    font.weight: Font.Black
                    font.letterSpacing: 4
                }
            }
        }
    }
}
