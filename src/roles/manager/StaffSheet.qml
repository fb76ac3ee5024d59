import QtQuick
import Tavrin.Core
import Tavrin.Manager

// The sheet that adds or edits a staff account. It checks nothing: the server decides what it takes.
AppSheet {
    id: sheet

    property int index: -1
    property bool isNew: true
    property string role: "staff"
    readonly property var roles: [
        { value: "staff", label: "Waiter / front of house" },
        { value: "kitchen", label: "Kitchen" },
        { value: "manager", label: "Manager" }
    ]
    signal save(int index, string firstName, string lastName, string email, string password, string role)

    function openFor(at, values) {
        index = at
        isNew = values.isNew
        first.text = values.firstName
        last.text = values.lastName
        email.text = values.email
        password.text = ""
        role = values.role
        open()
    }

    objectName: "staffSheet"
    maxHeightShare: 0.92

    onAnswered: value => {
        if (value === "save")
            sheet.save(sheet.index, first.text, last.text, email.text, password.text, sheet.role)
        password.text = ""
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 12

            Text {
                text: sheet.isNew ? "Add staff" : "Edit staff"
                color: AppTheme.darkText
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            Row {
                width: parent.width
                spacing: 12
                AppTextField { id: first; objectName: "staff.first"; width: (parent.width - 12) / 2; placeholderText: "First name" }
                AppTextField { id: last; objectName: "staff.last"; width: (parent.width - 12) / 2; placeholderText: "Last name" }
            }
            AppTextField {
                id: email
                objectName: "staff.email"
                width: parent.width
                placeholderText: "Email"
                readOnly: !sheet.isNew
                color: sheet.isNew ? AppTheme.darkText : AppTheme.darkTextMuted
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            }
            Text { text: "Role"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: sheet.roles
                    delegate: ManagerChip {
                        required property var modelData
                        objectName: "staff.role." + modelData.value
                        text: modelData.label
                        ticked: sheet.role === modelData.value
                        onTapped: sheet.role = modelData.value
                    }
                }
            }
            AppTextField {
                id: password
                objectName: "staff.password"
                width: parent.width
                echoMode: TextInput.Password
                placeholderText: sheet.isNew ? "Password (min 6)" : "New password (blank = keep)"
            }
            AppButton {
                objectName: "staff.save"
                width: parent.width
                text: "Save"
                onClicked: sheet.answer("save")
            }
        }
    }
}
