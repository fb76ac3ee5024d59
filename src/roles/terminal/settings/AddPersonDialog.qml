import QtQuick
import Tavrin.Core
import Tavrin.Settings

// "Add somebody": the first name (with the focus), the last name, and whether they are a waiter or a manager,
// with the starting PIN they sign in with. "Add" answers {firstName, lastName, manager}, "Cancel" nothing.
AppDialog {
    id: dialog

    property string bossPin: ""
    property string staffPin: ""
    property bool manager: false

    objectName: "addPerson"
    maxWidth: 520
    title: "Add somebody"

    Text { text: "First name"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    AppTextField {
        id: first
        objectName: "addPerson.first"
        width: parent ? parent.width : 400
        focus: true
    }
    Text { text: "Last name (optional)"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    AppTextField {
        id: last
        objectName: "addPerson.last"
        width: parent ? parent.width : 400
    }
    Row {
        spacing: 10
        Repeater {
            model: [{ label: "Waiter", manager: false }, { label: "Manager", manager: true }]
            delegate: Rectangle {
                id: choice
                required property var modelData
                readonly property bool chosen: dialog.manager === modelData.manager
                objectName: "addPerson." + modelData.label
                width: 140
                height: 48
                radius: 24
                color: chosen ? AppColors.primary : AppTheme.darkControl
                border.width: 1
                border.color: chosen ? AppColors.primary : AppTheme.darkLine
                Text {
                    anchors.centerIn: parent
                    text: choice.modelData.label
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: choice.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: dialog.manager = choice.modelData.manager
                }
            }
        }
    }
    Text {
        objectName: "addPerson.line"
        width: parent ? parent.width : 400
        text: SettingsRules.addPersonLine(dialog.manager, dialog.bossPin, dialog.staffPin)
        color: AppTheme.darkTextMuted
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    actions: [
        AppButton {
            objectName: "addPerson.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "addPerson.add"
            backdrop: AppTheme.darkSurface
            text: "Add"
            onClicked: dialog.answer({ firstName: first.text, lastName: last.text, manager: dialog.manager })
        }
    ]
}
