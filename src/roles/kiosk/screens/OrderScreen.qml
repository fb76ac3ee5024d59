import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The kiosk customer's menu, pushed by the dining choice above the attract screen. Top to bottom: the top bar (the
// brand's logo; the allergen filter and the search button at its end), a thin rule, the category rail beside the
// main area, and the basket bar. The main area shows the home view (tiles, links and the search) while no category
// is chosen, a category's items (the vegan page's too) as cards safe-first, or a parent's children as rows. A
// category no longer shown (the menu changed) gives the home view.
//
// 90 seconds without activity (the activity pulse, or any touch on this screen) ask "Would you like to continue?";
// no answer within 20 seconds, or "no", starts again: the basket is emptied and the stack goes back to the attract
// screen. The question is not asked while a pay screen is open; the 90 seconds simply start again.
//
// What it needs of the kiosk's state (`kiosk`): `items` and `categories` (the offered menu as maps, in kiosk order),
// `avoidAllergens`, `dineMode` ("eatIn" or "takeaway"), `currency`, `cartCount`, `cartTotal`, `whoLabel`,
// `loyaltyCardName`, `payScreensOpen`; and `clearCart()`, `add(item, quantity, options)`, `toggleAllergen(name)`.
// `loyaltyCardOn` is the branch's loyalty card switch. `sheets`, when given, opens the item sheet
// (`showItemSheet(item, currency)`) and the scan sheet (`showCardSheet()`); `itemSheetAsked(item, currency)` tells
// the same. `checkoutPage` is pushed by "View my order" with the state and the sheets (the kiosk's checkout unless
// another page is given). The timers' lengths are properties tests shorten.
FocusScope {
    id: order

    property QtObject kiosk: null
    property var sheets: null
    property bool loyaltyCardOn: false
    property var checkoutPage: "qrc:/Tavrin/KioskCheckout/CheckoutScreen.qml"
    property int idleMs: 90000
    property int answerMs: 20000

    // The category shown in the main area, "" for the home view.
    property string selected: ""
    // The search button's request, waiting for the home view to take it.
    property bool openSearch: false
    property bool asking: false

    signal itemSheetAsked(var item, string currency)

    readonly property var token: ({ alive: true })
    readonly property string currency: kiosk && kiosk.currency ? kiosk.currency : "GBP"
    readonly property var page: (browse.revision < 0 ? null : browse.page(selected))
    readonly property alias idle: idleTimer
    readonly property alias answer: answerTimer
    readonly property alias browse: menu
    readonly property alias stillThereQuestion: stillThere
    readonly property alias basketBar: basketBar

    objectName: "orderScreen"
    focus: true

    function home() {
        selected = ""
    }
    function pick(id) {
        selected = id
    }
    function search() {
        selected = ""
        openSearch = true
    }
    function openItem(item) {
        itemSheetAsked(item, currency)
        if (sheets && typeof sheets.showItemSheet === "function")
            sheets.showItemSheet(item, currency)
    }
    function checkout() {
        const view = order.StackView.view
        if (view && checkoutPage)
            view.push(checkoutPage, { kiosk: order.kiosk, sheets: order.sheets })
    }

    function resetIdle() {
        if (asking)
            return
        idleTimer.restart()
    }
    function askIfStillThere() {
        if (!token.alive || asking)
            return
        if (kiosk && kiosk.payScreensOpen > 0) {
            idleTimer.restart()
            return
        }
        asking = true
        answerTimer.start()
        stillThere.open()
    }
    function answered(yes) {
        answerTimer.stop()
        stillThere.close()
        if (!asking)
            return
        asking = false
        if (!token.alive)
            return
        if (yes === true)
            resetIdle()
        else
            startAgain()
    }
    function startAgain() {
        if (kiosk && typeof kiosk.clearCart === "function")
            kiosk.clearCart()
        const view = order.StackView.view
        if (view)
            view.pop(null)
    }

    Component.onCompleted: resetIdle()
    Component.onDestruction: {
        token.alive = false
        idleTimer.stop()
        answerTimer.stop()
    }

    ScreenFocus {}

    KioskBrowse {
        id: menu
        items: order.kiosk && order.kiosk.items ? order.kiosk.items : []
        categories: order.kiosk && order.kiosk.categories ? order.kiosk.categories : []
        avoid: order.kiosk && order.kiosk.avoidAllergens ? order.kiosk.avoidAllergens : []
        eatIn: order.kiosk ? order.kiosk.dineMode === "eatIn" : false
    }

    KioskDeadline {
        id: idleTimer
        objectName: "orderIdle"
        intervalMs: order.idleMs
        onExpired: order.askIfStillThere()
    }
    KioskDeadline {
        id: answerTimer
        objectName: "orderAnswer"
        intervalMs: order.answerMs
        onExpired: order.answered(false)
    }

    Connections {
        target: KioskActivity
        function onPulseChanged() { order.resetIdle() }
    }

    KioskAsk {
        id: stillThere
        objectName: "stillThereAsk"
        title: Strings.language && Strings.t("continue_q")
        message: Strings.language && Strings.t("order_still_here")
        yesLabel: Strings.language && Strings.t("yes")
        noLabel: Strings.language && Strings.t("no")
        onYes: order.answered(true)
        onNo: order.answered(false)
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.white
    }

    Rectangle {
        id: topBar
        objectName: "orderTopBar"
        width: parent.width
        height: 80
        color: AppPalette.white

        BrandLogo {
            objectName: "orderLogo"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            height: 46
            width: Math.min(implicitWidth, 300)
            backdrop: AppPalette.white
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            AllergenButton {
                objectName: "orderAllergenButton"
                anchors.verticalCenter: parent.verticalCenter
                avoid: order.kiosk && order.kiosk.avoidAllergens ? order.kiosk.avoidAllergens : []
                kiosk: order.kiosk
                backdrop: AppPalette.white
            }
            Button {
                id: searchButton
                objectName: "orderSearch"
                anchors.verticalCenter: parent.verticalCenter
                height: 52
                leftPadding: 16
                rightPadding: 18
                focusPolicy: Qt.NoFocus
                onClicked: order.search()
                contentItem: Row {
                    spacing: 8
                    KioskSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 24
                        colour: AppPalette.nearBlack
                    }
                    Text {
                        objectName: "orderSearchLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: Strings.language && Strings.t("search")
                        font.pixelSize: 18
                        font.bold: true
                        color: AppPalette.nearBlack
                    }
                }
                background: Rectangle {
                    radius: 26
                    color: searchButton.down ? AppPalette.kioskBeige : AppPalette.kioskCream
                    border.color: AppPalette.kioskBeige
                }
            }
        }
    }

    Rectangle {
        id: rule
        anchors.top: topBar.bottom
        width: parent.width
        height: 1
        color: AppPalette.kioskBeige
    }

    KioskRail {
        id: rail
        anchors.top: rule.bottom
        anchors.bottom: basketBar.top
        width: 196
        browse: menu
        selected: order.selected
        kiosk: order.kiosk
        sheets: order.sheets
        loyaltyCardOn: order.loyaltyCardOn
        onHome: order.home()
        onPick: id => order.pick(id)
    }

    Loader {
        id: main
        objectName: "orderMain"
        anchors.top: rule.bottom
        anchors.bottom: basketBar.top
        anchors.left: rail.right
        anchors.right: parent.right
        sourceComponent: order.page.kind === "category" ? categoryPage
                       : order.page.kind === "subcategory" ? subcategoryPage : homePage
    }

    KioskBasketBar {
        id: basketBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: implicitHeight
        kiosk: order.kiosk
        sheets: order.sheets
        loyaltyCardOn: order.loyaltyCardOn
        onCheckout: order.checkout()
        onStartAgain: order.startAgain()
    }

    // Any touch on this screen starts the 90 seconds again; the touch goes on to what it was meant for.
    MouseArea {
        anchors.fill: parent
        z: 100
        onPressed: mouse => {
            order.resetIdle()
            mouse.accepted = false
        }
    }

    Component {
        id: homePage
        KioskHomeView {
            browse: menu
            kiosk: order.kiosk
            currency: order.currency
            searchRequest: order.openSearch
            onTaken: order.openSearch = false
            onPick: id => order.pick(id)
            onOpenSheet: item => order.openItem(item)
        }
    }

    Component {
        id: categoryPage
        GridView {
            id: grid
            objectName: "categoryGrid"
            readonly property real inner: width - 48
            readonly property int columns: Math.max(1, Math.ceil((inner + 14) / (185 + 14)))
            readonly property real cardWidth: (inner - 14 * (columns - 1)) / columns
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            leftMargin: 24
            rightMargin: 10
            bottomMargin: 24
            cellWidth: cardWidth + 14
            cellHeight: cardWidth / 0.78 + 14
            model: order.page.items || []
            header: Column {
                width: grid.inner
                // A title or description laid out again (another language) brings the grid back to its top.
                onHeightChanged: Qt.callLater(grid.positionViewAtBeginning)
                topPadding: 20
                bottomPadding: 16
                spacing: 8
                KioskHeading {
                    objectName: "categoryTitle"
                    text: Strings.language && menu.localised(order.page.category, Strings.language)
                    size: 34
                    maxWidth: parent.width
                }
                Text {
                    objectName: "categoryDescription"
                    readonly property string description: order.page.category && order.page.category.description
                                                          ? String(order.page.category.description) : ""
                    visible: description.trim() !== ""
                    width: parent.width
                    text: Strings.language && menu.localised(order.page.category, Strings.language, "description")
                    font.pixelSize: 16
                    color: AppPalette.gray600
                    wrapMode: Text.WordWrap
                }
            }
            delegate: KioskItemCard {
                required property var modelData
                width: grid.cardWidth
                height: grid.cardWidth / 0.78
                item: modelData
                currency: order.currency
                kiosk: order.kiosk
                browse: menu
                onOpenSheet: item => order.openItem(item)
            }
        }
    }

    Component {
        id: subcategoryPage
        ListView {
            id: rows
            objectName: "subcategoryList"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            spacing: 14
            bottomMargin: 24
            model: order.page.rows || []
            header: Item {
                width: rows.width
                height: subTitle.height + 36
                KioskHeading {
                    id: subTitle
                    objectName: "subcategoryTitle"
                    x: 24
                    y: 20
                    text: Strings.language && menu.localised(order.page.category, Strings.language)
                    size: 34
                    maxWidth: rows.width - 48
                }
            }
            delegate: Button {
                id: childRow
                required property var modelData
                objectName: "subcategoryRow." + modelData.category._id
                x: 24
                width: rows.width - 48
                height: 174
                focusPolicy: Qt.NoFocus
                padding: 12
                onClicked: order.pick(String(modelData.category._id))
                contentItem: Item {
                    Column {
                        anchors.left: parent.left
                        anchors.right: childPicture.left
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            width: parent.width
                            text: Strings.language && menu.localised(childRow.modelData.category, Strings.language)
                            font.pixelSize: 24
                            font.weight: Font.Black
                            color: AppPalette.nearBlack
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "subcategoryCount"
                            width: parent.width
                            text: Strings.language && Strings.fill("n_to_choose", { n: childRow.modelData.count })
                            font.pixelSize: 16
                            color: AppPalette.gray600
                        }
                    }
                    KioskPicture {
                        id: childPicture
                        visible: childRow.modelData.picture !== ""
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: visible ? 220 : 0
                        height: 150
                        radius: 12
                        source: childRow.modelData.picture
                        requestWidth: 420
                        signOnFail: false
                    }
                }
                background: Rectangle {
                    radius: 18
                    color: childRow.down ? AppPalette.kioskCream : AppPalette.white
                    border.color: AppPalette.kioskBeige
                }
            }
        }
    }
}
