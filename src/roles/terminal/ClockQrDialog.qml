import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Terminal

// The staff clock-in code: a QR code staff scan with their phones, its countdown, an expired cover with a way to
// make a new one, and how to use it. Opened with `Till.showClockQr(item)`, given its state as `clock`; a tap outside
// closes it.
AppSheet {
    id: dialog

    property QtObject clock: null
    readonly property bool expired: clock !== null && clock.expired
    readonly property bool loading: clock === null || clock.loading
    readonly property string error: clock !== null ? clock.error : ""

    objectName: "clockQrDialog"
    centred: true
    maxWidth: 420

    contentItem: Column {
        spacing: 14

        // Header.
        Item {
            width: dialog.availableWidth
            height: 52
            TillIcon {
                id: clockIcon
                anchors.verticalCenter: parent.verticalCenter
                name: "clock"
                size: 30
                colour: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
            }
            Column {
                anchors.left: clockIcon.right
                anchors.leftMargin: 12
                anchors.right: close.left
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "clockTitle"
                    width: parent.width
                    text: "Staff Clock In / Out"
                    color: AppTheme.darkText
                    font.pixelSize: 19
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: dialog.clock ? dialog.clock.subtitle : ""
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                id: close
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 48
                radius: 24
                color: closeTouch.pressed ? AppTheme.darkControl : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: "✕"
                    color: AppTheme.darkText
                    font.pixelSize: 20
                }
                MouseArea {
                    id: closeTouch
                    objectName: "clockClose"
                    anchors.fill: parent
                    onClicked: dialog.answer(true)
                }
                ToolTip.visible: closeTouch.containsMouse
                ToolTip.text: "Close"
            }
        }

        // The white square with the code and its covers.
        Rectangle {
            objectName: "clockSquare"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 250
            radius: 16
            color: "white"

            QrCode {
                id: code
                objectName: "clockCode"
                x: 16
                y: 16
                width: 218
                height: 218
                data: dialog.clock ? dialog.clock.url : ""
                visible: data !== ""
            }
            Text {
                objectName: "clockUnencodable"
                anchors.centerIn: parent
                visible: code.data !== "" && !code.valid
                text: "Could not make the QR code"
                color: AppPalette.gray600
                font.pixelSize: 14
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                visible: dialog.loading
                color: "white"
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                visible: dialog.error !== "" && !dialog.loading
                color: "white"
                Text {
                    objectName: "clockError"
                    anchors.fill: parent
                    anchors.margins: 20
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    text: dialog.error
                    color: AppPalette.red700
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            Rectangle {
                objectName: "clockExpired"
                anchors.fill: parent
                radius: parent.radius
                visible: dialog.expired && !dialog.loading && dialog.error === ""
                color: AppPalette.black88
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 8
                    TillIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "timerOff"
                        size: 34
                        colour: AppPalette.red400
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Expired"
                        color: "white"
                        font.pixelSize: 20
                        font.bold: true
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "This QR code expired after 1 minute."
                        color: "white"
                        font.pixelSize: 14
                    }
                    AppButton {
                        objectName: "clockGenerate"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "↻ Generate New Code"
                        backdrop: AppPalette.qrBackdrop
                        onClicked: if (dialog.clock) dialog.clock.generate()
                    }
                }
            }
        }

        // The countdown.
        Rectangle {
            id: countdown
            objectName: "clockCountdown"
            visible: !dialog.loading && dialog.error === ""
            width: dialog.availableWidth
            height: 60
            radius: 12
            color: AppTheme.darkControl
            border.width: 1
            border.color: dialog.expired ? AppTheme.danger : AppTheme.darkLine
            readonly property color tone: dialog.clock && dialog.clock.urgent ? AppPalette.red400 : AppColors.primary

            Shape {
                id: ring
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                ShapePath {
                    strokeColor: AppTheme.darkLine
                    strokeWidth: 3
                    fillColor: "transparent"
                    PathAngleArc { centerX: 13; centerY: 13; radiusX: 11; radiusY: 11; startAngle: 0; sweepAngle: 360 }
                }
                ShapePath {
                    strokeColor: countdown.tone
                    strokeWidth: 3
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 13; centerY: 13; radiusX: 11; radiusY: 11; startAngle: -90
                        sweepAngle: 360 * (dialog.clock ? dialog.clock.ring : 0)
                    }
                }
            }
            Text {
                objectName: "clockCountdownText"
                anchors.left: ring.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.clock ? dialog.clock.countdownText : ""
                color: dialog.clock && dialog.clock.urgent ? AppPalette.red400 : "white"
                font.pixelSize: 16
                font.bold: true
            }
            AppButton {
                objectName: "clockRefresh"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                kind: "text"
                backdrop: AppTheme.darkControl
                text: "↻ Refresh"
                enabled: !dialog.loading
                onClicked: if (dialog.clock) dialog.clock.generate()
            }
        }

        // How to use it.
        Rectangle {
            width: dialog.availableWidth
            height: help.implicitHeight + 24
            radius: 12
            color: AppTheme.darkControl
            Column {
                id: help
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4
                Row {
                    spacing: 8
                    TillIcon {
                        name: "camera"
                        size: 18
                        colour: AppTheme.readable(AppColors.primary, AppTheme.darkControl)
                    }
                    Text {
                        text: "How to use?"
                        color: AppTheme.darkText
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                Repeater {
                    model: ["1. Open your phone camera and scan this QR code.",
                            "2. Attendance will be recorded instantly on Brisqa.",
                            "• For security, this QR code automatically refreshes every minute."]
                    Text {
                        required property string modelData
                        width: help.width
                        wrapMode: Text.WordWrap
                        text: modelData
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 14
                    }
                }
            }
        }
    }
}
