import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Waiter

// The waiter app's first screen: the home when the shop does not ask staff to sign in or while someone is serving,
// otherwise "Who is serving?" with the menu's staff list (a tap asks the member's PIN). It follows the gate's state
// at every moment: the picker comes back as soon as nobody is serving.
Item {
    id: gate

    required property QtObject app
    readonly property QtObject st: app ? app.gate : null
    readonly property bool homeShown: st !== null && st.showHome

    objectName: "waiterStaffGate"

    Component.onCompleted: if (st) st.setScreen(gate)

    // The home's screens open their states as they are made: the app is theirs from the start.
    Component {
        id: homeScreens
        WaiterHome {
            app: gate.app
        }
    }
    Loader {
        id: home
        anchors.fill: parent
        active: gate.homeShown
        sourceComponent: homeScreens
    }

    Rectangle {
        objectName: "waiterPicker"
        anchors.fill: parent
        visible: !gate.homeShown
        color: AppPalette.white

        ScreenFocus {}

        Flickable {
            anchors.fill: parent
            contentHeight: column.height + 48
            clip: true

            Column {
                id: column
                y: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(460, gate.width - 32)
                spacing: 8

                Text {
                    objectName: "waiterPicker.heading"
                    width: parent.width
                    text: "Who is serving?"
                    color: AppPalette.gray900
                    font.pixelSize: WaiterType.heading
                    font.weight: Font.Black
                    wrapMode: Text.WordWrap
                }
                Text {
                    width: parent.width
                    text: "Pick your name, then your PIN."
                    color: AppPalette.gray600
                    font.pixelSize: WaiterType.body
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "waiterPicker.roster"
                    visible: gate.st !== null && gate.st.rosterEmpty
                    width: parent.width
                    topPadding: 12
                    text: "No staff in the roster yet — add them in the web panel under Staff."
                    color: AppPalette.amber800
                    font.pixelSize: WaiterType.body
                    wrapMode: Text.WordWrap
                }
                Repeater {
                    model: gate.st ? gate.st.staff : []
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "waiterPicker.member." + index
                        width: column.width
                        height: 72
                        radius: 12
                        color: touch.pressed ? AppPalette.gray100 : AppPalette.white
                        border.color: AppPalette.gray200
                        Rectangle {
                            id: badge
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 44
                            height: 44
                            radius: 22
                            color: AppColors.primary
                            Text {
                                anchors.centerIn: parent
                                text: row.modelData.badge
                                color: AppTheme.labelOn(AppColors.primary)
                                font.pixelSize: WaiterType.cardTitle
                                font.bold: true
                            }
                        }
                        Column {
                            anchors.left: badge.right
                            anchors.leftMargin: 12
                            anchors.right: chevron.left
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: parent.width
                                text: row.modelData.name
                                color: AppPalette.gray900
                                font.pixelSize: WaiterType.body
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: row.modelData.role
                                color: AppPalette.gray600
                                font.pixelSize: WaiterType.small
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "›"
                            color: AppPalette.gray600
                            font.pixelSize: WaiterType.heading
                        }
                        MouseArea {
                            id: touch
                            objectName: "waiterPicker.member." + row.index + ".touch"
                            anchors.fill: parent
                            enabled: gate.st !== null && !gate.st.asking
                            onClicked: gate.st.pick(row.index)
                        }
                    }
                }
            }
        }
    }
}
