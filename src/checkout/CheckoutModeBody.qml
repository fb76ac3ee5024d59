import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// What each split mode shows: guests of the equal split, seats of the by-person split, plates of the by-item split,
// and the amounts of the custom split. Empty for the whole bill.
Column {
    id: body

    required property QtObject checkout
    readonly property var v: checkout ? checkout.view : ({})
    readonly property string mode: v.mode || "whole"

    spacing: 8

    // Equal split.
    RowLayout {
        visible: body.mode === "equal"
        width: body.width
        spacing: 8
        readonly property int chips: body.checkout ? body.checkout.peopleChips(width) : 1
        Text { text: "People"; color: AppTheme.darkText; font.pixelSize: 16; font.weight: Font.Bold }
        Repeater {
            model: parent.chips
            delegate: AppButton {
                required property int index
                objectName: "people" + (index + 2)
                implicitWidth: 48
                kind: body.v.people === index + 2 ? "filled" : "tonal"
                text: index + 2
                onClicked: body.checkout.setPeople(index + 2)
            }
        }
        AppButton {
            objectName: "peopleMore"
            implicitWidth: 48
            kind: body.v.people > parent.chips + 1 ? "filled" : "tonal"
            text: body.v.people > parent.chips + 1 ? body.v.people : "…"
            onClicked: body.checkout.askPeople()
        }
    }
    Repeater {
        model: body.mode === "equal" ? (body.v.guests || []) : []
        delegate: Rectangle {
            required property var modelData
            width: body.width
            height: 64
            radius: 10
            color: modelData.picked ? AppPalette.darkAmberPicked : AppTheme.darkField
            border.width: modelData.picked ? 2 : 1
            border.color: modelData.picked ? AppColors.primary : AppTheme.darkLine
            TapHandler {
                enabled: !modelData.paid
                onTapped: body.checkout.pickGuest(modelData.key)
            }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 10
                Rectangle {
                    width: 40; height: 40; radius: 20
                    color: AppTheme.darkControl
                    Text { anchors.centerIn: parent; text: modelData.key + 1; color: AppTheme.darkText; font.pixelSize: 15; font.weight: Font.Bold }
                }
                Column {
                    Layout.fillWidth: true
                    Text { text: modelData.title; color: AppTheme.darkText; font.pixelSize: 16; font.weight: Font.Bold }
                    Text { text: modelData.subtitle; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
                }
                Rectangle {
                    visible: modelData.paid
                    width: paidText.implicitWidth + 24; height: 32; radius: 16
                    color: AppPalette.green900
                    Text { id: paidText; anchors.centerIn: parent; text: "✓ Paid"; color: AppPalette.green100; font.pixelSize: 14; font.weight: Font.Bold }
                }
                AppButton {
                    visible: !modelData.paid
                    objectName: "takeGuest" + modelData.key
                    kind: "tonal"
                    text: modelData.take
                    onClicked: body.checkout.takeGuest(modelData.key)
                }
            }
        }
    }

    // By person.
    Text {
        visible: body.mode === "seat" && (body.v.seats || []).length === 0
        width: body.width
        text: body.v.seatEmptyText || ""
        color: AppTheme.darkTextMuted
        font.pixelSize: 15
        wrapMode: Text.WordWrap
    }
    Repeater {
        model: body.mode === "seat" ? (body.v.seats || []) : []
        delegate: Rectangle {
            required property var modelData
            width: body.width
            height: 76
            radius: 10
            color: modelData.paid ? AppPalette.darkGreenFill : (modelData.picked ? AppPalette.darkAmberPicked : AppTheme.darkField)
            border.width: modelData.picked ? 2 : 1
            border.color: modelData.picked ? AppColors.primary : AppTheme.darkLine
            TapHandler {
                enabled: !modelData.paid
                onTapped: body.checkout.pickGuest(modelData.key)
            }
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 10
                Rectangle {
                    width: 40; height: 40; radius: 20
                    color: AppTheme.darkControl
                    Text { anchors.centerIn: parent; text: modelData.key; color: AppTheme.darkText; font.pixelSize: 15; font.weight: Font.Bold }
                }
                Column {
                    Layout.fillWidth: true
                    Text { text: modelData.title; color: AppTheme.darkText; font.pixelSize: 16; font.weight: Font.ExtraBold }
                    Text {
                        width: parent.width
                        text: modelData.lines
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 13
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                    }
                    Text { visible: modelData.noService; text: "no service"; color: AppTheme.readable(AppColors.primary, AppTheme.darkField); font.pixelSize: 12 }
                }
                Rectangle {
                    visible: modelData.paid
                    width: seatPaid.implicitWidth + 24; height: 32; radius: 16
                    color: AppPalette.green900
                    Text { id: seatPaid; anchors.centerIn: parent; text: "✓ Paid"; color: AppPalette.green100; font.pixelSize: 14; font.weight: Font.Bold }
                }
                AppButton {
                    visible: !modelData.paid
                    objectName: "takeSeat" + modelData.key
                    kind: "tonal"
                    text: modelData.take
                    onClicked: body.checkout.takeGuest(modelData.key)
                }
            }
        }
    }
    Text {
        visible: body.mode === "seat" && (body.v.sharedNote || "") !== ""
        width: body.width
        text: body.v.sharedNote || ""
        color: AppTheme.darkTextMuted
        font.pixelSize: 14
        wrapMode: Text.WordWrap
    }

    // By item.
    Repeater {
        model: body.mode === "item" ? (body.v.plates || []) : []
        delegate: Rectangle {
            required property var modelData
            width: body.width
            height: 56
            radius: 8
            color: AppTheme.darkField
            TapHandler {
                enabled: !modelData.paid
                onTapped: body.checkout.toggleUnit(modelData.key)
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 12
                spacing: 8
                CheckBox {
                    objectName: "plate" + modelData.key
                    implicitWidth: 48
                    implicitHeight: 48
                    checked: modelData.ticked
                    enabled: !modelData.paid
                    onClicked: body.checkout.toggleUnit(modelData.key)
                }
                Column {
                    Layout.fillWidth: true
                    Text {
                        width: parent.width
                        text: modelData.title
                        color: modelData.paid ? AppTheme.darkTextMuted : AppTheme.darkText
                        font.pixelSize: 15
                        font.strikeout: modelData.paid
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: modelData.subtitle !== ""
                        width: parent.width
                        text: modelData.subtitle
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
                Text { text: modelData.amount; color: AppTheme.darkText; font.pixelSize: 15; font.weight: Font.Bold }
            }
        }
    }
    Rectangle {
        visible: body.mode === "item"
        width: body.width
        height: 52
        radius: 10
        color: AppPalette.checkoutNight
        RowLayout {
            anchors.fill: parent
            anchors.margins: 12
            Text {
                Layout.fillWidth: true
                text: body.v.remainingBar || ""
                color: AppPalette.slate200
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Text {
                visible: (body.v.tickedText || "") !== ""
                text: body.v.tickedText || ""
                color: AppTheme.readable(AppColors.primary, AppPalette.checkoutNight)
                font.pixelSize: 17
                font.weight: Font.Black
            }
        }
    }

    // Custom amounts.
    Text {
        visible: body.mode === "custom"
        text: "Take a payment towards this bill"
        color: AppTheme.darkText
        font.pixelSize: 17
        font.weight: Font.Bold
    }
    Flow {
        visible: body.mode === "custom"
        width: body.width
        spacing: 8
        Repeater {
            model: body.mode === "custom" ? (body.v.customChips || []) : []
            delegate: AppButton {
                required property var modelData
                objectName: "customChip" + modelData.amount
                kind: "tonal"
                text: modelData.label
                onClicked: body.checkout.payCustom(modelData.amount)
            }
        }
    }
    RowLayout {
        visible: body.mode === "custom"
        width: body.width
        spacing: 8
        AppTextField {
            objectName: "customAmount"
            Layout.fillWidth: true
            placeholderText: "Other Amount"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Component.onCompleted: text = body.v.customText || ""
            onTextEdited: body.checkout.setCustomText(text)
        }
        AppButton {
            objectName: "takeCustom"
            text: "Take Custom"
            onClicked: body.checkout.takeCustom()
        }
    }
}
