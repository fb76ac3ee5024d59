import QtQuick
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Home

// One round tile of the home screen, at the place and size its state gives: a large disc (Sales, Tables or
// Orders), a rail tile (a tab or an action, with its badge) or the sign-in disc. A long press (400 ms) lifts it
// into the arrange mode and lets it be dragged in the same touch; while arranging, a tap selects it and a drag moves
// it; otherwise a tap opens it (`opened`).
Item {
    id: tile

    required property string tileId
    required property QtObject layout
    // The tile's place and face, read again at every new layout.
    readonly property var spec: layout && layout.revision >= 0 ? layout.tile(tileId) : ({})
    readonly property string kind: spec.kind || "rail"
    readonly property real unit: spec.unit || 0
    readonly property bool picked: spec.picked || false
    readonly property string label: tileId === "Sign in" ? (layout ? layout.signLabel : "") : tileId

    signal opened()

    objectName: "home-" + tileId
    x: spec.x || 0
    y: spec.y || 0
    width: spec.width || 0
    height: spec.height || 0
    z: picked ? 10 : 1

    readonly property color discColour: AppPalette.gray900

    // --- faces ---------------------------------------------------------------------------------------------------
    Rectangle {
        id: circle
        width: tile.kind === "rail" ? tile.unit : tile.width
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        radius: width / 2
        color: tile.discColour
        border.color: Qt.rgba(1, 1, 1, 0.22)
        border.width: 1
    }

    // Only the tile's own face is made (a tile changes its kind only with a new layout).
    // A large disc: the icon and the label side by side.
    Loader {
        active: tile.kind === "disc"
        anchors.centerIn: circle
        sourceComponent: Component {
            Row {
                spacing: 0.05 * tile.unit
                TillIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: tile.tileId
                    filled: true
                    size: 0.19 * tile.unit
                    colour: AppTheme.readable(AppColors.primary, tile.discColour)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.label
                    color: "white"
                    font.pixelSize: Math.max(1, 0.145 * tile.unit)
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    // A rail tile: the icon in the circle, the label below it, and its count.
    Loader {
        active: tile.kind === "rail"
        anchors.centerIn: circle
        sourceComponent: Component {
            TillIcon {
                name: tile.tileId
                filled: true
                size: 0.38 * tile.unit
                colour: AppTheme.readable(AppColors.primary, tile.discColour)
            }
        }
    }
    Loader {
        active: tile.kind === "rail"
        y: circle.height + 0.07 * tile.unit
        width: tile.width
        height: 0.26 * tile.unit
        sourceComponent: Component {
            Rectangle {
                radius: height / 2
                // A dark plate under the label keeps it readable on any picture.
                color: AppPalette.black70
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignTop
                    text: tile.label
                    color: "white"
                    font.pixelSize: Math.max(1, 0.19 * tile.unit)
                    font.weight: Font.ExtraBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 6
                    elide: Text.ElideRight
                }
            }
        }
    }
    Loader {
        active: tile.kind === "rail" && (tile.spec.badge || 0) > 0
        height: 0.36 * tile.unit
        width: Math.max(height, (item ? item.countWidth : 0) + 0.18 * tile.unit)
        x: circle.x + circle.width - width + 0.06 * tile.unit
        y: -0.06 * tile.unit
        sourceComponent: Component {
            Rectangle {
                readonly property real countWidth: badgeCount.implicitWidth
                objectName: "tileBadge"
                radius: 0.18 * tile.unit
                color: AppColors.primary
                border.color: AppPalette.iconRing
                border.width: 0.03 * tile.unit
                Text {
                    id: badgeCount
                    anchors.centerIn: parent
                    text: tile.spec.badge || 0
                    color: AppTheme.labelOn(parent.color)
                    font.pixelSize: Math.max(1, 0.2 * tile.unit)
                    font.weight: Font.Black
                }
            }
        }
    }

    // The sign-in disc: who is signed in, or the way to sign in.
    Loader {
        active: tile.kind === "sign"
        anchors.centerIn: circle
        width: circle.width
        sourceComponent: Component {
            Column {
                spacing: 0.05 * tile.unit
                TillIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: tile.layout && tile.layout.signedIn ? "signedIn" : "signIn"
                    size: 0.26 * tile.unit
                    colour: "white"
                }
                Text {
                    objectName: "signInLabel"
                    width: parent.width
                    leftPadding: 0.1 * tile.unit
                    rightPadding: 0.1 * tile.unit
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.label
                    color: "white"
                    font.pixelSize: Math.max(1, 0.17 * tile.unit)
                    font.weight: Font.ExtraBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 6
                }
            }
        }
    }

    // While arranging: the outline, thicker in the brand's colour on the selected tile.
    Loader {
        active: tile.layout !== null && tile.layout.arranging
        anchors.fill: parent
        sourceComponent: Component {
            Rectangle {
                radius: 14
                color: "transparent"
                border.width: tile.picked ? 3 : 1
                border.color: tile.picked ? AppColors.primary : Qt.rgba(1, 1, 1, 0.54)
            }
        }
    }

    // --- gestures ------------------------------------------------------------------------------------------------
    MouseArea {
        id: touch
        objectName: "homeTouch-" + tile.tileId
        // At least 48 px to touch, however small the tile is drawn.
        width: Math.max(48, tile.width)
        height: Math.max(48, tile.height)
        anchors.centerIn: parent
        pressAndHoldInterval: 400
        preventStealing: true
        property point start
        property bool moving: false
        property bool held: false

        function scenePos(mouse) { return mapToItem(null, mouse.x, mouse.y) }

        onPressed: mouse => {
            start = scenePos(mouse)
            moving = false
            held = false
        }
        onPressAndHold: mouse => {
            held = true
            moving = true
            tile.layout.pick(tile.tileId)
        }
        onPositionChanged: mouse => {
            const p = scenePos(mouse)
            if (!moving && tile.layout.arranging && (Math.abs(p.x - start.x) > 8 || Math.abs(p.y - start.y) > 8)) {
                moving = true
                tile.layout.pick(tile.tileId)
            }
            if (moving)
                tile.layout.dragTravel(p.x - start.x, p.y - start.y)
        }
        onReleased: mouse => {
            if (moving)
                tile.layout.drop()
            moving = false
        }
        onCanceled: {
            if (moving)
                tile.layout.drop()
            moving = false
        }
        onClicked: mouse => {
            if (held)
                return
            if (tile.layout.arranging)
                tile.layout.tap(tile.tileId)
            else
                tile.opened()
        }
    }
}
