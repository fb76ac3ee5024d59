import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// The floor plan: a tile for every table of the shop with what is due on it, how long it has sat, its merge group
// and who is paying, over the strips of the outbox and ready alerts, the merge bar and the rooms. Its state is the
// till's Tables tab's (`tabState`), one handed in (`state`: the table picker's), or one of its own from the floor's
// host (`host`: the waiter's tables page). Three forms: the till's (its header with the hub badge and the merge,
// move and split actions), the waiter's (`orderOnly`: the waiter's header, `waiterHeader`, with the staff button;
// the bill opens read-only), and pick mode (no header; a tap answers the table).
Rectangle {
    id: screen

    property QtObject app: null
    property QtObject tabState: null
    property QtObject state: null
    property QtObject host: null
    property bool orderOnly: false
    // The waiter role's navigation and its header (given a title, actions, menu entries and `selected`), when the
    // floor plan is the waiter's tables page; none on a till.
    property QtObject waiterNav: null
    property Component waiterHeader: null

    readonly property QtObject st: state !== null ? state : tabState
    readonly property bool ready: st !== null
    readonly property bool picking: ready && st.picking
    readonly property bool waiterForm: ready && st.orderOnly

    objectName: "tablesScreen"
    color: AppTheme.darkBackground

    Component.onCompleted: {
        if (!st && host)
            state = host.openFloor(screen, orderOnly, false)
        firstFrame.start()
    }

    ScreenFocus {}

    // The store reads the tables once, after the first frame.
    Timer {
        id: firstFrame
        interval: 0
        onTriggered: if (screen.st) screen.st.firstFrame()
    }

    Binding {
        target: screen.st
        when: screen.ready
        property: "screenWidth"
        value: screen.width
    }
    Binding {
        target: screen.st
        when: screen.ready
        property: "active"
        value: screen.visible && screen.Window.window !== null
    }

    Connections {
        target: screen.st
        ignoreUnknownSignals: true
        function onToast(text, error) { toast.show(text, error) }
    }

    // The actions of the header, in the order they stand.
    readonly property var actionList: [
        { value: "merge", icon: screen.ready && st.mergeMode ? "✓" : "⚭",
          text: screen.ready && st.mergeMode ? "Done" : "Merge Tables" },
        { value: "move", icon: "⇄", text: "Move / Transfer" },
        { value: "split", icon: "⋔", text: "Split Table" }
    ]

    // --- the till's header -------------------------------------------------------------------------------------------
    Rectangle {
        id: header
        objectName: "tables.header"
        visible: screen.ready && !screen.picking && !screen.waiterForm
        anchors.left: parent.left
        anchors.right: parent.right
        height: visible ? 64 : 0
        color: AppTheme.darkSurface

        PosHomeButton {
            id: home
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            backdrop: AppTheme.darkSurface
        }
        Text {
            objectName: "tables.title"
            anchors.left: home.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Tables"
            color: AppTheme.darkText
            font.pixelSize: 22 * AppTheme.textFactor
            font.bold: true
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            LanConnectionStatusWidget {
                anchors.verticalCenter: parent.verticalCenter
                showLabel: screen.width >= 560
                tables: screen.app ? screen.app.tables : null
                backdrop: AppTheme.darkSurface
            }
            Repeater {
                model: screen.ready && screen.st.inlineActions ? screen.actionList : []
                delegate: AppButton {
                    required property var modelData
                    objectName: "tables.action." + modelData.value
                    anchors.verticalCenter: parent.verticalCenter
                    kind: modelData.value === "merge" && screen.st.mergeMode ? "filled" : "tonal"
                    colour: AppPalette.paleAmber
                    backdrop: AppTheme.darkSurface
                    leftPadding: 14
                    rightPadding: 14
                    // Below 800 px the three actions and the hub's badge do not fit beside the title with their
                    // words: each shows its sign alone.
                    text: screen.width >= 800 ? modelData.icon + "  " + modelData.text : modelData.icon
                    font.pixelSize: (screen.width >= 800 ? 16 : 20) * AppTheme.textFactor
                    onClicked: screen.st.tableAction(modelData.value)
                }
            }
            AppButton {
                objectName: "tables.more"
                visible: screen.ready && !screen.st.inlineActions
                anchors.verticalCenter: parent.verticalCenter
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "⋮"
                onClicked: overflow.open()
            }
        }
    }

    // --- the waiter's header -----------------------------------------------------------------------------------------
    Loader {
        id: waiterBar
        anchors.left: parent.left
        anchors.right: parent.right
        active: screen.waiterForm
        height: active && item ? item.implicitHeight : 0
        sourceComponent: screen.waiterHeader !== null ? screen.waiterHeader : ownWaiterBar
        onLoaded: {
            item.title = "Tables"
            item.narrow = Qt.binding(function() { return screen.width < 560 })
            item.actions = Qt.binding(function() {
                return screen.width >= 560 ? screen.actionList.map(function(a) {
                    return { value: a.value, icon: a.icon, tooltip: a.text,
                             tint: a.value === "merge" && screen.st.mergeMode ? AppPalette.lightAmber : "" }
                }) : []
            })
            item.menu = Qt.binding(function() {
                return screen.width < 560 ? [{ value: "merge", text: "Merge Tables" },
                                             { value: "move", text: "Move / Transfer" },
                                             { value: "split", text: "Split Table" }] : []
            })
            item.staffFilled = Qt.binding(function() { return screen.st.staffName !== "" })
            item.staffTip = Qt.binding(function() { return screen.st.staffName !== "" ? screen.st.staffName : "Who is on" })
            if ("waiterNav" in item)
                item.waiterNav = screen.waiterNav
        }
        Connections {
            target: waiterBar.item
            ignoreUnknownSignals: true
            function onSelected(value) { screen.st.tableAction(value) }
            function onStaffTapped() { screen.st.pickStaff() }
        }
    }
    Component {
        id: ownWaiterBar
        WaiterBar {}
    }

    // --- the strips --------------------------------------------------------------------------------------------------
    Column {
        id: strips
        anchors.top: waiterBar.active ? waiterBar.bottom : header.bottom
        anchors.left: parent.left
        anchors.right: parent.right

        Rectangle {
            objectName: "tables.outboxStrip"
            visible: screen.ready && screen.st.outboxAlert !== ""
            width: parent.width
            height: visible ? Math.max(52, outboxText.implicitHeight + 20) : 0
            color: AppPalette.red700
            Text {
                id: outboxText
                anchors.left: parent.left
                anchors.right: outboxClose.left
                anchors.margins: 16
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.WordWrap
                text: "⚠  " + (screen.ready ? screen.st.outboxAlert : "")
                color: AppTheme.labelOn(AppPalette.red700)
                font.pixelSize: 16 * AppTheme.textFactor
            }
            Text {
                id: outboxClose
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                color: AppTheme.labelOn(AppPalette.red700)
                font.pixelSize: 18 * AppTheme.textFactor
            }
            MouseArea {
                objectName: "tables.outboxStrip.touch"
                anchors.fill: parent
                onClicked: screen.st.clearOutboxAlert()
            }
        }

        Rectangle {
            objectName: "tables.readyStrip"
            visible: screen.ready && screen.st.readyText !== ""
            width: parent.width
            height: visible ? 52 : 0
            color: AppPalette.green600
            Text {
                objectName: "tables.readyText"
                anchors.left: parent.left
                anchors.right: readyClose.left
                anchors.margins: 16
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: "♨  " + (screen.ready ? screen.st.readyText : "")
                color: AppTheme.readable(AppPalette.white, AppPalette.green600)
                font.pixelSize: 16 * AppTheme.textFactor
                font.bold: true
            }
            Text {
                id: readyClose
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                color: AppTheme.readable(AppPalette.white, AppPalette.green600)
                font.pixelSize: 18 * AppTheme.textFactor
            }
            MouseArea {
                objectName: "tables.readyStrip.touch"
                anchors.fill: parent
                onClicked: screen.st.clearReadyAlert()
            }
        }

        Rectangle {
            objectName: "tables.mergeBar"
            visible: screen.ready && screen.st.mergeMode
            width: parent.width
            height: visible ? 64 : 0
            color: AppPalette.slate800
            Text {
                objectName: "tables.mergeText"
                anchors.left: parent.left
                anchors.right: mergeButtons.left
                anchors.margins: 16
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: "☝  " + (screen.ready ? screen.st.mergeText : "")
                color: AppTheme.readable(AppPalette.white, AppPalette.slate800)
                font.pixelSize: 16 * AppTheme.textFactor
            }
            Row {
                id: mergeButtons
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                AppButton {
                    objectName: "tables.mergeCancel"
                    kind: "text"
                    backdrop: AppPalette.slate800
                    text: "Cancel"
                    onClicked: screen.st.cancelMerge()
                }
                AppButton {
                    objectName: "tables.mergeGo"
                    colour: AppPalette.deepAmber
                    enabled: screen.ready && screen.st.selection.length >= 2
                    text: "⚭  Merge (" + (screen.ready ? screen.st.selection.length : 0) + ")"
                    onClicked: screen.st.mergeSelected()
                }
            }
        }

        // The rooms, when the tables name two or more.
        Item {
            objectName: "tables.floorStrip"
            visible: screen.ready && screen.st.rooms.length >= 2
            width: parent.width
            height: visible ? 56 : 0
            ListView {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: screen.ready ? [""].concat(screen.st.rooms) : []
                delegate: Item {
                    id: chipCell
                    required property string modelData
                    readonly property bool chosen: screen.st.floor === modelData
                    width: chipLabel.implicitWidth + 32
                    height: 56
                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width
                        height: 40
                        radius: 20
                        color: chipCell.chosen ? AppColors.primary : AppPalette.white
                        border.color: chipCell.chosen ? AppColors.primary : AppPalette.gray300
                        Text {
                            id: chipLabel
                            anchors.centerIn: parent
                            text: chipCell.modelData === "" ? "All" : chipCell.modelData
                            color: chipCell.chosen ? AppTheme.labelOn(AppColors.primary) : AppPalette.gray800
                            font.pixelSize: 16 * AppTheme.textFactor
                            font.bold: chipCell.chosen
                        }
                    }
                    MouseArea {
                        objectName: "tables.room." + (chipCell.modelData === "" ? "All" : chipCell.modelData)
                        anchors.fill: parent
                        onClicked: screen.st.chooseRoom(chipCell.modelData)
                    }
                }
            }
        }
    }

    // --- the grid ----------------------------------------------------------------------------------------------------
    GridView {
        id: grid
        objectName: "tables.grid"
        anchors.top: strips.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 2
        topMargin: 14
        bottomMargin: 14
        visible: screen.ready && !screen.st.empty
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        cellWidth: screen.ready ? screen.st.tileWidth + 12 : 172
        cellHeight: screen.ready ? screen.st.tileHeight + 12 : 154
        model: screen.ready ? screen.st.grid : null
        // A pull down beyond the top reads the tables again.
        onDragEnded: if (contentY < -topMargin - 70 && screen.ready) screen.st.pullDown()
        delegate: Item {
            id: slot
            required property int index
            required property string number
            required property string title
            required property bool open
            required property int mark
            required property string chip
            required property color chipColour
            required property string line1
            required property color line1Colour
            required property bool line1Large
            required property string line2
            required property color line2Colour
            required property string since
            required property string paying
            required property color accent
            required property color ground
            required property color border
            required property real borderWidth
            required property real radius
            width: grid.cellWidth
            height: grid.cellHeight
            FloorCell {
                objectName: "floorCell_" + slot.number
                width: slot.width - 12
                height: slot.height - 12
                compact: screen.st.compact
                number: slot.number
                title: slot.title
                open: slot.open
                mark: slot.mark
                chip: slot.chip
                chipColour: slot.chipColour
                line1: slot.line1
                line1Colour: slot.line1Colour
                line1Large: slot.line1Large
                line2: slot.line2
                line2Colour: slot.line2Colour
                since: slot.since
                paying: slot.paying
                accent: slot.accent
                ground: slot.ground
                border: slot.border
                borderWidth: slot.borderWidth
                radius: slot.radius
                onTapped: screen.st.tap(slot.index)
            }
        }
    }

    Text {
        objectName: "tables.empty"
        visible: screen.ready && screen.st.empty
        anchors.centerIn: grid
        text: "No tables yet — Manager → Tables"
        color: AppTheme.darkTextMuted
        font.pixelSize: 18 * AppTheme.textFactor
    }

    BusyIndicator {
        anchors.horizontalCenter: grid.horizontalCenter
        anchors.top: grid.top
        anchors.topMargin: 8
        running: visible
        visible: screen.ready && screen.st.refreshing
    }

    // The narrow header's actions.
    AppSheet {
        id: overflow
        objectName: "tables.overflow"
        maxWidth: 480
        onAnswered: value => { if (value !== undefined && screen.ready) screen.st.tableAction(value) }
        contentItem: Column {
            spacing: 8
            padding: 4
            Repeater {
                model: screen.actionList
                delegate: AppButton {
                    required property var modelData
                    objectName: "tables.menu." + modelData.value
                    width: overflow.availableWidth - 8
                    kind: "tonal"
                    text: modelData.value === "merge" && screen.ready && screen.st.mergeMode ? "Done merging"
                                                                                              : modelData.text
                    onClicked: overflow.answer(modelData.value)
                }
            }
        }
    }

    FloorDialogs {
        dialogs: screen.ready ? screen.st.dialogs : null
    }

    FloorToast {
        id: toast
    }
}
