import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskCheckout

// The kiosk's name keyboard: a modal bottom sheet on cream that takes the height it needs, for the name to put on
// the order. Top to bottom: the name in a beige box (the `name_for_the_order` text in grey while it is empty); the
// letter rows Q-P, A-L and Z-M with the hyphen, the apostrophe and backspace; the space key (two shares, taller)
// and Done (one share, in the accent colour). The keys are always labelled in capitals; the name takes its capitals
// by itself (`NameKeyboardState`) and stops at 40 characters. A long press on backspace empties the name. It takes
// no focus and reads no hardware keys.
//
//   KioskNameKeyboard { id: keys; onAnswered: name => field = name }   // Done: the name trimmed, maybe ""
//   keys.askNameWithKeyboard(field)                                     // a tap beside it or a swipe: `dismissed`
Popup {
    id: sheet

    signal answered(string name)
    signal dismissed()

    property bool answering: false
    readonly property alias typed: typing
    readonly property var rows: ["QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM-'"]
    readonly property real gap: 6

    objectName: "kioskNameKeyboard"

    function askNameWithKeyboard(text) {
        typing.text = text === undefined || text === null ? "" : String(text)
        answering = false
        open()
    }
    function done() {
        answering = true
        const name = typing.answer()
        close()
        answered(name)
    }

    onVisibleChanged: OpenDialogs.track(sheet, visible)
    Component.onDestruction: OpenDialogs.track(sheet, false)
    onClosed: {
        if (!answering)
            dismissed()
        answering = false
    }

    KioskGlass.fitted: true
    modal: true
    dim: true
    focus: false
    closePolicy: Popup.CloseOnPressOutside
    padding: 20
    topPadding: 28
    width: parent ? parent.width : 820
    height: parent ? Math.min(implicitHeight, parent.height * 0.9) : implicitHeight
    x: 0
    y: parent ? parent.height - height : 0

    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }

    background: Rectangle {
        color: AppPalette.kioskCream
        radius: 28
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
        // A swipe down dismisses it.
        DragHandler {
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onActiveChanged: {
                if (!active && centroid.scenePosition.y - centroid.scenePressPosition.y > 80)
                    sheet.close()
            }
        }
    }

    NameKeyboardState {
        id: typing
    }

    // One key: a label, a tap, an optional long press, and whether it is the taller key.
    component Key: Button {
        id: key

        property string label: ""
        property bool tall: false
        property bool accent: false
        signal held()

        readonly property color fill: {
            const base = accent ? AppColors.accent : AppPalette.kioskBeige
            return down ? Qt.darker(base, 1.12) : base
        }

        height: tall || accent ? 64 : 58
        focusPolicy: Qt.NoFocus
        padding: 2
        font.pixelSize: 20
        font.weight: Font.Bold
        onPressAndHold: held()

        contentItem: Text {
            text: key.label
            font: key.font
            color: AppTheme.labelOn(key.fill)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: 10
            color: key.fill
        }
    }

    contentItem: Column {
        id: body
        spacing: 10

        Rectangle {
            objectName: "nameBox"
            width: body.width
            height: 76
            radius: 14
            color: AppPalette.kioskBeige

            Text {
                objectName: "nameBoxText"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideLeft
                readonly property bool empty: typing.text === ""
                text: empty ? (Strings.language && Strings.t("name_for_the_order")) : typing.text
                font.pixelSize: 28
                font.weight: empty ? Font.Normal : Font.ExtraBold
                color: empty ? AppTheme.readable(AppPalette.gray600, AppPalette.kioskBeige) : AppPalette.nearBlack
            }
        }

        Repeater {
            model: sheet.rows

            delegate: Row {
                id: row
                required property string modelData
                required property int index
                readonly property int keys: modelData.length + (index === 2 ? 1 : 0)
                width: body.width
                spacing: sheet.gap

                Repeater {
                    model: row.modelData.split("")
                    delegate: Key {
                        required property string modelData
                        objectName: "nameKey." + modelData
                        label: modelData
                        width: (row.width - sheet.gap * (row.keys - 1)) / row.keys
                        onClicked: typing.tap(modelData)
                    }
                }
                Key {
                    visible: row.index === 2
                    objectName: "nameKey.backspace"
                    label: "⌫"
                    width: visible ? (row.width - sheet.gap * (row.keys - 1)) / row.keys : 0
                    onClicked: typing.backspace()
                    onHeld: typing.clear()
                }
            }
        }

        Row {
            id: bottom
            width: body.width
            spacing: sheet.gap
            readonly property real share: (width - sheet.gap) / 3

            Key {
                objectName: "nameKey.space"
                tall: true
                width: bottom.share * 2
                label: Strings.language && Strings.t("space")
                onClicked: typing.tap(" ")
            }
            Key {
                objectName: "nameKey.done"
                accent: true
                width: bottom.share
                label: Strings.language && Strings.t("done")
                onClicked: sheet.done()
            }
        }
    }
}
