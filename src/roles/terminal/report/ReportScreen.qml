import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// The Report tab: what a day brought in, for this till or the whole shop, as the trading day, the bank day
// (00:00–24:00) or picked hours. The top bar steps through the days and switches the view and the scope, prints the
// day and reads it again; the body shows the load's steps, the figures and panels (or the bank view), or why the
// day could not be read. Its state (`tabState`) is the till's one `ReportState`; the shell asks a manager before
// it shows this tab.
Rectangle {
    id: reportScreen

    property QtObject app: null
    property QtObject tabState: null
    readonly property QtObject st: tabState
    readonly property bool wide: width >= 700
    readonly property var view: st ? st.view : ({})
    readonly property string hh: st ? (st.tradingHour < 10 ? "0" : "") + st.tradingHour : "04"

    objectName: "reportScreen"
    color: AppPalette.paper

    Connections {
        target: reportScreen.st
        function onNotice(text) { reportScreen.say(text) }
    }

    function say(text) {
        notice.text = text
        notice.open()
    }

    // Picking hours: the start's date and time, then the end's; any dismissal ends it quietly.
    property var picking: null
    function pickHours() {
        if (!st)
            return
        const offer = st.startOffer()
        picking = { step: "startDate", offer: offer }
        dateSheet.ask("Start: date", offer.date, offer.first, offer.last)
    }
    function picked(value) {
        const p = picking
        if (!p || value === undefined || !st || !reportScreen.visible) {
            picking = null
            return
        }
        if (p.step === "startDate") {
            p.date = value
            p.step = "startTime"
            timeSheet.ask("Start: time", p.offer.hour, p.offer.minute)
        } else if (p.step === "startTime") {
            p.start = p.date + "T" + value
            p.offer = st.endOffer(p.start)
            p.step = "endDate"
            dateSheet.ask("End: date", p.offer.date, p.offer.first, p.offer.last)
        } else if (p.step === "endDate") {
            p.date = value
            p.step = "endTime"
            timeSheet.ask("End: time", p.offer.hour, p.offer.minute)
        } else if (p.step === "endTime") {
            picking = null
            const problem = st.pickHours(p.start, p.date + "T" + value)
            if (problem !== "")
                say(problem)
        }
    }

    // The top bar.
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: headerColumn.height + 16
        color: AppTheme.darkSurface

        Column {
            id: headerColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 6

            Item {
                width: parent.width
                height: Math.max(stepperColumn.height, 52)
                PosHomeButton {
                    id: home
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    id: stepperColumn
                    anchors.left: home.right
                    anchors.leftMargin: 4
                    anchors.right: tools.left
                    anchors.verticalCenter: parent.verticalCenter
                    DayStepper {
                        objectName: "report.dayStepper"
                        day: reportScreen.st ? reportScreen.st.day : ""
                        maxDaysBack: 31
                        startHour: reportScreen.st ? reportScreen.st.dayStartsAt : 4
                        large: true
                        backdrop: AppTheme.darkSurface
                        onChanged: day => { if (reportScreen.st) reportScreen.st.setDay(day) }
                    }
                    Text {
                        objectName: "report.windowLine"
                        width: parent.width
                        leftPadding: 8
                        text: reportScreen.st ? reportScreen.st.windowLine : ""
                        font.pixelSize: 13
                        color: AppTheme.darkTextMuted
                        elide: Text.ElideRight
                    }
                }
                Row {
                    id: tools
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    AppButton {
                        objectName: "report.print"
                        kind: "text"
                        backdrop: AppTheme.darkSurface
                        text: "Print"
                        enabled: reportScreen.st !== null && reportScreen.st.hasReport
                        ToolTip.visible: hovered
                        ToolTip.text: "Print the day"
                        onClicked: reportScreen.st.printDay()
                    }
                    AppButton {
                        objectName: "report.refresh"
                        kind: "text"
                        backdrop: AppTheme.darkSurface
                        width: AppTheme.touchTarget
                        leftPadding: 0
                        rightPadding: 0
                        text: "↻"
                        font.pixelSize: 22
                        ToolTip.visible: hovered
                        ToolTip.text: "Read it again"
                        onClicked: if (reportScreen.st) reportScreen.st.load()
                    }
                }
            }

            Flow {
                width: parent.width
                spacing: 12
                ReportSwitch {
                    name: "report.view"
                    options: ["Day (" + reportScreen.hh + ":00+)", "Bank 00–24", "Hours…"]
                    selected: reportScreen.st ? reportScreen.st.viewIndex : 0
                    onChosen: index => {
                        if (!reportScreen.st)
                            return
                        if (index === 2)
                            reportScreen.pickHours()
                        else
                            reportScreen.st.chooseView(index)
                    }
                }
                ReportSwitch {
                    name: "report.scope"
                    options: ["This till", "The shop"]
                    selected: reportScreen.st && reportScreen.st.wholeShop ? 1 : 0
                    onChosen: index => { if (reportScreen.st) reportScreen.st.setWholeShop(index === 1) }
                }
            }
        }
    }

    // The load's steps, while nothing is on screen yet.
    Column {
        objectName: "report.progress"
        anchors.centerIn: body
        width: Math.min(520, body.width - 32)
        spacing: 10
        visible: reportScreen.st !== null && reportScreen.st.busy && !reportScreen.st.hasReport
        Repeater {
            model: reportScreen.st ? reportScreen.st.done : []
            delegate: Text {
                required property string modelData
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "✓  " + modelData
                font.pixelSize: 15
                color: AppPalette.hubGreen
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            visible: reportScreen.st !== null && reportScreen.st.status !== ""
            BusyIndicator {
                width: 24
                height: 24
                running: parent.visible
            }
            Text {
                objectName: "report.status"
                anchors.verticalCenter: parent.verticalCenter
                text: reportScreen.st ? reportScreen.st.status : ""
                font.pixelSize: 15
                font.bold: true
                color: AppPalette.nearBlack
            }
        }
    }

    // A load failed with nothing on screen.
    Column {
        objectName: "report.failed"
        anchors.centerIn: body
        width: Math.min(520, body.width - 32)
        spacing: 12
        visible: reportScreen.st !== null && !reportScreen.st.busy && !reportScreen.st.hasReport
                 && reportScreen.st.error !== ""
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "The day could not be read."
            font.pixelSize: 18
            font.bold: true
            color: AppPalette.nearBlack
        }
        Text {
            objectName: "report.error"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: reportScreen.st ? reportScreen.st.error : ""
            font.pixelSize: 15
            color: AppPalette.gray500
        }
        AppButton {
            objectName: "report.tryAgain"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Try again"
            onClicked: reportScreen.st.load()
        }
    }

    // The report: pulled down, it is read again.
    Flickable {
        id: body
        objectName: "report.body"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: reportScreen.st !== null && reportScreen.st.hasReport
        contentHeight: content.height + 32
        clip: true
        onDragEnded: if (contentY < -72 && reportScreen.st) reportScreen.st.load()

        Column {
            id: content
            x: 16
            y: 16
            width: body.width - 32
            spacing: 12

            // The banner: blue on the bank day, grey otherwise.
            Rectangle {
                objectName: "report.banner"
                readonly property bool blue: reportScreen.st !== null && reportScreen.st.bank
                width: parent.width
                height: bannerText.implicitHeight + 24
                radius: 10
                color: blue ? AppPalette.blue50 : AppPalette.gray100
                border.color: blue ? AppPalette.blue200 : AppPalette.cardBorder
                Text {
                    id: bannerIcon
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.blue ? "⌂" : "▥"
                    font.pixelSize: 22
                    color: parent.blue ? AppPalette.blue700 : AppTheme.readable(AppColors.primary, AppPalette.gray100)
                }
                Text {
                    id: bannerText
                    objectName: "report.bannerText"
                    anchors.left: bannerIcon.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.WordWrap
                    text: reportScreen.st ? reportScreen.st.banner : ""
                    font.pixelSize: 14
                    color: parent.blue ? AppPalette.blue900 : AppPalette.nearBlack
                }
            }

            ReportBankView {
                objectName: "report.bankView"
                visible: reportScreen.st !== null && reportScreen.st.bank && !reportScreen.st.custom
                width: parent.width
                wide: reportScreen.wide
                bank: reportScreen.view && reportScreen.view.bank ? reportScreen.view.bank : ({})
            }

            ReportTurnover {
                objectName: "report.turnover"
                visible: !(reportScreen.st !== null && reportScreen.st.bank && !reportScreen.st.custom)
                width: parent.width
                wide: reportScreen.wide
                view: reportScreen.view
                byMoney: reportScreen.st !== null && reportScreen.st.byMoney
                onSetByMoney: money => reportScreen.st.setByMoney(money)
            }

            Text {
                objectName: "report.leftOut"
                visible: text !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                text: reportScreen.st ? reportScreen.st.leftOutNote : ""
                font.pixelSize: 14
                font.bold: true
                color: AppPalette.red700
            }

            Text {
                objectName: "report.footnote"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: reportScreen.st ? reportScreen.st.footnote : ""
                font.pixelSize: 13
                color: AppPalette.gray500
            }
        }
    }

    DateSheet {
        id: dateSheet
        onAnswered: value => reportScreen.picked(value)
    }
    TimeSheet {
        id: timeSheet
        onAnswered: value => reportScreen.picked(value)
    }
    Notice {
        id: notice
        objectName: "report.notice"
    }
}
