import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// The Hub tab: the shop hub's record of one trading day. A strip of view chips (List, Sheet, Live, Payments) with
// the day's summary, the day stepper and "Print day"; below it the orders by sitting, the sheet of the day, the
// room, or the hub's payments. Narrower than 700 px, the list and the room give way to the cards of the narrow
// layout. Its state (`tabState`) is the till's one `HubDayState`; the shell asks a manager before it shows this tab.
Rectangle {
    id: hubScreen

    property QtObject app: null
    property QtObject tabState: null
    readonly property QtObject st: tabState
    // The live room map's state, which the room view draws.
    readonly property QtObject roomMap: app && app.roomMap ? app.roomMap() : null
    readonly property bool narrow: width < 700
    readonly property string chosen: st ? st.chosen : "list"
    readonly property bool cards: narrow && (chosen === "list" || chosen === "live")
    readonly property color ink: AppPalette.nearBlack
    readonly property color paper: AppPalette.paper

    objectName: "hubDayScreen"
    color: paper

    ScreenFocus {}

    onNarrowChanged: if (st) st.narrow = narrow
    onStChanged: if (st) {
        st.narrow = narrow
        st.attach(hubScreen)
    }
    Component.onCompleted: if (st) {
        st.narrow = narrow
        st.attach(hubScreen)
    }

    Connections {
        target: hubScreen.st
        function onNotice(text) {
            notice.text = text
            notice.open()
        }
    }

    Notice {
        id: notice
        parent: Overlay.overlay
    }

    // The narrow layout: the whole tab.
    HubNarrow {
        anchors.fill: parent
        visible: hubScreen.cards
        st: hubScreen.st
        map: hubScreen.roomMap
    }

    // The top strip.
    Rectangle {
        id: strip
        visible: !hubScreen.cards
        anchors.left: parent.left
        anchors.right: parent.right
        height: stripRow.height + 16
        color: AppTheme.darkSurface

        Flow {
            id: stripRow
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 10

            PosHomeButton {}

            HubChips {
                id: chips
                options: ["List", "Sheet", "Live", "Payments"]
                selected: ["list", "sheet", "live", "payments"].indexOf(hubScreen.chosen)
                onChosen: index => { if (hubScreen.st) hubScreen.st.choose(["list", "sheet", "live", "payments"][index]) }
            }

            Column {
                objectName: "hub.summary"
                width: Math.max(180, Math.min(360, stripRow.width - chips.width - stepper.width - printButton.width - 60))
                anchors.verticalCenter: undefined
                Text {
                    objectName: "hub.summaryLine"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: hubScreen.st ? hubScreen.st.summaryLine : ""
                    color: AppTheme.darkText
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "hub.takenLine"
                    width: parent.width
                    visible: text !== ""
                    horizontalAlignment: Text.AlignRight
                    text: hubScreen.st ? hubScreen.st.takenLine : ""
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
            }

            DayStepper {
                id: stepper
                objectName: "hub.dayStepper"
                day: hubScreen.st ? hubScreen.st.day : ""
                maxDaysBack: 31
                startHour: 4
                backdrop: AppTheme.darkSurface
                onChanged: day => { if (hubScreen.st) hubScreen.st.showDay(day) }
            }

            AppButton {
                id: printButton
                objectName: "hub.printDay"
                kind: "tonal"
                backdrop: AppTheme.darkSurface
                enabled: hubScreen.st !== null && !hubScreen.st.printing
                text: hubScreen.st && hubScreen.st.printing ? "Printing…" : "▤  Print day"
                onClicked: hubScreen.st.printDay()
            }
        }
    }

    Item {
        id: body
        visible: !hubScreen.cards
        anchors.top: strip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        HubListView {
            anchors.fill: parent
            visible: hubScreen.chosen === "list"
            st: hubScreen.st
        }
        HubSheetView {
            anchors.fill: parent
            visible: hubScreen.chosen === "sheet"
            st: hubScreen.st
        }
        HubLiveRoom {
            anchors.fill: parent
            visible: hubScreen.chosen === "live"
            st: hubScreen.st
            map: hubScreen.roomMap
        }
        Loader {
            anchors.fill: parent
            active: hubScreen.chosen === "payments" && hubScreen.st !== null && hubScreen.st.payments !== null
            sourceComponent: HubPaymentsView {
                payments: hubScreen.st ? hubScreen.st.payments : null
            }
        }
    }
}
