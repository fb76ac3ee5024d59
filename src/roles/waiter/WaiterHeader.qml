import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Waiter

// The bar at the top of the waiter's screens, 64 high: the home, tables and orders keys (the shown one filled, in
// white, the others outlined in 70% white), a thin rule, the optional `leading` control, the title, the hub badge
// (its label from 480 px), the screen's own keys (`actions`: four from 560 px, else two), the staff key when the
// screen gives one (`staffTip`), and "More" over `menu`'s entries. A navigation key closes whatever was opened over
// the app's first screen, then shows its screen. The navigation (`waiterNav`) is taken from the screen tree when
// not handed in; without it (on a till) the three keys are there but disabled.
// It answers `selected(value)` for an action or an entry and `staffTapped()` for the staff key.
Rectangle {
    id: bar

    property string title: ""
    property Component leading: null
    // [{value, icon (a till icon's name or a sign), tooltip, tint}]
    property var actions: []
    // [{value, text}]
    property var menu: []
    property bool staffFilled: false
    property string staffTip: ""
    property QtObject waiterNav: null
    // What the sales screen hands its header; unused here.
    property QtObject register: null
    // Set by the floor plan from its width; the bar reads its own width.
    property bool narrow: false

    readonly property QtObject nav: waiterNav !== null ? waiterNav : foundNav
    property QtObject foundNav: null
    readonly property int keysShown: WaiterRules.headerKeysShown(width, actions.length)
    readonly property bool badgeLabel: WaiterRules.headerBadgeLabel(width)

    signal selected(string value)
    signal staffTapped()

    // The nearest of the screen tree's objects named `name` above `item`.
    function findUp(item, name) {
        for (let i = item; i; i = i.parent)
            if (i[name] !== undefined && i[name] !== null)
                return i[name]
        return null
    }
    // Back to the app's first screen, then screen `index`.
    function goTo(index) {
        const stack = findUp(bar.parent, "waiterStack")
        if (stack && stack.depth > 1)
            stack.pop(null)
        if (bar.nav)
            bar.nav.go(index)
    }

    objectName: "waiterHeader"
    implicitHeight: 64
    height: 64
    color: AppTheme.darkSurface

    Component.onCompleted: if (waiterNav === null) foundNav = findUp(bar.parent, "waiterNav")

    Row {
        id: navKeys
        objectName: "waiterHeader.nav"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: [{ index: 3, icon: "Home", tip: "Home" },
                    { index: 0, icon: "Tables", tip: "Tables" },
                    { index: 1, icon: "Orders", tip: "Orders" }]
            delegate: WaiterKey {
                required property var modelData
                readonly property bool current: bar.nav !== null && bar.nav.index === modelData.index
                objectName: "waiterHeader.key." + modelData.tip
                icon: modelData.icon
                filled: current
                tooltip: modelData.tip
                tint: current ? AppPalette.white : Qt.rgba(1, 1, 1, 0.7)
                action: bar.nav !== null ? function() { bar.goTo(modelData.index) } : null
            }
        }
    }
    Rectangle {
        id: rule
        anchors.left: navKeys.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 1.5
        height: 28
        color: Qt.rgba(1, 1, 1, 0.24)
    }
    Item {
        id: lead
        anchors.left: rule.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: bar.leading !== null ? 58 : 0
        height: 56
        Loader {
            anchors.centerIn: parent
            active: bar.leading !== null
            sourceComponent: bar.leading
        }
    }
    Text {
        objectName: "waiterHeader.title"
        anchors.left: lead.right
        anchors.right: right.left
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: AppPalette.white
        font.pixelSize: WaiterType.title
        font.weight: Font.Black
        font.letterSpacing: -0.2
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Row {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter

        Item {
            width: badge.width + 8
            height: 56
            LanConnectionStatusWidget {
                id: badge
                objectName: "waiterHeader.badge"
                anchors.centerIn: parent
                showLabel: bar.badgeLabel
                backdrop: AppTheme.darkSurface
            }
        }
        Repeater {
            model: bar.actions.slice(0, bar.keysShown)
            delegate: WaiterKey {
                required property var modelData
                objectName: "waiterHeader.action." + modelData.value
                glyph: modelData.icon || ""
                tooltip: modelData.tooltip || ""
                tint: modelData.tint ? modelData.tint : AppPalette.white
                action: function() { bar.selected(modelData.value) }
            }
        }
        WaiterKey {
            objectName: "waiterHeader.staff"
            visible: bar.staffTip !== ""
            width: visible ? 56 : 0
            glyph: bar.staffFilled ? "☻" : "☺"
            tooltip: bar.staffTip
            action: function() { bar.staffTapped() }
        }
        WaiterKey {
            objectName: "waiterHeader.more"
            visible: bar.menu !== undefined && bar.menu !== null && bar.menu.length > 0
            width: visible ? 56 : 0
            glyph: "⋮"
            tooltip: "More"
            action: function() { more.open() }
        }
    }

    AppSheet {
        id: more
        objectName: "waiterHeader.menu"
        maxWidth: 480
        onAnswered: value => { if (value !== undefined) bar.selected(value) }
        contentItem: Column {
            spacing: 8
            padding: 4
            Repeater {
                model: bar.menu
                delegate: AppButton {
                    required property var modelData
                    objectName: "waiterHeader.menu." + modelData.value
                    width: more.availableWidth - 8
                    kind: "tonal"
                    text: (modelData.icon ? modelData.icon + "  " : "") + modelData.text
                    onClicked: more.answer(modelData.value)
                }
            }
        }
    }
}
