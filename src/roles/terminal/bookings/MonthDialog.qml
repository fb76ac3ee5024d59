import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The month calendar of the day strip: the month's name and year between "Month before" and "Month after", the
// weekdays from Monday, one tile per day (past days greyed but choosable) with the day's bookings and guests once
// counted, the month's totals and "Back". Answers the day tapped ("YYYY-MM-DD"), or undefined.
AppSheet {
    id: root

    property QtObject view: null
    property string dayKey: ""
    // The first day of the month shown.
    property string monthKey: ""

    readonly property bool narrow: parent ? parent.width < 520 : false
    readonly property var month: view && view.book && monthKey !== "" ? (view.book.revision, view.month(monthKey))
                                                                      : ({ title: "", cells: [], totals: "" })

    objectName: "monthDialog"
    centred: true
    maxWidth: 688

    function go(months) {
        if (!view)
            return
        monthKey = view.stepMonth(monthKey, months)
        view.countMonth(monthKey)
    }

    onAboutToShow: {
        if (!view)
            return
        monthKey = view.stepMonth(dayKey !== "" ? dayKey : view.todayKey(), 0)
        view.countMonth(monthKey)
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 6

            Item {
                width: parent.width
                height: 52
                AppButton {
                    objectName: "month.before"
                    anchors.left: parent.left
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "‹"
                    font.pixelSize: 30
                    implicitWidth: 56
                    Accessible.name: "Month before"
                    onClicked: root.go(-1)
                }
                Text {
                    objectName: "month.title"
                    anchors.centerIn: parent
                    text: root.month.title
                    color: AppTheme.darkText
                    font.pixelSize: 20
                    font.bold: true
                }
                AppButton {
                    objectName: "month.after"
                    anchors.right: parent.right
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "›"
                    font.pixelSize: 30
                    implicitWidth: 56
                    Accessible.name: "Month after"
                    onClicked: root.go(1)
                }
            }

            Row {
                width: parent.width
                Repeater {
                    model: ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
                    Text {
                        required property string modelData
                        width: column.width / 7
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 13
                    }
                }
            }

            Grid {
                id: grid
                width: parent.width
                columns: 7
                rowSpacing: 4
                Repeater {
                    model: root.month.cells
                    Item {
                        required property var modelData
                        width: grid.width / 7
                        height: root.narrow ? 76 : 60
                        PickTile {
                            objectName: "month.day." + parent.modelData.key
                            visible: parent.modelData.key !== ""
                            anchors.fill: parent
                            anchors.leftMargin: 2
                            anchors.rightMargin: 2
                            label: parent.modelData.key !== "" ? String(parent.modelData.day) : ""
                            count: parent.modelData.count
                            stacked: root.narrow
                            muted: parent.modelData.muted === true
                            selected: parent.modelData.key === root.dayKey
                            onTapped: root.answer(parent.modelData.key)
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: 56
                Text {
                    objectName: "month.totals"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.month.totals
                    color: AppTheme.darkText
                    font.pixelSize: 16
                    font.weight: Font.ExtraBold
                }
                AppButton {
                    objectName: "month.back"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "Back"
                    onClicked: root.answer(undefined)
                }
            }
        }
    }
}
