import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The PIN sheet: one member types their PIN, or changes it. It answers true when the member verified (or
// changed) their PIN; dismissed, it answers nothing. Opened with `Staff.askStaffPin`. A physical keyboard's digits
// and Backspace type into it as its keys do.
AppSheet {
    id: root

    property PinSheetState pin: null

    dismissable: !(pin && pin.busy)
    maxWidth: 460

    Connections {
        target: root.pin
        function onDone() { root.answer(true) }
    }

    component Key: Rectangle {
        id: key
        property string label: ""
        property bool shaded: false
        property bool blank: false
        signal tapped()
        implicitWidth: 96
        implicitHeight: 64
        radius: 12
        color: shaded ? AppPalette.darkControlPressed : AppTheme.darkControl
        border.width: 1
        border.color: AppTheme.darkLine
        opacity: blank ? 0 : 1
        Text {
            anchors.centerIn: parent
            text: key.label
            font.pixelSize: 26
            font.bold: true
            // Disabled keys dim their label, never below a readable contrast.
            color: key.enabled ? AppTheme.darkText : AppTheme.readable(AppTheme.darkTextMuted, key.color)
        }
        MouseArea {
            anchors.fill: parent
            enabled: key.enabled && !key.blank
            onClicked: key.tapped()
        }
    }

    contentItem: Column {
        spacing: 12
        focus: true

        Keys.onPressed: event => {
            if (!root.pin || root.pin.busy)
                return
            if (event.key === Qt.Key_Backspace) {
                root.pin.backspace()
                event.accepted = true
            } else if (event.text.length === 1 && event.text >= "0" && event.text <= "9") {
                root.pin.push(event.text)
                event.accepted = true
            }
        }

        Text {
            objectName: "pinName"
            width: root.availableWidth
            horizontalAlignment: Text.AlignHCenter
            text: root.pin ? root.pin.memberName : ""
            font.pixelSize: 24
            font.bold: true
            color: AppTheme.darkText
            elide: Text.ElideRight
        }

        Text {
            objectName: "pinTitle"
            width: root.availableWidth
            horizontalAlignment: Text.AlignHCenter
            text: root.pin ? root.pin.title : ""
            font.pixelSize: 16
            color: AppPalette.gray300
        }

        Text {
            objectName: "pinNotice"
            width: root.availableWidth
            visible: root.pin ? root.pin.startingNotice : false
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Still on the starting PIN — change it to your own"
            font.pixelSize: 14
            color: AppTheme.readable(AppPalette.amber700, AppTheme.darkSurface)
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
            Repeater {
                model: root.pin ? root.pin.digits : 0
                Rectangle {
                    objectName: "pinDot"
                    readonly property bool filled: root.pin ? index < root.pin.filled : false
                    width: 18
                    height: 18
                    radius: 9
                    color: filled ? AppTheme.darkText : "transparent"
                    border.color: AppTheme.darkText
                    border.width: 2
                }
            }
        }

        Item {
            width: root.availableWidth
            height: 24
            BusyIndicator {
                objectName: "pinBusy"
                anchors.centerIn: parent
                width: 24
                height: 24
                running: root.pin ? root.pin.busy : false
                visible: running
            }
            Text {
                objectName: "pinError"
                anchors.centerIn: parent
                visible: root.pin ? !root.pin.busy && root.pin.error !== "" : false
                text: root.pin ? root.pin.error : ""
                font.pixelSize: 14
                color: AppTheme.errorText
            }
        }

        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: 10
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "⌫"]
                Key {
                    objectName: modelData === "⌫" ? "pinKeyBack" : (modelData === "" ? "pinKeyBlank" : "pinKey" + modelData)
                    label: modelData
                    shaded: modelData === "⌫"
                    blank: modelData === ""
                    enabled: root.pin ? !root.pin.busy : false
                    onTapped: {
                        if (modelData === "⌫")
                            root.pin.backspace()
                        else
                            root.pin.push(modelData)
                    }
                }
            }
        }

        AppButton {
            objectName: "pinChange"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            visible: root.pin ? root.pin.offersChange : false
            enabled: root.pin ? !root.pin.busy : false
            text: "Change my PIN"
            onClicked: root.pin.startChange()
        }
    }
}
