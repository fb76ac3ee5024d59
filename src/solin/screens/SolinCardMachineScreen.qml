import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// The card-machine set-up over the whole window (opened by `openSolinCardMachine`, which hands in `setup`, its
// `CardMachineSetupState`): how the shop takes cards, and for Dojo the merchant id, the API key and the machine
// beside this till. Back and "Done" close it; every control waits while `setup.busy`.
Popup {
    id: screen

    required property QtObject setup
    readonly property bool busy: setup !== null && setup.busy

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(screen, visible)
    Component.onDestruction: OpenDialogs.track(screen, false)

    signal answered(var value)

    objectName: "solinCardMachine"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    x: 0
    y: 0
    // As large as the window it is opened in, whatever the size of the item it was opened over.
    readonly property var shownIn: parent ? parent.Window.window : null
    width: shownIn ? shownIn.width : 800
    height: shownIn ? shownIn.height : 600
    background: Rectangle { color: SolinColors.page }
    onClosed: answered(true)

    Connections {
        target: screen.setup
        function onCloseRequested() { screen.close() }
    }

    AppDialog {
        id: removeDialog
        objectName: "solin.card.removeDialog"
        title: "Remove the Dojo key?"
        text: "The till stops sending card payments to the card machine. Cards can still be taken on the machine and recorded by hand."
        cancelText: "Cancel"
        confirmText: "Remove"
        danger: true
        onAnswered: value => { if (value === true) screen.setup.removeKey() }
    }

    contentItem: FocusScope {
        focus: true
        Keys.onBackPressed: screen.close()

        ScreenFocus {}

        SolinStepPage {
            id: page
            objectName: "solin.cardMachinePage"
            anchors.fill: parent
            focus: true
            showBack: true
            onBack: screen.close()
            title: "Card machine"
            lead: "How this shop takes card payments."

            SolinChoiceCard {
                objectName: "solin.card.dojo"
                title: "Dojo"
                description: "Card payments go from the till to your Dojo machine."
                chosen: screen.setup.provider === "dojo"
                enabled: !screen.busy
                onTapped: if (!chosen) screen.setup.saveCards("dojo")
            }
            SolinChoiceCard {
                objectName: "solin.card.zettle"
                title: "Zettle"
                description: "Card payments go from the till to your Zettle reader."
                chosen: screen.setup.provider === "zettle"
                enabled: !screen.busy
                onTapped: if (!chosen) screen.setup.saveCards("zettle")
            }
            SolinChoiceCard {
                objectName: "solin.card.other"
                title: "Another card machine"
                description: "Take the card on your own machine; the till writes the sale down."
                chosen: screen.setup.provider === "other"
                enabled: !screen.busy
                onTapped: if (!chosen) screen.setup.saveCards("other")
            }
            SolinNote {
                objectName: "solin.card.zettleNote"
                visible: screen.setup.provider === "zettle"
                icon: "◉"
                text: "The Zettle reader is not available on this device yet. Take the card on the reader and the till writes the sale down."
            }
            SolinNote {
                objectName: "solin.card.otherNote"
                visible: screen.setup.provider === "other"
                icon: "◉"
                text: "Press Card at the till, take the payment on your machine, and the till writes the sale down as a card sale."
            }

            // --- Dojo ---------------------------------------------------------------------------------------------------
            Column {
                objectName: "solin.card.dojoPart"
                width: parent.width
                spacing: 16
                visible: screen.setup.showsDojo

                Column {
                    width: parent.width
                    spacing: 10
                    visible: screen.setup.hasAccount
                    SolinField {
                        objectName: "solin.card.mid"
                        label: "Dojo merchant ID (MID)"
                        hint: "Printed on your Dojo card receipts"
                        monospace: true
                        digitsOnly: true
                        maximumLength: 20
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        text: screen.setup.mid
                        onEdited: text => screen.setup.mid = text
                        onSubmitted: if (!screen.busy) screen.setup.saveMid()
                    }
                    SolinOutlineButton {
                        objectName: "solin.card.saveMid"
                        label: screen.busy ? "Saving…" : "Save MID"
                        enabled: !screen.busy
                        onClicked: screen.setup.saveMid()
                    }
                }
                SolinNote {
                    objectName: "solin.card.midWarning"
                    visible: screen.setup.midWarning !== ""
                    icon: "⚠"
                    text: screen.setup.midWarning
                }

                // With a key.
                Column {
                    width: parent.width
                    spacing: 12
                    visible: screen.setup.hasKey
                    Rectangle {
                        objectName: "solin.card.keySaved"
                        width: parent.width
                        implicitHeight: keyLine.implicitHeight + 28
                        radius: 12
                        color: SolinColors.panel
                        border.width: 1
                        border.color: SolinColors.idleBorder
                        Text {
                            x: 14
                            y: 14
                            text: "⚷"
                            color: SolinColors.accent
                            font.pixelSize: 18
                        }
                        Text {
                            id: keyLine
                            objectName: "solin.card.keyLine"
                            x: 44
                            y: 14
                            width: parent.width - 58
                            text: screen.setup.keyLine
                            color: SolinColors.text
                            font.pixelSize: 15
                            wrapMode: Text.WordWrap
                        }
                    }
                    SolinPrimaryButton {
                        objectName: "solin.findMachines"
                        text: screen.busy ? "Asking Dojo…" : "Find my card machines"
                        enabled: !screen.busy
                        onClicked: screen.setup.find()
                    }
                    Repeater {
                        model: screen.setup.found
                        delegate: SolinChoiceCard {
                            required property var modelData
                            required property int index
                            objectName: "solin.card.machine." + index
                            title: "Machine " + modelData.tpi
                            description: modelData.words
                            icon: "◉"
                            chosen: modelData.tpi === screen.setup.chosen
                            enabled: !screen.busy
                            onTapped: screen.setup.pick(index)
                        }
                    }
                    Text {
                        objectName: "solin.card.chosenLine"
                        width: parent.width
                        visible: text !== ""
                        text: screen.setup.chosenLine
                        color: SolinColors.secondary
                        font.pixelSize: 15
                        wrapMode: Text.WordWrap
                    }
                    SolinOutlineButton {
                        objectName: "solin.card.removeKey"
                        glyph: "✕"
                        label: "Remove key"
                        enabled: !screen.busy
                        onClicked: removeDialog.open()
                    }
                }

                // Without a key.
                Column {
                    width: parent.width
                    spacing: 12
                    visible: !screen.setup.hasKey
                    SolinField {
                        objectName: "solin.dojoKey"
                        label: "Dojo API key"
                        hint: screen.setup.keyHint
                        obscure: true
                        monospace: true
                        maximumLength: 1024
                        text: screen.setup.key
                        onEdited: text => screen.setup.key = text
                        onSubmitted: if (!screen.busy) screen.setup.saveKey()
                    }
                    SolinNote {
                        objectName: "solin.card.keyNote"
                        icon: "ℹ"
                        text: screen.setup.keyNote
                    }
                    SolinPrimaryButton {
                        objectName: "solin.saveDojoKey"
                        text: screen.busy ? "Saving…" : "Save key"
                        enabled: !screen.busy
                        onClicked: screen.setup.saveKey()
                    }
                }
            }

            SolinErrorText {
                objectName: "solin.card.message"
                width: parent.width
                message: screen.setup.message
            }

            actions: [
                SolinPrimaryButton {
                    objectName: "solin.cardMachine.done"
                    text: "Done"
                    enabled: !screen.busy
                    onClicked: screen.close()
                }
            ]
        }
    }
}
