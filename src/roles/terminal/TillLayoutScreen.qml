import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Terminal

// The till layout: which categories stand in the sell screen's top strip and side column. A chip held for half a
// second can be dragged onto the model of the sell screen (or back to the pool); a tap on a placed chip takes it out.
// "SAVE" writes the changes to the shop's menu and closes the screen. The register opens it once a manager is
// signed in, on the till's navigator: `openPage(layoutComponent)` with the till as `app`.
Rectangle {
    id: layoutScreen

    property QtObject app: null
    readonly property QtObject layout: slotsModel
    // The chip being dragged: {id, name, from}; null when none.
    property var dragged: null
    property point dragAt: Qt.point(0, 0)
    property string over: ""

    signal closeRequested()

    objectName: "tillLayoutScreen"
    color: AppTheme.darkBackground

    TillLayoutState {
        id: slotsModel
        menu: layoutScreen.app ? layoutScreen.app.menu : null
        manager: layoutScreen.app ? layoutScreen.app.manager : null
        onSaved: layoutScreen.close()
    }

    function close() {
        layoutScreen.closeRequested()
        Nav.popSafely(layoutScreen)
    }

    ScreenFocus {}
    Keys.onEscapePressed: event => { layoutScreen.close(); event.accepted = true }
    Keys.onBackPressed: event => { layoutScreen.close(); event.accepted = true }

    // The zone under a point of the screen: "top", "side", "pool" or "".
    function zoneAt(p) {
        const zones = [["top", topZone], ["side", sideZone], ["pool", poolZone]]
        for (const z of zones) {
            const q = z[1].mapFromItem(layoutScreen, p.x, p.y)
            if (q.x >= 0 && q.y >= 0 && q.x < z[1].width && q.y < z[1].height)
                return z[0]
        }
        return ""
    }
    function dropAt(p) {
        const zone = zoneAt(p)
        if (dragged && zone === "pool")
            slotsModel.place(dragged.id, "")
        else if (dragged && zone !== "" && slotsModel.accepts(zone, dragged.id))
            slotsModel.place(dragged.id, zone)
        dragged = null
        over = ""
    }

    // Header.
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface
        AppButton {
            id: back
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "←"
            onClicked: layoutScreen.close()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Till layout"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
        }
        AppButton {
            objectName: "layoutSave"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            backdrop: AppTheme.darkSurface
            text: slotsModel.saving ? "Saving…" : "SAVE"
            enabled: !slotsModel.saving
            onClicked: slotsModel.save()
        }
    }

    Rectangle {
        id: band
        objectName: "layoutError"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: slotsModel.error !== ""
        height: visible ? bandText.implicitHeight + 20 : 0
        color: AppPalette.red700
        Text {
            id: bandText
            anchors.centerIn: parent
            width: parent.width - 32
            wrapMode: Text.WordWrap
            text: slotsModel.error
            color: "white"
            font.pixelSize: 15
        }
    }

    Text {
        id: help
        anchors.top: band.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        wrapMode: Text.WordWrap
        text: "Press and hold a category, then drag it onto the sell screen below. Favorites, Foods and Drinks are always in the side column."
        color: AppTheme.darkTextMuted
        font.pixelSize: 15
    }

    // The model of the sell screen (three fifths of the room) and the pool (two fifths).
    Item {
        id: room
        anchors.top: help.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        Rectangle {
            id: sellScreen
            width: parent.width
            height: parent.height * 3 / 5
            radius: 12
            color: AppTheme.darkSurface
            border.color: AppTheme.darkLine

            Rectangle {
                id: topZone
                objectName: "layoutTop"
                x: 8
                y: 8
                width: parent.width - 16
                height: 56
                radius: 8
                color: layoutScreen.over === "top" ? Qt.rgba(AppColors.primary.r, AppColors.primary.g, AppColors.primary.b, 0.15) : AppTheme.darkControl
                border.color: layoutScreen.over === "top" ? AppColors.primary : AppTheme.darkLine
                Text {
                    anchors.centerIn: parent
                    visible: topRow.count === 0
                    text: "Top strip"
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 15
                }
                Row {
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 4
                    Repeater {
                        id: topRow
                        model: slotsModel.top
                        delegate: LayoutChip {
                            required property var modelData
                            screen: layoutScreen
                            chipId: modelData.id
                            name: modelData.name
                            slot: "top"
                            filled: true
                            width: (topZone.width - 8 - 4 * Math.max(0, topRow.count - 1)) / Math.max(1, topRow.count)
                            height: 48
                        }
                    }
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.right: sideZone.left
                anchors.rightMargin: 8
                anchors.top: topZone.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                radius: 8
                color: AppTheme.darkControl
                Text {
                    anchors.centerIn: parent
                    text: "Products"
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 16
                }
            }

            Rectangle {
                id: sideZone
                objectName: "layoutSide"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.top: topZone.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: 120
                radius: 8
                color: layoutScreen.over === "side" ? Qt.rgba(AppColors.primary.r, AppColors.primary.g, AppColors.primary.b, 0.15) : AppTheme.darkControl
                border.color: layoutScreen.over === "side" ? AppColors.primary : AppTheme.darkLine
                clip: true
                Text {
                    anchors.centerIn: parent
                    visible: sideColumn.count === 0
                    width: parent.width - 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Side column"
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 15
                }
                Column {
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 4
                    Repeater {
                        id: sideColumn
                        model: slotsModel.side
                        delegate: LayoutChip {
                            required property var modelData
                            screen: layoutScreen
                            chipId: modelData.id
                            name: modelData.name
                            slot: "side"
                            filled: true
                            width: sideZone.width - 8
                            height: 48
                        }
                    }
                }
            }
        }

        Rectangle {
            id: divider
            anchors.top: sellScreen.bottom
            anchors.topMargin: 12
            width: parent.width
            height: 1
            color: AppTheme.darkLine
        }
        Item {
            id: poolHeader
            anchors.top: divider.bottom
            width: parent.width
            height: 40
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Not on the sell screen"
                color: AppTheme.darkText
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "layoutPoolCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: poolRepeater.count
                color: AppTheme.darkText
                font.pixelSize: 16
                font.bold: true
            }
        }
        Flickable {
            id: poolZone
            objectName: "layoutPool"
            anchors.top: poolHeader.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: pool.height
            clip: true
            Flow {
                id: pool
                width: poolZone.width
                spacing: 8
                Repeater {
                    id: poolRepeater
                    model: slotsModel.pool
                    delegate: LayoutChip {
                        required property var modelData
                        screen: layoutScreen
                        chipId: modelData.id
                        name: modelData.name
                        slot: ""
                        filled: false
                        width: Math.max(110, implicitWidth)
                        height: 48
                    }
                }
            }
            Text {
                anchors.centerIn: parent
                visible: poolRepeater.count === 0
                text: "Every category is placed."
                color: AppTheme.darkTextMuted
                font.pixelSize: 15
            }
        }
    }

    // The chip under the finger while it is dragged.
    Rectangle {
        visible: layoutScreen.dragged !== null
        x: layoutScreen.dragAt.x - width / 2
        y: layoutScreen.dragAt.y - height / 2
        z: 50
        width: 130
        height: 44
        radius: 10
        color: AppColors.primary
        Text {
            anchors.centerIn: parent
            width: parent.width - 12
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: layoutScreen.dragged ? layoutScreen.dragged.name.toUpperCase() : ""
            color: AppTheme.labelOn(AppColors.primary)
            font.pixelSize: 14
            font.bold: true
        }
    }

    component LayoutChip: Rectangle {
        id: chip
        property string chipId: ""
        property string name: ""
        property string slot: ""
        property bool filled: false
        // The layout screen: its drag and its slots.
        property Item screen: null
        objectName: "chip_" + chipId
        implicitWidth: chipText.implicitWidth + 28
        radius: 10
        opacity: chip.screen && chip.screen.dragged !== null && chip.screen.dragged.id === chipId ? 0.3 : 1
        readonly property color pale: Qt.tint(AppTheme.darkBackground, Qt.rgba(AppColors.primary.r, AppColors.primary.g,
                                                                                AppColors.primary.b, 0.08))
        color: filled ? AppColors.primary : pale
        border.color: filled ? "transparent" : AppColors.primary
        Text {
            id: chipText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 12)
            elide: Text.ElideRight
            text: chip.name.toUpperCase()
            color: chip.filled ? AppTheme.labelOn(AppColors.primary) : AppTheme.readable(AppColors.primary, chip.pale)
            font.pixelSize: 14
            font.bold: true
        }
        MouseArea {
            anchors.fill: parent
            pressAndHoldInterval: 500
            preventStealing: true
            function point(mouse) { return mapToItem(chip.screen, mouse.x, mouse.y) }
            onPressAndHold: mouse => {
                chip.screen.dragged = { id: chip.chipId, name: chip.name, from: chip.slot }
                chip.screen.dragAt = point(mouse)
            }
            onPositionChanged: mouse => {
                if (chip.screen.dragged === null)
                    return
                chip.screen.dragAt = point(mouse)
                const zone = chip.screen.zoneAt(chip.screen.dragAt)
                chip.screen.over = zone !== "pool" && zone !== "" && chip.screen.layout.accepts(zone, chip.chipId) ? zone : ""
            }
            onReleased: mouse => {
                if (chip.screen.dragged !== null)
                    chip.screen.dropAt(point(mouse))
            }
            onClicked: {
                if (chip.screen.dragged === null && chip.slot !== "")
                    chip.screen.layout.place(chip.chipId, "")
            }
        }
    }
}
