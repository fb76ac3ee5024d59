import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The floor's questions over its screens: the newest open question of the screen state's dialogs, drawn by its
// kind (a confirmation, the take-off dialog, a manager's approval, a reason, the move sheets, the split sheet, who
// serves, the print menu). Every answer goes back to the question it was opened for.
Item {
    id: host

    property QtObject dialogs: null
    // The dialog or sheet shown now (the popup of the newest question), none when nothing is asked.
    readonly property var shown: {
        for (let i = 0; i < host.children.length; ++i)
            if (host.children[i].item)
                return host.children[i].item
        return null
    }

    objectName: "floorDialogs"
    readonly property var q: dialogs ? dialogs.question : ({})

    anchors.fill: parent

    function reply(qid, value) {
        if (host.dialogs && qid >= 0)
            host.dialogs.answer(qid, value)
    }
    function dismiss(qid) {
        if (host.dialogs && qid >= 0)
            host.dialogs.dismissQuestion(qid)
    }

    Repeater {
        model: host.q.id !== undefined ? [host.q] : []
        delegate: Loader {
            required property var modelData
            width: host.width
            height: host.height
            onLoaded: {
                item.qq = modelData
                item.qid = modelData.id
                if (item.begin)
                    item.begin()
            }
            sourceComponent: ({
                confirm: confirmDialog, takeOff: takeOffDialog, manager: managerAsk, reason: reasonDialog,
                moveSource: listSheet, moveTarget: moveTargetSheet, splitSheet: splitSheet, staff: staffSheet,
                printMenu: printSheet
            })[modelData.kind] || null
        }
    }

    // A row of a sheet: a mark, a title, a line under it.
    component SheetRow: Rectangle {
        id: row
        property string icon: ""
        property color iconColour: AppTheme.darkText
        property string title: ""
        property string subtitle: ""
        property bool highlighted: false
        signal chosen()
        width: parent ? parent.width : 400
        height: 64
        radius: 12
        color: touch.pressed ? AppPalette.darkControlPressed : highlighted ? AppPalette.darkControlChosen : AppTheme.darkControl
        Text {
            id: mark
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            text: row.icon
            color: AppTheme.readable(row.iconColour, row.color)
            font.pixelSize: 22 * AppTheme.textFactor
        }
        Column {
            anchors.left: mark.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "sheetRow.title"
                width: parent.width
                text: row.title
                color: AppTheme.darkText
                font.pixelSize: 17 * AppTheme.textFactor
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                visible: text !== ""
                width: parent.width
                text: row.subtitle
                color: AppTheme.readable(AppTheme.darkTextMuted, row.color)
                font.pixelSize: 14 * AppTheme.textFactor
                elide: Text.ElideRight
            }
        }
        MouseArea {
            id: touch
            objectName: "sheetRow.touch"
            anchors.fill: parent
            onClicked: row.chosen()
        }
    }

    component Heading: Text {
        width: parent ? parent.width : 400
        topPadding: 12
        bottomPadding: 4
        color: AppTheme.darkText
        font.pixelSize: 18 * AppTheme.textFactor
        font.weight: Font.Black
        wrapMode: Text.WordWrap
    }

    component Section: Text {
        width: parent ? parent.width : 400
        topPadding: 10
        color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
        font.pixelSize: 14 * AppTheme.textFactor
        font.weight: Font.Black
        wrapMode: Text.WordWrap
    }

    // --- confirmations -------------------------------------------------------------------------------------------
    Component {
        id: confirmDialog
        AppDialog {
            id: dialog
            property int qid: -1
            property var qq: ({})
            objectName: "floorConfirm"
            title: (qq.icon === "link" ? "⚭  " : qq.icon === "swap" ? "⇄  " : "") + (qq.title || "")
            text: qq.text || ""
            cancelText: qq.cancelText || "Cancel"
            confirmText: qq.confirmText || "OK"
            confirmColour: qq.confirmTone === "amber" ? AppPalette.amber600 : AppColors.primary
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value === true)
            Rectangle {
                objectName: "floorConfirm.note"
                visible: (dialog.qq.note || "") !== ""
                width: parent ? parent.width : 300
                height: visible ? noteText.implicitHeight + 20 : 0
                radius: 10
                color: dialog.qq.noteTone === "green" ? AppPalette.green100 : AppPalette.amber100
                Text {
                    id: noteText
                    anchors.centerIn: parent
                    width: parent.width - 20
                    wrapMode: Text.WordWrap
                    text: (dialog.qq.noteTone === "green" ? "✓  " : "ℹ  ") + (dialog.qq.note || "")
                    color: dialog.qq.noteTone === "green" ? AppTheme.readable(AppPalette.green800, AppPalette.green100)
                                                          : AppTheme.readable(AppPalette.amber800, AppPalette.amber100)
                    font.pixelSize: 15 * AppTheme.textFactor
                }
            }
        }
    }

    // --- taking a line off -----------------------------------------------------------------------------------------
    Component {
        id: takeOffDialog
        AppDialog {
            id: dialog
            property int qid: -1
            property var qq: ({})
            property int count: 1
            property string choice: ""
            readonly property bool ready: choice !== "" || why.text.trim() !== ""
            objectName: "takeOffDialog"
            title: qq.title || ""
            cancelText: ""
            confirmText: ""
            function begin() { count = qq.qty || 1 }
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            actions: [
                AppButton {
                    objectName: "takeOff.cancel"
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "Cancel"
                    onClicked: dialog.answer(undefined)
                },
                AppButton {
                    objectName: "takeOff.confirm"
                    enabled: dialog.ready
                    text: dialog.count >= 2 ? "Take off " + dialog.count : "Take off"
                    onClicked: dialog.answer({ count: dialog.count, choice: dialog.choice, text: why.text })
                }
            ]
            ColumnLayout {
                width: parent ? parent.width : 400
                spacing: 10
                RowLayout {
                    objectName: "takeOff.count"
                    visible: (dialog.qq.qty || 1) > 1
                    spacing: 12
                    Text { text: "How many"; color: AppTheme.darkText; font.pixelSize: 16 * AppTheme.textFactor; Layout.fillWidth: true }
                    AppButton {
                        objectName: "takeOff.minus"
                        kind: "tonal"
                        text: "−"
                        enabled: dialog.count >= 2
                        onClicked: dialog.count -= 1
                    }
                    Text {
                        objectName: "takeOff.countText"
                        text: dialog.count + " of " + (dialog.qq.qty || 1)
                        color: AppTheme.darkText
                        font.pixelSize: 16 * AppTheme.textFactor
                        font.bold: true
                    }
                    AppButton {
                        objectName: "takeOff.plus"
                        kind: "tonal"
                        text: "+"
                        enabled: dialog.count < (dialog.qq.qty || 1)
                        onClicked: dialog.count += 1
                    }
                }
                Text { text: "Why"; color: AppTheme.darkText; font.pixelSize: 16 * AppTheme.textFactor }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: dialog.qq.reasons || []
                        delegate: AppButton {
                            required property string modelData
                            objectName: "takeOff.reason"
                            kind: dialog.choice === modelData ? "filled" : "tonal"
                            text: modelData
                            onClicked: dialog.choice = modelData
                        }
                    }
                }
                AppTextField {
                    id: why
                    objectName: "takeOff.why"
                    Layout.fillWidth: true
                    placeholderText: dialog.qq.hint || "Or say why"
                }
            }
        }
    }

    // --- a manager's approval ----------------------------------------------------------------------------------------
    Component {
        id: managerAsk
        Item {
            property int qid: -1
            property var qq: ({})
            function begin() {
                const id = qid
                Staff.askManager(host, qq.reason || "", qq.always === true).then(function(ok) { host.reply(id, ok === true) })
            }
        }
    }

    // --- a reason ----------------------------------------------------------------------------------------------------
    Component {
        id: reasonDialog
        AppDialog {
            id: dialog
            property int qid: -1
            property var qq: ({})
            objectName: "reasonDialog"
            title: qq.title || ""
            cancelText: ""
            confirmText: ""
            Component.onCompleted: { open(); field.forceActiveFocus() }
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            actions: [
                AppButton {
                    objectName: "reason.back"
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "Back"
                    onClicked: dialog.answer(undefined)
                },
                AppButton {
                    objectName: "reason.confirm"
                    text: "Confirm"
                    onClicked: dialog.answer(field.text.trim() === "" ? undefined : field.text.trim())
                }
            ]
            Column {
                width: parent ? parent.width : 400
                spacing: 10
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: dialog.qq.prompt || ""
                    color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                    font.pixelSize: 14 * AppTheme.textFactor
                }
                AppTextField {
                    id: field
                    objectName: "reason.field"
                    width: parent.width
                    placeholderText: dialog.qq.hint || "Reason"
                    onAccepted: dialog.answer(text.trim() === "" ? undefined : text.trim())
                }
            }
        }
    }

    // --- the first move sheet (a list of rows answering their ids) -----------------------------------------------------
    Component {
        id: listSheet
        AppSheet {
            id: sheet
            property int qid: -1
            property var qq: ({})
            objectName: "moveSourceSheet"
            maxWidth: 720
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: Flickable {
                implicitHeight: Math.min(list.implicitHeight, host.height * 0.8)
                contentHeight: list.implicitHeight
                clip: true
                Column {
                    id: list
                    width: parent.width
                    spacing: 8
                    padding: 4
                    Heading { text: sheet.qq.title || "" }
                    Repeater {
                        model: sheet.qq.rows || []
                        delegate: SheetRow {
                            required property var modelData
                            width: list.width - 8
                            icon: "⛀"
                            title: modelData.title
                            subtitle: modelData.subtitle + "   →"
                            onChosen: sheet.answer(modelData.id)
                        }
                    }
                }
            }
        }
    }

    // --- the second move sheet: occupied tables (transfer) and free ones (move) ------------------------------------------
    Component {
        id: moveTargetSheet
        AppSheet {
            id: sheet
            property int qid: -1
            property var qq: ({})
            objectName: "moveTargetSheet"
            maxWidth: 720
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: Flickable {
                implicitHeight: Math.min(list.implicitHeight, host.height * 0.8)
                contentHeight: list.implicitHeight
                clip: true
                Column {
                    id: list
                    width: parent.width
                    spacing: 8
                    padding: 4
                    Heading { text: sheet.qq.title || "" }
                    Section {
                        visible: (sheet.qq.occupied || []).length > 0
                        text: "OCCUPIED TABLES (Transfer Bill & Vacate Table)"
                    }
                    Repeater {
                        model: sheet.qq.occupied || []
                        delegate: SheetRow {
                            required property var modelData
                            required property int index
                            width: list.width - 8
                            icon: "⊞"
                            iconColour: AppPalette.amber500
                            title: modelData.title
                            subtitle: modelData.subtitle
                            onChosen: sheet.answer({ occupied: true, index: index })
                        }
                    }
                    Rectangle {
                        visible: (sheet.qq.occupied || []).length > 0
                        width: list.width - 8
                        height: 1
                        color: AppTheme.darkLine
                    }
                    Section { text: "EMPTY TABLES (Move Table)" }
                    Repeater {
                        model: sheet.qq.free || []
                        delegate: SheetRow {
                            required property var modelData
                            required property int index
                            width: list.width - 8
                            icon: "⊡"
                            iconColour: AppPalette.green600
                            title: modelData.title
                            subtitle: modelData.subtitle
                            onChosen: sheet.answer({ occupied: false, index: index })
                        }
                    }
                }
            }
        }
    }

    // --- separating groups and splitting tables --------------------------------------------------------------------------
    Component {
        id: splitSheet
        AppSheet {
            id: sheet
            property int qid: -1
            property var qq: ({})
            objectName: "splitSheet"
            maxWidth: 720
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: Flickable {
                implicitHeight: Math.min(list.implicitHeight, host.height * 0.8)
                contentHeight: list.implicitHeight
                clip: true
                Column {
                    id: list
                    width: parent.width
                    spacing: 8
                    padding: 4
                    Heading { text: sheet.qq.title || "" }
                    Section {
                        visible: (sheet.qq.groups || []).length > 0
                        text: "SEPARATE MERGED TABLES"
                    }
                    Repeater {
                        model: sheet.qq.groups || []
                        delegate: SheetRow {
                            required property var modelData
                            width: list.width - 8
                            icon: "⊘"
                            iconColour: AppPalette.red500
                            title: modelData.title
                            subtitle: modelData.subtitle
                            onChosen: sheet.answer("unlink:" + modelData.text)
                        }
                    }
                    Rectangle {
                        visible: (sheet.qq.groups || []).length > 0
                        width: list.width - 8
                        height: 1
                        color: AppTheme.darkLine
                    }
                    Section { text: "SPLIT TABLE (A / B)" }
                    Text {
                        visible: (sheet.qq.tabs || []).length === 0
                        width: list.width - 8
                        text: sheet.qq.none || ""
                        color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                        font.pixelSize: 16 * AppTheme.textFactor
                    }
                    Repeater {
                        model: sheet.qq.tabs || []
                        delegate: SheetRow {
                            required property var modelData
                            width: list.width - 8
                            icon: "⋔"
                            title: modelData.title
                            subtitle: modelData.subtitle
                            onChosen: sheet.answer("split:" + modelData.id)
                        }
                    }
                }
            }
        }
    }

    // --- who serves --------------------------------------------------------------------------------------------------------
    Component {
        id: staffSheet
        AppSheet {
            id: sheet
            property int qid: -1
            property var qq: ({})
            objectName: "staffSheet"
            maxWidth: 640
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: Flickable {
                implicitHeight: Math.min(list.implicitHeight, host.height * 0.8)
                contentHeight: list.implicitHeight
                clip: true
                Column {
                    id: list
                    width: parent.width
                    spacing: 8
                    padding: 4
                    Heading { text: sheet.qq.title || "" }
                    Text {
                        visible: (sheet.qq.rows || []).length === 0
                        width: list.width - 8
                        text: sheet.qq.none || ""
                        color: AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                        font.pixelSize: 16 * AppTheme.textFactor
                    }
                    Repeater {
                        model: sheet.qq.rows || []
                        delegate: SheetRow {
                            required property var modelData
                            width: list.width - 8
                            icon: "☻"
                            title: modelData.name
                            subtitle: modelData.role
                            highlighted: modelData.current === true
                            onChosen: sheet.answer({ name: modelData.name })
                        }
                    }
                    Rectangle {
                        visible: sheet.qq.loggedIn === true
                        width: list.width - 8
                        height: 1
                        color: AppTheme.darkLine
                    }
                    SheetRow {
                        visible: sheet.qq.loggedIn === true
                        width: list.width - 8
                        icon: "←"
                        title: "Log out"
                        subtitle: "Back to the name picker"
                        onChosen: sheet.answer("logout")
                    }
                }
            }
        }
    }

    // --- the print menu ----------------------------------------------------------------------------------------------------
    Component {
        id: printSheet
        AppSheet {
            id: sheet
            property int qid: -1
            property var qq: ({})
            objectName: "printMenuSheet"
            maxWidth: 640
            Component.onCompleted: open()
            onAnswered: value => value === undefined ? host.dismiss(qid) : host.reply(qid, value)
            contentItem: Column {
                id: list
                spacing: 8
                padding: 4
                Repeater {
                    model: sheet.qq.entries || []
                    delegate: SheetRow {
                        required property var modelData
                        width: list.width - 8
                        icon: "▤"
                        title: modelData.title
                        subtitle: modelData.subtitle
                        onChosen: sheet.answer(modelData.value)
                    }
                }
            }
        }
    }
}
