import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// One order in full, as it was when the sheet opened: its lines, what was taken off, how it was paid, who the
// customer is and the timeline of its statuses, with the action bar under it (Print, Refund card, Cancel, the move
// between table and takeaway, Collect, Add items, Pay). `sheet` is the journey host's `openSheet(orderId)`; the
// sheet closes itself when an action asks it to.
AppSheet {
    id: journeySheet

    property QtObject sheet: null
    readonly property var view: sheet ? sheet.view : ({})

    function colourOf(c) { return c === "primary" ? AppColors.primary : c }
    function glyphOf(name) {
        return ({ receipt: "≡", thumbUp: "✓", pot: "♨", bell: "♪", scooter: "➜", tick: "✔", cross: "✖",
                  undo: "↶", circle: "●" })[name] || "●"
    }

    objectName: "orderJourneySheet"
    maxWidth: 760
    maxHeightShare: 0.94

    function buttonOf(kind) {
        const all = sheet ? sheet.buttons : []
        for (let i = 0; i < all.length; ++i)
            if (all[i].kind === kind)
                return all[i]
        return null
    }

    Component {
        id: actionButton
        AppButton {
            property QtObject act: null
            readonly property string k: act ? act.kind : ""
            objectName: "journey.button." + k
            kind: k === "print" || k === "refund" ? "tonal" : "filled"
            danger: k === "refund" || k === "cancel"
            colour: k === "cancel" ? AppPalette.red600 : k === "collect" ? AppPalette.deepGreen : k === "pay" ? AppPalette.green700
                                   : AppColors.primary
            backdrop: AppTheme.darkSurface
            enabled: act !== null && !act.busy
            text: act ? (act.busy && k !== "print" ? "… " : "") + act.label : ""
            onClicked: act.press()
        }
    }
    Component {
        id: addItemsButton
        AppButton {
            objectName: "journey.button.addItems"
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            text: "+ Add items"
            onClicked: journeySheet.sheet.addItems()
        }
    }
    Component {
        id: rewardNote
        FreeRewardNote {}
    }

    Connections {
        target: journeySheet.sheet
        function onCloseSheet() { journeySheet.answer(true) }
    }

    contentItem: ColumnLayout {
        spacing: 0
        implicitHeight: journeySheet.parent ? journeySheet.parent.height * 0.94 : 600

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            width: 40
            height: 4
            radius: 2
            color: AppTheme.darkLine
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "journey.ref"
                    text: journeySheet.view.ref || ""
                    color: AppTheme.darkText
                    font.pixelSize: 28
                    font.weight: Font.Black
                }
                Text {
                    Layout.fillWidth: true
                    text: journeySheet.view.typeLine || ""
                    elide: Text.ElideRight
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 15
                }
            }
            AppButton {
                objectName: "journey.close"
                kind: "text"
                text: "✕"
                backdrop: AppTheme.darkSurface
                ToolTip.text: "Close"
                ToolTip.visible: hovered
                onClicked: journeySheet.answer(undefined)
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                width: scroller.width
                padding: 16
                spacing: 10

                Text { text: "ITEMS"; color: AppTheme.darkTextMuted; font.pixelSize: 13; font.bold: true }
                Repeater {
                    model: journeySheet.view.items || []
                    delegate: Column {
                        required property var modelData
                        width: body.width - 32
                        spacing: 2
                        RowLayout {
                            width: parent.width
                            Text {
                                text: modelData.qty
                                color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                                font.pixelSize: 16
                                font.bold: true
                            }
                            Text {
                                Layout.fillWidth: true
                                text: modelData.name
                                color: AppTheme.darkText
                                font.pixelSize: 16
                                elide: Text.ElideRight
                            }
                            Text { text: modelData.amount; color: AppTheme.darkText; font.pixelSize: 16 }
                        }
                        Repeater {
                            model: modelData.extras
                            delegate: Text {
                                required property string modelData
                                leftPadding: 24
                                text: modelData
                                color: AppTheme.darkTextMuted
                                font.pixelSize: 13
                            }
                        }
                        Repeater {
                            model: modelData.removed
                            delegate: Text {
                                required property string modelData
                                leftPadding: 24
                                text: modelData
                                color: AppTheme.readable(AppTheme.danger, AppTheme.darkSurface)
                                font.pixelSize: 13
                                font.strikeout: true
                            }
                        }
                    }
                }
                Repeater {
                    model: journeySheet.view.removed || []
                    delegate: Text {
                        required property string modelData
                        text: modelData
                        color: AppTheme.readable(AppTheme.danger, AppTheme.darkSurface)
                        font.pixelSize: 15
                        font.strikeout: true
                    }
                }
                Rectangle { width: body.width - 32; height: 1; color: AppTheme.darkLine }

                Column {
                    visible: (journeySheet.view.payRows || []).length > 0
                    width: body.width - 32
                    spacing: 6
                    Text { text: "PAYMENT"; color: AppTheme.darkTextMuted; font.pixelSize: 13; font.bold: true }
                    Repeater {
                        model: journeySheet.view.payRows || []
                        delegate: RowLayout {
                            required property var modelData
                            width: parent.width
                            Text {
                                Layout.fillWidth: true
                                text: modelData.words
                                color: AppTheme.darkText
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }
                            Text { text: modelData.amount; color: AppTheme.darkText; font.pixelSize: 15 }
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: AppTheme.darkLine }
                }

                CustomerBlock {
                    visible: journeySheet.view.customer !== undefined && journeySheet.view.customer.name !== undefined
                    width: body.width - 32
                    customer: journeySheet.view.customer || ({})
                }

                Row {
                    spacing: 12
                    Text {
                        objectName: "journey.total"
                        text: journeySheet.view.total || ""
                        color: AppTheme.darkText
                        font.pixelSize: 26
                        font.weight: Font.Black
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: body.width - 200
                        text: journeySheet.view.totalWords || ""
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 14
                    }
                }
                Rectangle { width: body.width - 32; height: 1; color: AppTheme.darkLine }
                Text { text: "JOURNEY"; color: AppTheme.darkTextMuted; font.pixelSize: 13; font.bold: true }
                JourneyBar {
                    width: body.width - 32
                    height: 3
                    bar: journeySheet.view.bar || ({ plain: true })
                }
                Repeater {
                    model: journeySheet.view.steps || []
                    delegate: Row {
                        required property var modelData
                        spacing: 12
                        height: modelData.last ? 44 : 58
                        Item {
                            width: 32
                            height: parent.height
                            Rectangle {
                                id: dot
                                width: 32
                                height: 32
                                radius: 16
                                color: Qt.alpha(journeySheet.colourOf(modelData.colour), 0.14)
                                Text {
                                    anchors.centerIn: parent
                                    text: journeySheet.glyphOf(modelData.icon)
                                    color: AppTheme.readable(journeySheet.colourOf(modelData.colour),
                                                             Qt.tint(AppTheme.darkSurface, dot.color))
                                    font.pixelSize: 15
                                }
                            }
                            Rectangle {
                                visible: !modelData.last
                                anchors.horizontalCenter: dot.horizontalCenter
                                anchors.top: dot.bottom
                                anchors.bottom: parent.bottom
                                width: 2
                                color: AppPalette.cardBorder
                            }
                        }
                        Column {
                            Text { text: modelData.words; color: AppTheme.darkText; font.pixelSize: 16; font.bold: true }
                            Text { text: modelData.line; color: AppTheme.darkTextMuted; font.pixelSize: 13 }
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.darkLine }
        Flow {
            objectName: "journey.actions"
            Layout.fillWidth: true
            Layout.margins: 12
            layoutDirection: Qt.RightToLeft
            spacing: 8

            // Right to left: Pay stands at the right, Print at the left.
            Repeater {
                model: (journeySheet.view.actions || []).slice().reverse()
                delegate: Loader {
                    required property string modelData
                    sourceComponent: modelData === "freeReward" ? rewardNote
                                   : modelData === "addItems" ? addItemsButton : actionButton
                    onLoaded: if (item.act !== undefined) item.act = journeySheet.buttonOf(modelData)
                }
            }
        }
    }
}
