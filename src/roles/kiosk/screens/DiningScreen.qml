import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The first page of every order: eat in or take away. A door records the choice in the kiosk's state, empties the
// basket and opens the order page above this one; 45 seconds without a touch pop the stack back to the attract
// screen, which then resets the kiosk for the next customer.
//
// What it needs of the kiosk's state (`kiosk`): `setDineMode(mode)` with "eatIn" or "takeaway", and `clearCart()`.
// `dineChosen(mode)` tells the same choice to whoever listens; `orderPage` is the page pushed after it (the order
// screen, given the same `kiosk`), `idleMs` the idle time (tests shorten it).
FocusScope {
    id: dining

    property QtObject kiosk: null
    property int idleMs: 45000
    property Component orderPage: orderScreen

    signal dineChosen(string mode)

    readonly property bool shown: visible && Window.window !== null
    readonly property alias idle: idleTimer

    objectName: "diningScreen"
    focus: true

    function go(mode) {
        idleTimer.stop()
        if (kiosk && typeof kiosk.setDineMode === "function")
            kiosk.setDineMode(mode)
        if (kiosk && typeof kiosk.clearCart === "function")
            kiosk.clearCart()
        dineChosen(mode)
        const view = dining.StackView.view
        if (view && orderPage)
            view.push(orderPage, { kiosk: dining.kiosk })
    }

    function backToStart() {
        const view = dining.StackView.view
        if (view)
            view.pop(null)
    }

    ScreenFocus {}

    KioskDeadline {
        id: idleTimer
        objectName: "diningIdle"
        intervalMs: dining.idleMs
        onExpired: if (dining.shown) dining.backToStart()
    }
    Component.onCompleted: idleTimer.start()
    Component.onDestruction: idleTimer.stop()

    // Every pointer-down on the page starts the 45 seconds again; the touch goes on to what it was meant for.
    PointHandler {
        onActiveChanged: if (active) idleTimer.restart()
    }

    Component {
        id: orderScreen
        OrderScreen {}
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.kioskNight
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 48
        spacing: 22

        Text {
            objectName: "diningBrand"
            width: parent.width
            text: KioskScreens.displayName.toUpperCase()
            font.pixelSize: 16
            font.bold: true
            font.letterSpacing: 4
            color: AppTheme.readable(AppColors.accent, AppPalette.kioskNight)
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        KioskHeading {
            objectName: "diningHeading"
            text: Strings.language && Strings.t("where_eat")
            size: 52
            colour: AppPalette.white
            maxWidth: content.width
        }

        Text {
            width: parent.width
            text: Strings.language && Strings.t("change_it_later")
            font.pixelSize: 20
            color: AppPalette.white
            opacity: 0.72
            wrapMode: Text.WordWrap
        }

        Item {
            width: 1
            height: 24
        }

        Row {
            spacing: 24
            width: parent.width

            Door {
                objectName: "doorEatIn"
                symbol: "restaurant"
                title: Strings.language && Strings.t("eat_in")
                subtitle: Strings.language && Strings.t("on_a_tray")
                onClicked: dining.go("eatIn")
            }
            Door {
                objectName: "doorTakeaway"
                symbol: "bag"
                highlighted: true
                title: Strings.language && Strings.t("takeaway")
                subtitle: Strings.language && Strings.t("in_a_bag")
                onClicked: dining.go("takeaway")
            }
        }
    }

    // One of the two large choices.
    component Door: Button {
        id: door

        property string symbol: ""
        property string title: ""
        property string subtitle: ""

        readonly property color fill: highlighted ? AppColors.primary : AppPalette.white
        readonly property color ink: highlighted ? AppTheme.labelOn(fill) : AppPalette.nearBlack

        width: (content.width - 24) / 2
        height: 300
        focusPolicy: Qt.NoFocus

        contentItem: Item {
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 14
                KioskSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: door.symbol
                    size: 96
                    colour: door.highlighted ? door.ink : AppPalette.kioskDarkGold
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: door.title.toUpperCase()
                    font.pixelSize: 40
                    font.weight: Font.Black
                    color: door.ink
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 22
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: door.subtitle
                    font.pixelSize: 18
                    color: door.highlighted ? door.ink : AppPalette.gray700
                    wrapMode: Text.WordWrap
                }
            }
        }
        background: Rectangle {
            radius: 32
            color: door.down ? Qt.darker(door.fill, 1.08) : door.fill
        }
    }
}
