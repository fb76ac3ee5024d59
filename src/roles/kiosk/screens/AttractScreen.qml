import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The kiosk's resting page and the start of every order, at the bottom of the kiosk's page stack. Each time it
// starts, and each time the pages above it close, it resets the kiosk for the next customer. It shows the brand's
// hero pictures as a slideshow (6 s, cross-fading over 700 ms) under the logo and headlines; a tap on the picture
// or the start button opens the dining choice. Below: the allergen notice, the start row (start, the voucher or
// loyalty square, the lowered screen), the text buttons (voucher code or the app, the allergen filter, the
// language) and the shop's name. A loyalty card scanned here greets the member and starts the order; a 3-second
// hold on the logo (or on the hidden top-left corner) opens the device setup, after the venue code when the
// session holds one. A language other than English goes back to English 45 s after it was chosen while nobody
// has started.
//
// What it needs of the kiosk's state (`kiosk`): `items` (maps with "image" and "isFeatured"), `queuedCount`,
// `branchName`, `firstName`, `avoidAllergens`, `loyaltyCardName`, `rewardReady`, `voucherAmount`; and
// `startFresh()`, `refreshMenuIfChanged()`, `flushQueue()`, `flushLoyaltyStamps()`, `setLowered(on)`,
// `setLocale(code)`, `resetLocale()`, `toggleAllergen(name)` and `applyLoyaltyCard(text)` (true, false or a promise
// of either). `loyaltyCardOn` is the branch's loyalty card switch. `sheets`, when given, opens the scan and voucher
// sheets and their notices (`showCardSheet()`, `showVoucherSheet()` answering, or promising, whether a voucher
// was accepted; `showVoucherAccepted(amount)`, `showLoyaltyAccepted()`, `showLoyaltyRewardDialog()`).
// `diningPage` is pushed to start an order; the timers' lengths are properties tests shorten.
FocusScope {
    id: attract

    property QtObject kiosk: null
    property bool loyaltyCardOn: false
    property var sheets: null
    property Component diningPage: defaultDining
    property url setupPage: "qrc:/Tavrin/Screens/SetupScreen.qml"
    property int slideshowMs: 6000
    property int languageMs: 45000
    property int holdMs: KioskScreens.setupHoldMs

    // The picture shown, taken modulo the pictures; kept across orders.
    property int pictureIndex: 0
    property string scanBuffer: ""
    // What the page above was opened for: "order", "setup" or "".
    property string away: ""
    property bool unlockOpen: false
    property bool unlocked: false
    // Which hero layer is in front.
    property bool aFront: true

    signal orderStarted()
    // Each step of the hidden setup, as it is logged: "askCode", "setup", "setupAfterCode".
    signal setupOpened(string how)

    // A plain value the screen's closures hold: it tells them after an await whether the screen is still there.
    readonly property var token: ({ alive: true })
    readonly property bool shown: visible && Window.window !== null
    readonly property var pictures: {
        KioskScreens.displayName  // the brand's pictures follow the brand
        return KioskScreens.heroImages(kiosk && kiosk.items ? kiosk.items : [])
    }
    readonly property int shownIndex: KioskScreens.shownPicture(pictureIndex, pictures.length)
    readonly property string language: Strings.language
    readonly property bool onTop: !StackView.view || StackView.view.currentItem === attract
    // The screen reads loyalty cards itself while it is on top with the loyalty card on: the kiosk's frame, which
    // sees the same keys, leaves those scans to it, so that one card is applied once.
    readonly property bool readsLoyaltyScans: shown && onTop && loyaltyCardOn
    readonly property alias slideshow: slideshowTimer
    readonly property alias languageTimer: languageTimer
    readonly property alias hold: holdTimer

    objectName: "attractScreen"
    focus: true

    function call(name, a) {
        if (kiosk && typeof kiosk[name] === "function")
            return a === undefined ? kiosk[name]() : kiosk[name](a)
        return undefined
    }
    function ask(name, a) {
        if (sheets && typeof sheets[name] === "function")
            return a === undefined ? sheets[name]() : sheets[name](a)
        return undefined
    }
    // Runs `then` with the answer of a call that may answer at once or with a promise, only while the screen
    // stands.
    function whenAnswered(answer, then) {
        const token = attract.token
        Promise.resolve(answer).then(function(value) {
            if (token.alive)
                then(value)
        }, function() {})
    }

    function start() {
        if (!shown)
            return
        attract.forceActiveFocus()
        call("startFresh")
        call("refreshMenuIfChanged")
        call("flushQueue")
        call("flushLoyaltyStamps")
        restartSlideshow()
    }

    function sync() {
        if (!shown)
            return
        call("startFresh")
        call("refreshMenuIfChanged")
        call("flushQueue")
        restartSlideshow()
    }

    function restartSlideshow() {
        slideshowTimer.stop()
        if (shown && pictures.length >= 2)
            slideshowTimer.start()
    }

    // Loads the shown picture into the layer behind and brings it to the front, so the two cross-fade.
    function showPicture() {
        const source = pictures.length > 0 ? Pictures.sizedImage(pictures[shownIndex], 1080, 1440) : ""
        const front = aFront ? layerA : layerB
        if (String(front.source) === source)
            return
        const back = aFront ? layerB : layerA
        back.source = source
        aFront = !aFront
    }

    function nextPicture() {
        if (!shown || pictures.length < 2)
            return
        pictureIndex = (pictureIndex + 1) % pictures.length
    }

    function startOrder() {
        if (!onTop)
            return
        slideshowTimer.stop()
        orderStarted()
        const view = attract.StackView.view
        if (view && diningPage) {
            away = "order"
            view.push(diningPage, { kiosk: attract.kiosk })
        }
    }

    function hiddenSetup() {
        slideshowTimer.stop()
        if (KioskLock.canUnlock) {
            KioskScreens.log("Setup held for on the attract screen: asking for the venue code")
            setupOpened("askCode")
            unlocked = false
            unlockOpen = true
            return
        }
        KioskScreens.log("Setup opened from the attract screen")
        pushSetup("setup")
    }

    function pushSetup(how) {
        setupOpened(how)
        const view = attract.StackView.view
        if (view) {
            away = "setup"
            view.push(setupPage)
        } else {
            restartSlideshow()
        }
    }

    function unlockClosed() {
        unlockOpen = false
        if (unlocked) {
            KioskScreens.log("Setup opened from the attract screen after the venue code")
            pushSetup("setupAfterCode")
        } else {
            restartSlideshow()
        }
    }

    function holdReleased() {
        if (!holdTimer.active)
            return  // the setup has opened already
        holdTimer.stop()
        if (KioskScreens.holdOpensSetup(holdTimer.elapsedMs()))
            hiddenSetup()
        else
            startOrder()
    }

    function holdLanguage() {
        languageTimer.stop()
        if (Strings.language !== "en")
            languageTimer.start()
    }

    function lower() {
        call("setLowered", true)
        startOrder()
    }

    // The loyalty square: the scan sheet with the loyalty card on, else the voucher sheet; both start the order
    // when they close.
    function openSquare() {
        if (loyaltyCardOn) {
            whenAnswered(ask("showCardSheet"), function() {
                if (attract.shown)
                    attract.startOrder()
            })
            return
        }
        whenAnswered(ask("showVoucherSheet"), function(accepted) {
            if (!attract.shown)
                return
            if (accepted === true)
                attract.ask("showVoucherAccepted", attract.kiosk ? attract.kiosk.voucherAmount : 0)
            attract.startOrder()
        })
    }

    // "Voucher code": the order starts only for an accepted voucher.
    function openVoucherCode() {
        whenAnswered(ask("showVoucherSheet"), function(accepted) {
            if (accepted === true && attract.shown) {
                attract.ask("showVoucherAccepted", attract.kiosk ? attract.kiosk.voucherAmount : 0)
                attract.startOrder()
            }
        })
    }

    // The app button: the scan sheet, staying on the attract screen.
    function openApp() {
        ask("showCardSheet")
    }

    function scanEnded() {
        const text = scanBuffer.trim()
        scanBuffer = ""
        if (text === "" || !loyaltyCardOn || KioskScreens.loyaltyScanOf(text) === "")
            return
        whenAnswered(call("applyLoyaltyCard", text), function(ok) {
            if (ok === false || !attract.shown)
                return
            if (attract.kiosk && attract.kiosk.rewardReady) {
                attract.whenAnswered(attract.ask("showLoyaltyRewardDialog"), function() {
                    if (attract.shown)
                        attract.startOrder()
                })
                return
            }
            attract.ask("showLoyaltyAccepted")
            attract.startOrder()
        })
    }

    Keys.onPressed: event => {
        if (event.isAutoRepeat)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            scanEnded()
            return
        }
        if (event.text.length > 0 && event.text.charCodeAt(0) >= 32 && scanBuffer.length < 200)
            scanBuffer += event.text
    }

    Component.onCompleted: {
        showPicture()
        Qt.callLater(start)
    }
    Component.onDestruction: {
        token.alive = false
        slideshowTimer.stop()
        languageTimer.stop()
        holdTimer.stop()
    }
    StackView.onActivated: {
        const was = away
        away = ""
        attract.forceActiveFocus()
        if (was === "order")
            sync()
        else if (was === "setup")
            restartSlideshow()
    }
    onShownIndexChanged: showPicture()
    onPicturesChanged: {
        showPicture()
        if (pictures.length >= 2 && !slideshowTimer.active)
            Qt.callLater(restartSlideshow)
    }

    ScreenFocus {}

    KioskDeadline {
        id: slideshowTimer
        objectName: "attractSlideshow"
        repeat: true
        intervalMs: attract.slideshowMs
        onExpired: attract.nextPicture()
    }
    KioskDeadline {
        id: languageTimer
        objectName: "attractLanguage"
        intervalMs: attract.languageMs
        onExpired: if (attract.shown && attract.onTop) attract.call("resetLocale")
    }
    KioskDeadline {
        id: holdTimer
        objectName: "attractHold"
        intervalMs: attract.holdMs
        onExpired: attract.hiddenSetup()
    }

    Component {
        id: defaultDining
        DiningScreen {}
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    // The hero area: the brand's colour, the pictures cross-fading, a dark gradient, the logo and headlines.
    Item {
        id: hero
        objectName: "attractHero"
        // Under the unlock sheet nothing of the page shows.
        visible: !attract.unlockOpen
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: panel.top
        clip: true

        Rectangle {
            anchors.fill: parent
            color: AppColors.primary
        }

        HeroLayer {
            id: layerA
            objectName: "attractPictureA"
            current: attract.aFront
        }
        HeroLayer {
            id: layerB
            objectName: "attractPictureB"
            current: !attract.aFront
        }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: AppPalette.black60 }
                GradientStop { position: 0.5; color: AppPalette.black13 }
                GradientStop { position: 1.0; color: AppPalette.black60 }
            }
        }

        MouseArea {
            objectName: "attractHeroTap"
            anchors.fill: parent
            onClicked: attract.startOrder()
        }

        Column {
            anchors.fill: parent
            anchors.margins: 40
            spacing: 18

            Rectangle {
                id: logoCard
                objectName: "attractLogoCard"
                visible: !KioskScreens.hideAttractHeader
                width: logo.width + 40
                height: 54 + 28
                radius: 18
                color: AppPalette.white

                BrandLogo {
                    id: logo
                    anchors.centerIn: parent
                    height: 54
                    width: implicitWidth
                    backdrop: AppPalette.white
                }
                HoldArea {}
            }

            Item {
                width: 1
                height: 12
                visible: !KioskScreens.hideAttractHeader
            }

            Text {
                objectName: "attractHeadline1"
                visible: !KioskScreens.hideAttractHeader
                width: parent.width
                text: Strings.language && (Strings.isTranslated ? Strings.t("order_here") : KioskScreens.headline1)
                font.pixelSize: 56
                font.weight: Font.Black
                color: AppPalette.white
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "attractHeadline2"
                visible: !KioskScreens.hideAttractHeader
                width: parent.width
                text: Strings.language && (Strings.isTranslated ? Strings.t("fresh_fast") : KioskScreens.headline2)
                font.pixelSize: 56
                font.weight: Font.Black
                color: AppPalette.white
                wrapMode: Text.WordWrap
            }
            Rectangle {
                visible: !KioskScreens.hideAttractHeader
                width: tagline.implicitWidth + 36
                height: tagline.implicitHeight + 18
                radius: height / 2
                color: AppColors.primary

                Text {
                    id: tagline
                    objectName: "attractTagline"
                    anchors.centerIn: parent
                    text: Strings.language && (Strings.isTranslated ? Strings.t("tap_to_start") : KioskScreens.tagline)
                    font.pixelSize: 22
                    font.bold: true
                    color: AppTheme.labelOn(AppColors.primary)
                }
            }
        }

        // With the header hidden, the hold for the setup is an invisible corner.
        Item {
            objectName: "attractHiddenCorner"
            visible: KioskScreens.hideAttractHeader
            width: 132
            height: 132
            HoldArea {}
        }

        Column {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottomMargin: 24
            spacing: 10

            Row {
                objectName: "attractDots"
                visible: attract.pictures.length >= 2
                spacing: 8
                anchors.horizontalCenter: parent.horizontalCenter

                Repeater {
                    model: attract.pictures.length >= 2 ? attract.pictures.length : 0
                    Rectangle {
                        required property int index
                        height: 9
                        radius: 4.5
                        width: index === attract.shownIndex ? 26 : 9
                        color: AppPalette.white
                        opacity: index === attract.shownIndex ? 1 : 0.45
                        Behavior on width { NumberAnimation { duration: 700 } }
                        Behavior on opacity { NumberAnimation { duration: 700 } }
                    }
                }
            }
            Text {
                objectName: "attractQueued"
                visible: attract.kiosk !== null && attract.kiosk.queuedCount > 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: (attract.kiosk ? attract.kiosk.queuedCount : 0) + " order(s) queued — will sync when online"
                font.pixelSize: 15
                color: AppPalette.white
            }
        }
    }

    // The customer's controls under the picture.
    Column {
        id: panel
        visible: !attract.unlockOpen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        padding: 24
        spacing: 16

        Rectangle {
            width: panel.width - 48
            height: notice.implicitHeight + 20
            color: AppPalette.white
            border.color: AppPalette.red700
            border.width: 1.5
            radius: 10

            Text {
                id: notice
                objectName: "attractAllergenNotice"
                anchors.centerIn: parent
                width: parent.width - 28
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: KioskScreens.allergenNotice(attract.language)
                font.pixelSize: 13
                color: AppPalette.red700
            }
        }

        Row {
            spacing: 14
            height: 96

            KioskButton {
                objectName: "attractStart"
                width: panel.width - 48 - 2 * (96 + 14)
                height: 96
                textSize: 30
                upper: false
                text: attract.language && Strings.t("start_order")
                onClicked: attract.startOrder()
            }
            Square {
                objectName: "attractSquare"
                symbol: attract.loyaltyCardOn ? "card" : "qr"
                label: attract.loyaltyCardOn ? (attract.kiosk ? attract.kiosk.loyaltyCardName : "") : "Voucher"
                ToolTip.text: attract.loyaltyCardOn
                              ? "Scan your " + (attract.kiosk ? attract.kiosk.loyaltyCardName : "")
                              : "Scan your voucher"
                onClicked: attract.openSquare()
            }
            Square {
                objectName: "attractLower"
                symbol: "wheelchair"
                label: ""
                ToolTip.text: attract.language && Strings.t("lower_screen")
                onClicked: attract.lower()
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            KioskButton {
                objectName: "attractVoucherCode"
                visible: attract.loyaltyCardOn
                outlined: true
                backdrop: AppTheme.background
                upper: false
                minWidth: 48
                minHeight: 52
                text: "✂  Voucher code"
                onClicked: attract.openVoucherCode()
            }
            KioskButton {
                objectName: "attractApp"
                visible: !attract.loyaltyCardOn
                outlined: true
                backdrop: AppTheme.background
                upper: false
                minWidth: 48
                minHeight: 52
                text: "☎  " + (attract.kiosk && attract.kiosk.firstName
                               ? "Hello, " + attract.kiosk.firstName
                               : (attract.language && Strings.t("have_app")))
                onClicked: attract.openApp()
            }
            AllergenButton {
                objectName: "attractAllergens"
                avoid: attract.kiosk && attract.kiosk.avoidAllergens ? attract.kiosk.avoidAllergens : []
                kiosk: attract.kiosk
                backdrop: AppTheme.background
            }
            Button {
                id: languageButton
                objectName: "attractLanguageButton"
                height: 52
                focusPolicy: Qt.NoFocus
                leftPadding: 14
                rightPadding: 14
                onClicked: {
                    languageLoader.active = true
                    languageLoader.item.open()
                }
                contentItem: Row {
                    spacing: 10
                    LanguageFlag {
                        code: attract.language
                        h: 22
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: Strings.languageName(attract.language)
                        font.pixelSize: 18
                        font.bold: true
                        color: AppPalette.nearBlack
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: 26
                    color: languageButton.down ? AppPalette.kioskBeige : "transparent"
                }
            }
        }

        Text {
            objectName: "attractShopName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: attract.kiosk && attract.kiosk.branchName ? attract.kiosk.branchName : KioskScreens.displayName
            font.pixelSize: 14
            color: AppPalette.gray600
        }
    }

    Loader {
        id: languageLoader
        active: false
        sourceComponent: LanguageDialog {
            onPicked: code => attract.call("setLocale", code)
            onClosed: attract.holdLanguage()
        }
    }

    Loader {
        objectName: "attractUnlockLoader"
        anchors.fill: parent
        z: 10
        active: attract.unlockOpen
        sourceComponent: UnlockSheet {
            onUnlocked: attract.unlocked = true
            onClosed: attract.unlockClosed()
        }
    }

    // One of the two hero layers: the current one shows the picture, the other fades out.
    component HeroLayer: Image {
        property bool current: true
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        opacity: current && status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 700 } }
    }

    // The 3-second hold for the device setup; a shorter press is an ordinary tap.
    component HoldArea: MouseArea {
        anchors.fill: parent
        onPressed: attract.hold.start()
        onReleased: attract.holdReleased()
        onCanceled: attract.hold.stop()
    }

    // A white 96 x 96 square: a symbol over a short label.
    component Square: Button {
        id: square
        property string symbol: ""
        property string label: ""
        width: 96
        height: 96
        padding: 4
        focusPolicy: Qt.NoFocus
        ToolTip.visible: hovered && ToolTip.text !== ""
        contentItem: Item {
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 4
                KioskSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: square.symbol
                    size: square.label === "" ? 48 : 30
                    colour: AppPalette.nearBlack
                }
                Text {
                    visible: square.label !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: square.label
                    font.pixelSize: 16
                    font.bold: true
                    color: AppPalette.nearBlack
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    lineHeight: 0.9
                }
            }
        }
        background: Rectangle {
            radius: 18
            color: square.down ? AppPalette.kioskBeige : AppPalette.white
            border.color: AppPalette.kioskBeige
        }
    }
}
