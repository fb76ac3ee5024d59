import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The waiter's header as the floor plan draws it when the waiter's role gives none of its own: the waiter's home,
// tables and orders keys (over `waiterNav`), the title, up to four action keys (two below 560 px), an overflow menu
// of `menu`'s entries, and the staff button (a filled person once someone is serving). It answers `selected(value)`
// for an action or entry and `staffTapped()` for the staff button.
Rectangle {
    id: bar

    property string title: ""
    property bool narrow: false
    // [{value, icon, tooltip, tint}]
    property var actions: []
    // [{value, text}]
    property var menu: []
    property bool staffFilled: false
    property string staffTip: ""
    property QtObject waiterNav: null

    signal selected(string value)
    signal staffTapped()

    objectName: "waiterBar"
    implicitHeight: 64
    height: 64
    color: AppTheme.darkSurface

    component Key: Item {
        id: key
        property string glyph: ""
        property string tip: ""
        property color tint: AppTheme.darkText
        signal pressed()
        width: 52
        height: 52
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: touch.pressed ? AppTheme.darkControl : "transparent"
        }
        Text {
            anchors.centerIn: parent
            text: key.glyph
            color: AppTheme.readable(key.tint, AppTheme.darkSurface)
            font.pixelSize: 24 * AppTheme.textFactor
        }
        MouseArea {
            id: touch
            objectName: "waiterBar.key"
            anchors.fill: parent
            onClicked: key.pressed()
        }
        ToolTip.visible: touch.containsMouse && key.tip !== ""
        ToolTip.text: key.tip
    }

    Row {
        id: nav
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.waiterNav !== null
        Key { glyph: "⌂"; tip: "Home"; onPressed: bar.waiterNav.goHome() }
        Key { glyph: "⛀"; tip: "Tables"; onPressed: bar.waiterNav.go(0) }
        Key { glyph: "☰"; tip: "Orders"; onPressed: bar.waiterNav.go(1) }
    }

    Text {
        objectName: "waiterBar.title"
        anchors.left: nav.visible ? nav.right : parent.left
        anchors.leftMargin: 12
        anchors.right: keys.left
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        elide: Text.ElideRight
        color: AppTheme.darkText
        font.pixelSize: 22 * AppTheme.textFactor
        font.bold: true
    }

    Row {
        id: keys
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: bar.actions.slice(0, bar.narrow ? 2 : 4)
            delegate: Key {
                required property var modelData
                objectName: "waiterBar.action." + modelData.value
                glyph: modelData.icon
                tip: modelData.tooltip
                tint: modelData.tint !== "" ? modelData.tint : AppTheme.darkText
                onPressed: bar.selected(modelData.value)
            }
        }
        Key {
            objectName: "waiterBar.staff"
            glyph: bar.staffFilled ? "☻" : "☺"
            tip: bar.staffTip
            onPressed: bar.staffTapped()
        }
        Key {
            objectName: "waiterBar.more"
            visible: bar.menu.length > 0
            glyph: "⋮"
            tip: "More"
            onPressed: more.open()
        }
    }

    AppSheet {
        id: more
        objectName: "waiterBar.menu"
        maxWidth: 480
        onAnswered: value => { if (value !== undefined) bar.selected(value) }
        contentItem: Column {
            spacing: 8
            padding: 4
            Repeater {
                model: bar.menu
                delegate: AppButton {
                    required property var modelData
                    width: more.availableWidth - 8
                    kind: "tonal"
                    text: modelData.text
                    onClicked: more.answer(modelData.value)
                }
            }
        }
    }
}
