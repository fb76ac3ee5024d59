import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskPay

// The self-order kiosk's frame around its page stack. Outermost, the lowered layout: while the state is lowered the
// pages take the bottom 66% of the height on the brand's primary colour and the top 34% is one tap area that
// raises the screen again. Inside it the pages are laid out 820 pixels wide and scaled up as a whole on wider glass
// (not below a factor of 1.02). The bottom of the stack is the attract screen for the kiosk's whole life; while the
// menu's pictures are fetched, or while the kiosk has no token or no menu yet, a preparing or loading page covers
// it. The page follows the state's language and the window is titled "Tavrin Kiosk". Partner passes scanned on any
// page are told here: accepted in green, refused with the state's error text on red for 5 seconds.
//
// The attract screen opens the dining choice, and that the order screen, which opens the item sheet (an
// `ItemSheetOpener` onto the same stack) for an item with questions; the sheet's add goes to the kiosk's basket.
// Every page is given the same `sheets` (`KioskSheets`: the scan and voucher sheets, the reward dialog, the notices,
// and the item sheet's calls handed on to the opener); the checkout they lead to hands them on too.
//
// What it reads of the role app (`app`): `title`, `kiosk` (`KioskFace`: `precaching`, `precacheProgress`,
// `isPaired`, `locale`, `lowered`, `loyaltyCardOn`, `setLowered(on)`, `refreshMenuIfChanged()` and what the attract
// screen reads), the signals `partnerAccepted(label)` and `partnerRefused(error)`; it sets `attractReadsLoyalty`.
//
// The kiosk's dialogs and sheets stand in the frame's popup layer (`KioskGlass`), inside the lowered, scaled layout.
Rectangle {
    id: frame

    required property QtObject app
    readonly property QtObject kiosk: app ? app.kiosk : null
    readonly property bool lowered: kiosk !== null && kiosk.lowered
    readonly property bool loading: !kiosk || kiosk.precaching || !kiosk.isPaired
    readonly property real factor: width / 820
    readonly property bool scaled: factor > 1.02
    readonly property alias stack: stack
    readonly property alias attract: attract
    readonly property alias sheets: pageSheets
    readonly property alias itemSheets: frameSheets
    property string notice: ""
    property bool noticeGood: false

    objectName: "kioskApp"
    color: AppColors.primary
    palette.window: AppPalette.kioskCream

    Behavior on color { ColorAnimation { duration: 200 } }

    // The window's title, whatever the brand.
    Binding {
        target: frame.Window.window
        property: "title"
        value: "Tavrin Kiosk"
        when: frame.Window.window !== null
    }

    Binding {
        target: Strings
        property: "language"
        value: frame.kiosk ? frame.kiosk.locale : "en"
        when: frame.kiosk !== null && frame.kiosk.locale !== ""
    }

    Binding {
        target: frame.app
        property: "attractReadsLoyalty"
        value: attract.readsLoyaltyScans
        when: frame.app !== null
    }

    Connections {
        target: frame.app
        ignoreUnknownSignals: true
        function onPartnerAccepted(label) {
            frame.noticeGood = true
            frame.notice = label
            noticeTimer.restart()
        }
        function onPartnerRefused(error) {
            if (error === "")
                return
            frame.noticeGood = false
            frame.notice = error
            noticeTimer.restart()
        }
    }

    Timer {
        id: noticeTimer
        interval: 5000
        onTriggered: frame.notice = ""
    }

    // The tap area that raises a lowered screen.
    Rectangle {
        id: raise
        objectName: "raiseArea"
        visible: frame.lowered
        width: parent.width
        height: parent.height * 0.34
        color: AppColors.primary

        Label {
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t("tap_full_screen")
            // Whole white, not faded: a faded label on the brand colour drops below a readable contrast.
            color: AppTheme.labelOn(AppColors.primary)
            font.pixelSize: 22
            font.weight: Font.Bold
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (frame.kiosk)
                    frame.kiosk.setLowered(false)
            }
        }
    }

    // The pages' region: the whole height, or the bottom 66% while lowered.
    Item {
        id: region
        objectName: "pageRegion"
        y: frame.lowered ? frame.height * 0.34 : 0
        width: frame.width
        height: frame.lowered ? frame.height * 0.66 : frame.height
        clip: true

        // The pages laid out 820 wide and scaled as a whole from the top-left corner.
        Item {
            id: glass
            objectName: "glass"
            width: frame.scaled ? 820 : region.width
            height: frame.scaled ? region.height / frame.factor : region.height
            transform: Scale {
                xScale: frame.scaled ? frame.factor : 1
                yScale: frame.scaled ? frame.factor : 1
            }
            // The kiosk's dialogs and sheets (`KioskGlass.fitted`) take the popup layer as parent and this scale, so
            // they are lowered and scaled with the pages.
            KioskGlass.popupLayer: popupLayer
            KioskGlass.factor: frame.scaled ? frame.factor : 1

            Rectangle {
                anchors.fill: parent
                color: AppPalette.kioskCream
            }

            StackView {
                id: stack
                objectName: "kioskStack"
                anchors.fill: parent
                visible: !frame.loading
                initialItem: attract
            }

            AttractScreen {
                id: attract
                kiosk: frame.kiosk
                loyaltyCardOn: frame.kiosk !== null && frame.kiosk.loyaltyCardOn
                diningPage: frameDining
                sheets: pageSheets
            }

            // The scan and voucher sheets, the reward dialog and the notices every page is given; the item sheet's
            // calls go on to the frame's own opener.
            KioskSheets {
                id: pageSheets
                kioskState: frame.app && frame.app.kioskState ? frame.app.kioskState : null
                itemSheets: frameSheets
            }

            ItemSheetOpener {
                id: frameSheets
                kiosk: frame.kiosk
                stack: stack
            }

            Component {
                id: frameDining
                DiningScreen {
                    orderPage: frameOrder
                }
            }

            Component {
                id: frameOrder
                OrderScreen {
                    sheets: pageSheets
                    loyaltyCardOn: frame.kiosk !== null && frame.kiosk.loyaltyCardOn
                }
            }

            // The preparing or loading page, over the attract screen until the menu is there.
            Rectangle {
                id: cover
                objectName: "kioskLoading"
                anchors.fill: parent
                visible: frame.loading
                color: AppPalette.kioskCream

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 96
                    spacing: 20

                    BusyIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: cover.visible
                        palette.dark: AppPalette.kioskGold
                    }
                    Label {
                        objectName: "loadingText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: Strings.language && (frame.kiosk && frame.kiosk.precaching
                              ? Strings.fill("preparing_menu",
                                             { pct: Math.round(frame.kiosk.precacheProgress * 100) })
                              : Strings.t("loading_menu"))
                        color: AppPalette.gray700
                        font.pixelSize: 22
                    }
                    Label {
                        visible: frame.kiosk !== null && frame.kiosk.precaching
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: Strings.language && Strings.t("downloading_images")
                        color: AppPalette.gray600
                        font.pixelSize: 16
                    }
                    KioskButton {
                        objectName: "retryButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !(frame.kiosk && frame.kiosk.precaching)
                        outlined: true
                        colour: AppPalette.kioskDarkGold
                        text: Strings.language && Strings.t("retry")
                        onClicked: {
                            if (frame.kiosk)
                                frame.kiosk.refreshMenuIfChanged()
                        }
                    }
                }
            }

            // A partner pass's notice over whatever page is on top.
            Rectangle {
                objectName: "scanNotice"
                visible: frame.notice !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 48
                width: Math.min(parent.width - 48, noticeText.implicitWidth + 48)
                height: noticeText.implicitHeight + 32
                radius: 12
                color: frame.noticeGood ? AppPalette.green700 : AppPalette.red700

                Label {
                    id: noticeText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, frame.width - 96)
                    wrapMode: Text.WordWrap
                    text: frame.notice
                    color: AppPalette.white
                    font.pixelSize: 18
                    font.weight: Font.Black
                }
            }

            // Where the kiosk's popups stand: the layout's whole box, over the pages.
            Item {
                id: popupLayer
                objectName: "kioskPopupLayer"
                anchors.fill: parent
                z: 100
            }
        }
    }
}
