import QtQuick
import Tavrin.Core
import Tavrin.Bookings

// Everything about one booking and every step its status allows: the name with its status, the day, time, end and
// guests with the source, the allergy (red), the tables, phone, e-mail, occasion, the guest's comment and the staff
// note, why the last step failed, the buttons (the next step, "They have left", "Seat now", "Table", "Edit", …,
// half-drawn and untouchable while a step is written) and, for a pending web booking, that the guest is not told.
// `edit(id)` asks the screen to open the form for the booking.
Column {
    id: detail

    property QtObject view: null
    property string bookingId: ""
    property color surface: AppTheme.darkSurface
    signal edit(string id)

    readonly property var booking: view && view.book ? (view.book.revision, view.book.booking(bookingId)) : ({})
    readonly property bool found: !!booking && booking.id !== undefined

    objectName: "reservationDetail"
    spacing: 12

    BookingKeys {
        id: keys
        view: detail.view
        bookingId: detail.bookingId
        onEditWanted: id => detail.edit(id)
    }

    Item {
        width: parent.width
        height: Math.max(name.implicitHeight, status.height)
        Text {
            id: name
            objectName: "detail.name"
            anchors.left: parent.left
            anchors.right: status.left
            anchors.rightMargin: 10
            text: detail.found ? detail.booking.name : ""
            wrapMode: Text.WordWrap
            font.pixelSize: 26
            font.weight: Font.Black
            color: AppTheme.darkText
        }
        BookingTag {
            id: status
            objectName: "detail.status"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 6
            text: detail.found ? detail.booking.statusWords : ""
            colour: detail.found ? detail.booking.statusColor : AppPalette.gray500
            backdrop: detail.surface
        }
    }

    Flow {
        width: parent.width
        spacing: 8
        Text {
            objectName: "detail.when"
            text: detail.found ? detail.booking.dayWords + ", " + detail.booking.time + " to " + detail.booking.until
                                 + " · " + detail.booking.guests : ""
            font.pixelSize: 16
            color: AppTheme.darkText
        }
        SourceBadge { booking: detail.booking; backdrop: detail.surface }
    }

    DetailLine {
        objectName: "detail.allergy"
        width: parent.width
        icon: "⚠"
        text: detail.found && detail.booking.allergies !== "" ? "Allergy: " + detail.booking.allergies : ""
        colour: AppPalette.red700
        backdrop: detail.surface
    }
    DetailLine {
        objectName: "detail.tables"
        width: parent.width
        icon: "▦"
        text: detail.found ? detail.booking.tablesWords : ""
        backdrop: detail.surface
    }
    DetailLine {
        width: parent.width
        icon: "☎"
        text: detail.found ? detail.booking.phone : ""
        backdrop: detail.surface
    }
    DetailLine {
        width: parent.width
        icon: "✉"
        text: detail.found ? detail.booking.email : ""
        backdrop: detail.surface
    }
    DetailLine {
        width: parent.width
        icon: "✿"
        text: detail.found ? detail.booking.occasion : ""
        backdrop: detail.surface
    }
    DetailLine {
        width: parent.width
        icon: "✎"
        text: detail.found && detail.booking.comment !== "" ? "Guest: " + detail.booking.comment : ""
        backdrop: detail.surface
    }
    DetailLine {
        width: parent.width
        icon: "☰"
        text: detail.found ? detail.booking.staffNote : ""
        backdrop: detail.surface
    }

    Text {
        objectName: "detail.message"
        visible: keys.message !== ""
        width: parent.width
        text: keys.message
        wrapMode: Text.WordWrap
        font.pixelSize: 16
        font.bold: true
        color: AppTheme.readable(AppPalette.red700, detail.surface)
    }

    Column {
        width: parent.width
        spacing: 10
        opacity: keys.busy ? 0.5 : 1
        enabled: !keys.busy

        AppButton {
            objectName: "detail.step"
            visible: keys.hasStep
            width: parent.width
            implicitHeight: 58
            text: keys.stepLabel
            colour: keys.stepColor
            onClicked: keys.runStep()
        }
        Repeater {
            model: keys.keys.filter(function(k) { return k.wide })
            AppButton {
                required property var modelData
                objectName: "detail.key." + modelData.label
                width: parent.width
                implicitHeight: 58
                text: modelData.label
                onClicked: keys.key(modelData.index)
            }
        }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: keys.keys.filter(function(k) { return !k.wide })
                BookingKey {
                    required property var modelData
                    objectName: "detail.key." + modelData.label
                    text: modelData.label
                    dangerous: modelData.danger
                    surface: detail.surface
                    onClicked: keys.key(modelData.index)
                }
            }
        }
    }

    Text {
        objectName: "detail.notTold"
        visible: detail.found && detail.booking.webPending === true
        width: parent.width
        text: "The guest is not told automatically. Please call or write to them."
        wrapMode: Text.WordWrap
        font.pixelSize: 15
        color: AppTheme.readable(AppPalette.gray500, detail.surface)
    }
}
