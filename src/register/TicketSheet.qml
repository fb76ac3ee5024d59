import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The narrow layout's ticket sheet: the whole ticket panel in a sheet that starts at 95 % of the screen's height,
// is dragged by its handle or header between 24 % and 95 %, and snaps to 95 % or 55 % when let go (or closes when
// pulled low or flung down).
Popup {
    id: sheet

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(sheet, visible)
    Component.onDestruction: OpenDialogs.track(sheet, false)

    required property QtObject register
    readonly property QtObject reg: register
    property real fraction: 0.95
    property bool animate: false

    objectName: "register.ticketSheet"
    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    width: parent ? parent.width : 400
    height: (parent ? parent.height : 600) * fraction
    x: 0
    y: (parent ? parent.height : 600) - height

    Behavior on height {
        enabled: sheet.animate
        NumberAnimation { duration: 230; easing.type: Easing.OutQuart }
    }

    onAboutToShow: {
        animate = false
        fraction = 0.95
    }

    Overlay.modal: Rectangle { color: "transparent" }

    background: Rectangle {
        color: AppTheme.darkSurface
        radius: 16
        border.color: AppTheme.darkLine
    }

    contentItem: Item {
        Item {
            id: head
            width: parent.width
            height: 70

            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; y: 9; width: 44; height: 4; radius: 2; color: AppTheme.darkTextMuted }
            Text {
                x: 16
                y: 28
                text: sheet.reg.tableMode ? "Round — Table " + sheet.reg.tableNumber : "Ticket"
                color: AppTheme.darkText
                font.pixelSize: 18 * AppTheme.textFactor
                font.weight: Font.Black
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 30
                text: sheet.reg.ticket.sheetCountText
                color: AppTheme.darkTextMuted
                font.pixelSize: 15 * AppTheme.textFactor
            }
            DragHandler {
                target: null
                xAxis.enabled: false
                property real last: 0
                onActiveChanged: {
                    if (active) {
                        last = 0
                        return
                    }
                    const to = sheet.reg.sheetReleased(sheet.fraction, centroid.velocity.y)
                    sheet.animate = true
                    if (to < 0)
                        sheet.close()
                    else
                        sheet.fraction = to
                }
                onTranslationChanged: {
                    sheet.animate = false
                    const dy = translation.y - last
                    last = translation.y
                    sheet.fraction = sheet.reg.sheetDragged(sheet.fraction, dy, sheet.parent ? sheet.parent.height : 600)
                }
            }
        }

        TicketPanel {
            anchors.top: head.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            register: sheet.reg
            inSheet: true
        }
    }
}
