import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Bookings
import Tavrin.Terminal

// The tab shell's rail from 840 px wide: a destination for every tab offered (its icon, badge and name; while
// customising, the eye mark of a hidden tab), and at its foot the clock-in QR and the settings button, which shows
// how the menu check went (a long press on its caption opens the diagnostics log).
Rectangle {
    id: rail

    // The tab shell (`PosTabs`) whose tabs the rail offers.
    required property Item shell
    readonly property QtObject tabs: shell.tabsState

    objectName: "tabRail"
    color: AppTheme.darkSurface

    Flickable {
        anchors.top: parent.top
        anchors.bottom: foot.top
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: destinations.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: destinations
            width: parent.width
            topPadding: 8
            spacing: 4

            Repeater {
                model: rail.tabs.tabs
                delegate: Item {
                    id: destination
                    required property int index
                    required property string modelData
                    readonly property bool chosen: rail.tabs.chosen === index
                    readonly property bool hiddenTab: TillCustomise.revision >= 0
                                                      && TillCustomise.isHidden("tab." + modelData)
                    objectName: "rail_" + modelData
                    width: destinations.width
                    height: 72

                    Rectangle {
                        id: indicator
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 6
                        width: 56
                        height: 32
                        radius: 16
                        color: destination.chosen ? AppColors.primary : "transparent"
                    }
                    TillIcon {
                        visible: destination.modelData !== "Reservations"
                        anchors.centerIn: indicator
                        name: destination.modelData
                        filled: destination.chosen
                        size: 24
                        opacity: TillCustomise.editing && destination.hiddenTab ? 0.3 : 1
                        colour: destination.chosen ? AppTheme.labelOn(AppColors.primary) : AppPalette.railIdle
                        badge: TillCustomise.editing ? 0 : (rail.tabs.badges[destination.modelData] || 0)
                        badgeColour: destination.modelData === "Collections" && rail.tabs.badges.collectionsLate
                                     ? AppTheme.danger : AppColors.primary
                    }
                    // The bookings waiting to be confirmed, on the Reservations icon.
                    ReservationsBadge {
                        visible: destination.modelData === "Reservations"
                        anchors.centerIn: indicator
                        book: rail.shell.app ? rail.shell.app.reservations : null
                        filled: destination.chosen
                        size: 24
                        opacity: TillCustomise.editing && destination.hiddenTab ? 0.3 : 1
                        colour: destination.chosen ? AppTheme.labelOn(AppColors.primary) : AppPalette.railIdle
                        badge: TillCustomise.editing || !book ? 0 : book.waiting
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 44
                        width: parent.width - 4
                        horizontalAlignment: Text.AlignHCenter
                        // A destination's name is shown whole: a long one ("Reservations") in smaller type.
                        property bool whole: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                        elide: Text.ElideRight
                        text: destination.modelData
                        font.pixelSize: 13
                        font.weight: destination.chosen ? Font.ExtraBold : Font.DemiBold
                        color: destination.chosen ? AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                                                  : AppPalette.railIdle
                    }
                    // The eye mark while customising: open for a shown tab, struck through for a hidden one.
                    Text {
                        visible: TillCustomise.editing
                        x: indicator.x + indicator.width - 8
                        y: 2
                        text: destination.hiddenTab ? "⊘" : "◉"
                        font.pixelSize: 15
                        color: destination.hiddenTab ? AppPalette.gray400 : AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                    }
                    MouseArea {
                        objectName: "railTouch_" + destination.modelData
                        anchors.fill: parent
                        onClicked: rail.tabs.switchTab(destination.index)
                    }
                }
            }
        }
    }

    Column {
        id: foot
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        width: parent.width
        spacing: 6

        Customisable {
            partId: "rail.qr"
            label: "Clock-In QR"
            slot: "rail"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 52

            Item {
                width: 56
                height: 52
                TillIcon {
                    anchors.centerIn: parent
                    name: "Clock-In"
                    size: 28
                    colour: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                }
                MouseArea {
                    id: clockTouch
                    objectName: "railClockIn"
                    anchors.fill: parent
                    onClicked: Till.showClockQr(rail.shell)
                }
                ToolTip.visible: clockTouch.containsMouse
                ToolTip.text: "Clock-In / QR"
            }
        }

        // The settings button, which shows how the menu check went.
        Item {
            id: settingsButton
            objectName: "railSettings"
            readonly property QtObject menu: rail.shell.app ? rail.shell.app.menu : null
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 96

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 13
                width: 22
                height: 22
                running: visible
                visible: settingsButton.menu !== null && settingsButton.menu.loading && !settingsButton.menu.hasMenu
            }
            TillIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                visible: !(settingsButton.menu !== null && settingsButton.menu.loading && !settingsButton.menu.hasMenu)
                name: settingsButton.menu !== null && settingsButton.menu.offline ? "cloudOff" : "Settings"
                size: 26
                colour: settingsButton.menu !== null && settingsButton.menu.offline
                        ? AppTheme.readable(AppTheme.danger, AppTheme.darkSurface)
                        : AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
            }
            MouseArea {
                id: settingsTouch
                objectName: "railSettingsTouch"
                width: parent.width
                height: 48
                onClicked: rail.shell.openSettings()
            }
            ToolTip.visible: settingsTouch.containsMouse
            ToolTip.text: "Settings"
            // A long press on the caption opens the diagnostics log.
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 56
                text: "Settings"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: AppPalette.railIdle
            }
            MouseArea {
                objectName: "railSettingsCaption"
                y: 48
                width: parent.width
                height: 48
                onPressAndHold: rail.shell.openDevLog()
            }
        }
    }
}
