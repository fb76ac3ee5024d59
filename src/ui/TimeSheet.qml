import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A time picker on a 24-hour clock: the hour and the minute, each stepped one at a time (held, it runs), with the
// quarter hours at a tap. Answers "HH:mm", or undefined when cancelled or dismissed.
//
//   TimeSheet { id: time; onAnswered: value => { if (value !== undefined) ... } }
//   time.ask("Start: time", 10, 30)
AppSheet {
    id: root

    property string title: ""
    property int hour: 0
    property int minute: 0

    function ask(title, hour, minute) {
        root.title = title
        root.hour = Math.max(0, Math.min(23, hour))
        root.minute = Math.max(0, Math.min(59, minute))
        open()
    }
    function two(n) { return (n < 10 ? "0" : "") + n }
    readonly property string value: two(hour) + ":" + two(minute)

    objectName: "timeSheet"
    centred: true
    maxWidth: 420

    component Stepper: Row {
        id: stepper
        property string name: ""
        property int value: 0
        property int count: 24
        signal stepped(int value)
        spacing: 8
        AppButton {
            objectName: "timeSheet." + stepper.name + ".less"
            kind: "tonal"
            width: AppTheme.touchTarget + 8
            leftPadding: 0
            rightPadding: 0
            text: "−"
            autoRepeat: true
            onClicked: stepper.stepped((stepper.value + stepper.count - 1) % stepper.count)
        }
        Text {
            objectName: "timeSheet." + stepper.name
            width: 72
            height: AppTheme.touchTarget
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: (stepper.value < 10 ? "0" : "") + stepper.value
            font.pixelSize: 30
            font.bold: true
            color: AppTheme.darkText
        }
        AppButton {
            objectName: "timeSheet." + stepper.name + ".more"
            kind: "tonal"
            width: AppTheme.touchTarget + 8
            leftPadding: 0
            rightPadding: 0
            text: "+"
            autoRepeat: true
            onClicked: stepper.stepped((stepper.value + 1) % stepper.count)
        }
    }

    contentItem: Column {
        spacing: 14

        Text {
            objectName: "timeSheet.title"
            text: root.title
            font.pixelSize: 20
            font.bold: true
            color: AppTheme.darkText
        }

        Row {
            spacing: 16
            Text {
                width: 72
                height: AppTheme.touchTarget
                verticalAlignment: Text.AlignVCenter
                text: "Hour"
                font.pixelSize: 16
                color: AppTheme.darkTextMuted
            }
            Stepper {
                name: "hour"
                value: root.hour
                count: 24
                onStepped: v => root.hour = v
            }
        }
        Row {
            spacing: 16
            Text {
                width: 72
                height: AppTheme.touchTarget
                verticalAlignment: Text.AlignVCenter
                text: "Minute"
                font.pixelSize: 16
                color: AppTheme.darkTextMuted
            }
            Stepper {
                name: "minute"
                value: root.minute
                count: 60
                onStepped: v => root.minute = v
            }
        }
        Row {
            spacing: 8
            Repeater {
                model: [0, 15, 30, 45]
                delegate: AppButton {
                    required property int modelData
                    objectName: "timeSheet.quarter" + modelData
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    width: 72
                    leftPadding: 0
                    rightPadding: 0
                    text: ":" + root.two(modelData)
                    onClicked: root.minute = modelData
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            AppButton {
                objectName: "timeSheet.cancel"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "Cancel"
                onClicked: root.answer(undefined)
            }
            AppButton {
                objectName: "timeSheet.done"
                text: "Done"
                onClicked: root.answer(root.value)
            }
        }
    }
}
