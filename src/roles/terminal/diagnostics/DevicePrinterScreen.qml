import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Diagnostics

// This device's printer, a page on the till's navigator opened from the settings' "Printing" (`app` is the till):
// what the device prints on now (its Star printer, the printers added here, those set from the panel), the search
// for printers and the two other ways to choose one, and the two sharing switches. Its state is a
// `DevicePrinterState` made with it; its dialogs open over it. Going back closes it.
Rectangle {
    id: printerScreen

    property QtObject app: null
    readonly property alias printer: st

    objectName: "devicePrinterScreen"
    color: AppTheme.darkBackground

    DevicePrinterState {
        id: st
        till: printerScreen.app ? printerScreen.app.diagnostics : null
        screen: printerScreen
        onNotice: (text, bad) => notice.show(text, bad ? 5000 : 3000, bad)
    }

    ScreenFocus {}
    Keys.onEscapePressed: event => { printerScreen.close(); event.accepted = true }
    Keys.onBackPressed: event => { printerScreen.close(); event.accepted = true }
    function close() { Nav.popSafely(printerScreen) }

    // The title bar.
    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: AppTheme.darkSurface

        AppButton {
            id: back
            objectName: "printer.back"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "←"
            onClicked: printerScreen.close()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Printer"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.weight: Font.Bold
        }
    }

    BusyIndicator {
        objectName: "printer.loading"
        anchors.centerIn: parent
        visible: st.loading
        running: visible
    }

    Flickable {
        id: body
        objectName: "printer.body"
        visible: !st.loading
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 760)
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            y: 8
            width: body.width - 32
            spacing: 10

            DiagHeading { text: "THIS DEVICE PRINTS ON" }

            DiagCard {
                objectName: "printer.none"
                visible: st.noPrinter
                Item {
                    width: parent.width
                    height: noneTexts.implicitHeight + 32
                    Column {
                        id: noneTexts
                        x: 18
                        y: 16
                        width: parent.width - 36
                        spacing: 4
                        Text {
                            text: "No printer"
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            color: AppTheme.darkText
                        }
                        Text {
                            width: parent.width
                            text: "Nothing prints from this device until one is chosen below."
                            font.pixelSize: 14
                            color: AppTheme.darkTextMuted
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            DiagCard {
                visible: st.hasStar
                PrinterRow {
                    objectName: "printer.star"
                    icon: "✱"
                    name: st.starTitle
                    detail: st.starDetail
                    testing: st.testingStar
                    onTest: st.testStar()
                    onRemove: st.removeStar()
                }
            }

            Repeater {
                model: st.entries
                delegate: DiagCard {
                    id: entryCard
                    required property var modelData
                    required property int index
                    PrinterRow {
                        objectName: "printer.entry_" + entryCard.index
                        icon: entryCard.modelData.local ? "⌁" : "⇄"
                        name: entryCard.modelData.name
                        detail: entryCard.modelData.detail
                        testing: entryCard.modelData.testing
                        removable: !entryCard.modelData.synced
                        onTest: st.testEntry(entryCard.index)
                        onRemove: st.removeEntry(entryCard.index)
                    }
                }
            }

            DiagHeading { text: "CHOOSE A PRINTER" }

            Row {
                spacing: 12
                AppButton {
                    objectName: "printer.find"
                    text: st.looking ? "Looking…" : "⚲  Find a printer"
                    enabled: !st.looking
                    onClicked: st.find()
                }
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    visible: st.looking
                    running: visible
                }
            }
            Text {
                width: parent.width
                text: "Bluetooth and USB printers paired with this device, and printers on the shop network."
                font.pixelSize: 14
                color: AppTheme.darkTextMuted
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "printer.nothing"
                width: parent.width
                visible: st.nothingAnswered
                text: "Nothing answered. Check the printer is switched on — or add it by address."
                font.pixelSize: 15
                color: AppTheme.darkText
                wrapMode: Text.Wrap
            }

            Repeater {
                model: st.found
                delegate: DiagCard {
                    id: foundCard
                    required property var modelData
                    required property int index
                    Item {
                        objectName: "printer.found_" + foundCard.index
                        width: parent.width
                        height: Math.max(64, foundTexts.implicitHeight + 20)
                        Text {
                            id: foundIcon
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 32
                            horizontalAlignment: Text.AlignHCenter
                            text: foundCard.modelData.star ? "✱" : "⇄"
                            font.pixelSize: 22
                            color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                        }
                        Column {
                            id: foundTexts
                            anchors.left: foundIcon.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 3
                            Text {
                                objectName: "printer.found_" + foundCard.index + ".name"
                                width: parent.width
                                text: foundCard.modelData.name
                                font.pixelSize: 17
                                font.weight: Font.Bold
                                color: AppTheme.darkText
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: foundCard.modelData.subtitle
                                font.pixelSize: 14
                                color: AppTheme.darkTextMuted
                                elide: Text.ElideRight
                            }
                        }
                        MouseArea {
                            objectName: "printer.found_" + foundCard.index + ".touch"
                            anchors.fill: parent
                            onClicked: st.use(foundCard.index)
                        }
                    }
                }
            }

            Flow {
                width: parent.width
                spacing: 12
                AppButton {
                    objectName: "printer.addByAddress"
                    kind: "tonal"
                    text: "Add by address"
                    onClicked: st.addByAddress()
                }
                AppButton {
                    objectName: "printer.installed"
                    kind: "tonal"
                    text: "A printer installed on this computer"
                    onClicked: st.useInstalled()
                }
            }

            DiagHeading { text: "SHARE" }

            DiagCard {
                DiagSwitch {
                    objectName: "printer.share"
                    title: "Share this printer on network"
                    line: st.shareLine
                    on: st.sharePrinter
                    onFlipped: wanted => st.setShare(wanted)
                }
                Rectangle {
                    x: 18
                    width: parent.width - 36
                    height: 1
                    color: AppTheme.darkLine
                }
                DiagSwitch {
                    objectName: "printer.arrivals"
                    title: "Print orders from other screens"
                    line: st.arrivalsLine
                    on: st.printArrivals
                    onFlipped: wanted => st.setPrintArrivals(wanted)
                }
            }

            Text {
                width: parent.width
                topPadding: 6
                text: "Kitchen and bar tickets are set on the panel, under Sections — the kitchen screens and the hub print those. This device needs only the printer beside it."
                font.pixelSize: 14
                color: AppTheme.darkTextMuted
                wrapMode: Text.Wrap
            }
        }
    }

    DiagNotice {
        id: notice
        objectName: "printerNotice"
    }
}
