import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Shell
import Tavrin.Home

// The till's home: round tiles over the shop's picture (or a dusk skyline): two large discs for the main work, a
// rail of tiles for every other tab and action, and the sign-in disc; a name plate with the shop's name, address,
// phone and a detail line; the hub status badge and the count of open orders in the top-right corner. Staff
// arrange the tiles themselves (a long press starts it). `openTab(index)` asks the caller to open a tab.
Item {
    id: home

    property QtObject app: null
    property var tabs: []
    property bool tillShell: false
    property var navigator: null
    // The role's sheets the home opens (`showClockQr(parent)`, `whoIsOn(parent, name, onShift)`,
    // `whoIsOnSignedOut(parent)`): the till hands in its `Till`.
    property QtObject sheets: null
    // The loyalty desk's page the Loyalty tile opens on the navigator (given `link`): the till hands in its own.
    property string loyaltyPage: ""

    signal openTab(int index)
    signal openSettings()

    readonly property QtObject homeState: homeModel
    readonly property real shortSide: Math.min(width, height)

    objectName: "terminalHomeScreen"

    TerminalHomeState {
        id: homeModel
        tabs: home.tabs
        tillShell: home.tillShell
        areaWidth: home.width
        areaHeight: home.height
        session: home.app ? home.app.session : null
        tables: home.app ? home.app.tables : null
        menu: home.app ? home.app.menu : null
        manager: Shell.manager
        waitingBookings: home.app && home.app.reservations ? home.app.reservations.waiting : 0
        build: home.app ? home.app.build : 0
    }

    function openRail(index) {
        if (index === -1)
            home.openSettings()
        else if (index === -2) {
            if (home.navigator && home.loyaltyPage !== "") {
                const desk = home.navigator.openPage(Qt.resolvedUrl(home.loyaltyPage),
                                                     { link: home.app ? home.app.loyalty : null })
                if (desk)
                    desk.closeRequested.connect(function() { if (home.navigator) home.navigator.closePage() })
            }
        } else if (index === -3)
            home.sheets && home.sheets.showClockQr(home)
        else if (index >= 0)
            home.openTab(index)
    }

    function tapSignIn() {
        const tables = home.app ? home.app.tables : null
        const name = tables ? tables.currentStaff.trim() : ""
        if (!home.sheets)
            return
        if (name !== "")
            home.sheets.whoIsOn(home, name, tables.onShift)
        else
            home.sheets.whoIsOnSignedOut(home)
    }

    // --- background --------------------------------------------------------------------------------------------
    Rectangle {
        anchors.fill: parent
        color: AppPalette.night
    }
    Rectangle {
        objectName: "duskSky"
        anchors.fill: parent
        visible: hero.status !== Image.Ready
        gradient: Gradient {
            GradientStop { position: 0.0; color: AppPalette.skyTop }
            GradientStop { position: 0.4; color: AppPalette.skyMiddle }
            GradientStop { position: 0.68; color: AppPalette.skyGlow }
            GradientStop { position: 1.0; color: AppPalette.skyGround }
        }
        Skyline {
            anchors.fill: parent
        }
    }
    Image {
        id: hero
        objectName: "heroPicture"
        anchors.fill: parent
        source: homeModel.heroImage
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
    }
    // The scrim, corner to corner, so the tiles stay readable on any picture.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: home.width; y2: home.height
                GradientStop { position: 0.0; color: AppPalette.black40 }
                GradientStop { position: 0.5; color: AppPalette.black13 }
                GradientStop { position: 1.0; color: AppPalette.black70 }
            }
            startX: 0; startY: 0
            PathLine { x: home.width; y: 0 }
            PathLine { x: home.width; y: home.height }
            PathLine { x: 0; y: home.height }
            PathLine { x: 0; y: 0 }
        }
    }

    // --- the name plate ------------------------------------------------------------------------------------------
    Item {
        id: plate
        objectName: "namePlate"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: plateText.height + 0.025 * home.shortSide + 0.035 * home.shortSide

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillColor: AppPalette.black88
                startX: 0; startY: 0
                PathLine { x: 0.62 * plate.width; y: 0 }
                PathLine { x: 0.62 * plate.width - 0.55 * plate.height; y: plate.height }
                PathLine { x: 0; y: plate.height }
                PathLine { x: 0; y: 0 }
            }
        }
        // The plate's lines are made once the home has its size (their sizes follow it, in whole pixels cut down),
        // and the address and phone lines only while there is one to show: a text makes its font even while it is
        // hidden or empty.
        Loader {
            id: plateText
            x: 0.05 * home.shortSide
            y: 0.025 * home.shortSide
            width: Math.max(0, 0.62 * plate.width - 0.55 * plate.height - x - 8)
            active: home.shortSide > 0
            sourceComponent: Column {
                Text {
                    objectName: "plateBrand"
                    width: parent.width
                    text: homeModel.brandName
                    color: "white"
                    font.pixelSize: Math.max(1, Math.floor(0.046 * home.shortSide))
                    font.weight: Font.Black
                    font.letterSpacing: 1.5
                    font.family: "DejaVu Sans Mono"
                    lineHeight: 1.1
                    elide: Text.ElideRight
                }
                Loader {
                    width: parent.width
                    visible: active
                    active: homeModel.address !== ""
                    sourceComponent: Text {
                        text: homeModel.address
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: Math.max(1, Math.floor(0.023 * home.shortSide))
                        elide: Text.ElideRight
                    }
                }
                Loader {
                    width: parent.width
                    visible: active
                    active: homeModel.phone !== ""
                    sourceComponent: Text {
                        text: homeModel.phone
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: Math.max(1, Math.floor(0.023 * home.shortSide))
                    }
                }
                Item { width: 1; height: 0.012 * home.shortSide }
                Text {
                    objectName: "plateDetail"
                    width: parent.width
                    text: homeModel.detail
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: Math.max(12, Math.floor(0.015 * home.shortSide))
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    // --- the top-right corner ------------------------------------------------------------------------------------
    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 0.03 * home.shortSide
        spacing: 10
        LanConnectionStatusWidget {
            anchors.verticalCenter: parent.verticalCenter
            showLabel: true
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: openCount.implicitWidth + 16
            height: 28
            radius: 14
            color: AppPalette.black60
            Text {
                id: openCount
                objectName: "homeOpenCount"
                anchors.centerIn: parent
                text: homeModel.openCount
                color: "white"
                font.pixelSize: 15
                font.weight: Font.ExtraBold
            }
        }
    }

    // --- arrange mode: a tap beside the tiles ends it --------------------------------------------------------------
    MouseArea {
        objectName: "arrangeCatcher"
        anchors.fill: parent
        visible: homeModel.arranging
        onClicked: homeModel.done()
    }

    // --- the tiles ------------------------------------------------------------------------------------------------
    Repeater {
        model: homeModel.tileIds
        delegate: HomeTile {
            required property string modelData
            tileId: modelData
            layout: homeModel
            onOpened: {
                if (kind === "sign")
                    home.tapSignIn()
                else if (kind === "disc")
                    home.openTab(home.tabs.indexOf(tileId))
                else
                    home.openRail(spec.index)
            }
        }
    }

    // --- the resize handle ----------------------------------------------------------------------------------------
    Rectangle {
        id: handle
        objectName: "home-size"
        visible: wanted
        x: homeModel.handle.x || 0
        y: homeModel.handle.y || 0
        z: 20
        width: 48
        height: 48
        radius: 24
        color: AppColors.primary
        border.color: "white"
        border.width: 2
        // Its icon is made when the handle first shows (arranging), and kept.
        property bool shown: false
        readonly property bool wanted: homeModel.handle.visible === true
        onWantedChanged: if (wanted) shown = true
        Loader {
            anchors.centerIn: parent
            active: handle.shown || handle.wanted
            sourceComponent: TillIcon {
                name: "resize"
                size: 22
                colour: AppTheme.labelOn(AppColors.primary)
            }
        }
        MouseArea {
            objectName: "homeSizeTouch"
            anchors.fill: parent
            preventStealing: true
            property point last
            onPressed: mouse => {
                last = mapToItem(null, mouse.x, mouse.y)
                homeModel.resizeStart()
            }
            onPositionChanged: mouse => {
                const p = mapToItem(null, mouse.x, mouse.y)
                homeModel.resizeBy(p.x - last.x, p.y - last.y)
                last = p
            }
            onReleased: homeModel.resizeEnd()
            onCanceled: homeModel.resizeEnd()
        }
    }

    // --- the arrange bar, loaded when arranging first starts -------------------------------------------------------
    Loader {
        id: arrangeBar
        z: 21
        active: false
        readonly property bool wanted: homeModel.arranging
        onWantedChanged: {
            if (!wanted || active)
                return
            setSource("qrc:/Tavrin/Home/HomeArrangeBar.qml",
                      { "showHint": home.width >= 700, "canResize": homeModel.picked !== "" })
            active = true
        }
        visible: homeModel.arranging && !homeModel.dragging && !homeModel.sizing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        y: homeModel.barAtTop ? 8 : parent.height - height - 8
    }
    Binding {
        target: arrangeBar.item
        property: "showHint"
        value: home.width >= 700
        when: arrangeBar.item !== null
    }
    Binding {
        target: arrangeBar.item
        property: "canResize"
        value: homeModel.picked !== ""
        when: arrangeBar.item !== null
    }
    Connections {
        target: arrangeBar.item
        function onSmaller() { homeModel.smaller() }
        function onBigger() { homeModel.bigger() }
        function onPutBack() { putBackQuestion.open() }
        function onDone() { homeModel.done() }
    }

    LazyPopup {
        id: putBackQuestion
        host: home
        source: "qrc:/Tavrin/Core/AppDialog.qml"
        properties: ({
            "objectName": "putBackQuestion",
            "title": "Put everything back?",
            "text": "Every button on this screen goes back to its own place and size.",
            "cancelText": "Back",
            "confirmText": "Put back"
        })
        onMade: popup => popup.answered.connect(value => {
            if (value === true)
                homeModel.putBack()
        })
    }
}
