import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Journey
import Tavrin.Kitchen

// The kitchen display: the top bar, the product totals strip or rail, the orders of this station as cards (one
// column, lanes side by side, or a grid in the "all" view), the undo bar while the last bump can be taken back,
// and "+n waiting" when more orders passed than show. A card's "Details" opens the order's journey sheet. Every
// pointer-down anywhere restarts the "all" view's minute, without taking the touch from what is under it.
FocusScope {
    id: screen

    property QtObject app: null
    property QtObject kds: null
    readonly property bool products: kds ? kds.productsOn : true
    readonly property int onScreen: kds ? kds.onScreenCount : 0

    objectName: "kdsScreen"
    focus: true

    onWidthChanged: if (kds) kds.setWidth(width)
    Component.onCompleted: if (kds) kds.setWidth(width)

    function choose(value) {
        if (!kds)
            return
        if (value === "volume")
            bellVolume()
        else if (value === "unpair")
            unpair.open()
        else
            kds.act(value)
    }
    function bellVolume() {
        Bell.volumeNow().then(function(v) {
            if (v === undefined || v === null)
                screen.say("This screen cannot change its own volume.", 4000)
            else
                volume.show(v.level, v.max)
        })
    }
    function say(text, ms) {
        notice.text = text
        notice.durationMs = ms
        notice.open()
    }
    // A card's "Details": the order's journey sheet, over this feed.
    readonly property QtObject journey: app ? app.journey : null
    function showDetails(id) {
        if (journey && journey.host)
            journey.host.showOrder(id)
    }
    function printCard(id) {
        const text = kds ? kds.printTicket(id) : ""
        if (text !== "")
            say(text, 2000)
    }

    KdsTopBar {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 64
        kds: screen.kds
        onMenuRequested: menu.open()
    }

    KitchenSummaryStrip {
        id: strip
        objectName: "kdsSummaryStrip"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.topMargin: 4
        visible: screen.kds !== null && screen.kds.stripShows && total > 0
        summary: screen.kds ? screen.kds.summary : null
    }

    Item {
        id: body
        anchors.top: strip.visible ? strip.bottom : topBar.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: foot.top
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12

        KdsEmpty {
            anchors.fill: parent
            visible: screen.onScreen === 0
        }

        // One column.
        ListView {
            id: column
            objectName: "kdsColumn"
            anchors.fill: parent
            visible: screen.onScreen > 0 && screen.kds !== null && screen.kds.oneColumn
            spacing: 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: visible ? screen.kds.cards : null
            delegate: KdsOrderCard {
                required property var row
                width: column.width
                card: row
                fit: true
                products: screen.products
                onBump: to => screen.kds.bump(card.id, to)
                onClear: screen.kds.clearTicket(card.id)
                onPrintTicket: screen.printCard(card.id)
                onDetails: screen.showDetails(card.id)
            }
        }

        Row {
            id: wide
            anchors.fill: parent
            visible: screen.onScreen > 0 && screen.kds !== null && !screen.kds.oneColumn
            spacing: 12

            KitchenSummaryRail {
                id: rail
                objectName: "kdsRail"
                visible: screen.kds !== null && screen.kds.railShows
                height: wide.height
                summary: screen.kds ? screen.kds.summary : null
            }

            Item {
                id: rest
                width: wide.width - (rail.visible ? rail.width + 12 : 0)
                height: wide.height

                // The "all" view: a grid in reading order.
                Flickable {
                    id: grid
                    objectName: "kdsGrid"
                    anchors.fill: parent
                    visible: screen.kds !== null && screen.kds.all
                    contentHeight: flow.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Flow {
                        id: flow
                        width: grid.width
                        spacing: 12
                        Repeater {
                            model: grid.visible ? screen.kds.cards : null
                            delegate: KdsOrderCard {
                                required property var row
                                width: screen.kds ? screen.kds.gridCardWidth : 300
                                card: row
                                fit: true
                                products: screen.products
                                onBump: to => screen.kds.bump(card.id, to)
                                onClear: screen.kds.clearTicket(card.id)
                                onPrintTicket: screen.printCard(card.id)
                                onDetails: screen.showDetails(card.id)
                            }
                        }
                    }
                }

                // The lanes.
                ListView {
                    id: lanes
                    objectName: "kdsLanes"
                    anchors.fill: parent
                    visible: screen.kds !== null && !screen.kds.all
                    orientation: ListView.Horizontal
                    spacing: 12
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: visible ? screen.kds.cards : null
                    delegate: KdsOrderCard {
                        required property var row
                        width: screen.kds ? screen.kds.cardWidth : 260
                        height: lanes.height
                        card: row
                        fit: false
                        products: screen.products
                        onBump: to => screen.kds.bump(card.id, to)
                        onClear: screen.kds.clearTicket(card.id)
                        onPrintTicket: screen.printCard(card.id)
                        onDetails: screen.showDetails(card.id)
                    }
                }
            }
        }
    }

    Column {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        // The last bump, while it can be taken back.
        Rectangle {
            objectName: "kdsUndoBar"
            visible: screen.kds !== null && screen.kds.undoShown
            width: parent.width
            height: visible ? 72 : 0
            color: AppPalette.stone900
            Text {
                objectName: "kdsUndoText"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: undo.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: screen.kds ? screen.kds.undoText : ""
                color: "white"
                font.pixelSize: 18
                elide: Text.ElideRight
            }
            AbstractButton {
                id: undo
                objectName: "kdsUndo"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                height: 52
                width: Math.max(150, undoLabel.implicitWidth + 32)
                focusPolicy: Qt.NoFocus
                onClicked: if (screen.kds) screen.kds.takeBack()
                background: Rectangle { radius: 12; color: undo.down ? AppPalette.amber600 : AppPalette.amber400 }
                contentItem: Text {
                    id: undoLabel
                    objectName: "kdsUndoLabel"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "↶ " + (screen.kds ? screen.kds.undoLabel : "")
                    color: AppPalette.stone950
                    font.pixelSize: 18
                    font.bold: true
                }
            }
        }
        // More passed than show.
        Rectangle {
            objectName: "kdsWaitingStrip"
            visible: screen.kds !== null && screen.kds.waitingText !== ""
            width: parent.width
            height: visible ? 40 : 0
            color: AppPalette.stone900
            Text {
                objectName: "kdsWaiting"
                anchors.centerIn: parent
                text: screen.kds ? screen.kds.waitingText : ""
                color: AppPalette.amber400
                font.pixelSize: 18
                font.bold: true
            }
        }
    }

    // Every pointer-down restarts the "all" view's minute; the touch goes on to what is under it.
    MouseArea {
        objectName: "kdsTouches"
        anchors.fill: parent
        z: 10
        onPressed: mouse => {
            if (screen.kds)
                screen.kds.poke()
            mouse.accepted = false
        }
    }

    KdsMenu {
        id: menu
        parent: screen
        kds: screen.kds
        compact: topBar.compact
        onChosen: value => screen.choose(value)
    }
    KdsBellVolume {
        id: volume
        parent: screen
    }
    // The journey sheet of an order, its questions and its short messages.
    JourneyOverlay {
        objectName: "kdsJourney"
        anchors.fill: parent
        z: 11
        journey: screen.journey
    }
    ConfirmUnpair {
        id: unpair
        parent: screen
        session: screen.app ? screen.app.session : null
    }
    Notice {
        id: notice
        objectName: "kdsNotice"
        parent: screen
    }
}
