import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kitchen

// Who is on the pass: the staff roster as cards, each opening the staff PIN sheet (6 digits for a manager or an
// owner, 4 for everyone else). An accepted PIN opens the kitchen display until the role app ends; a device that
// does not ask for sign-in goes straight to it. There is no sign-out.
FocusScope {
    id: gate

    required property QtObject app
    readonly property bool open: app ? app.gateOpen : false
    readonly property int members: app && app.roster ? app.roster.count : 0

    objectName: "kdsStaffGate"
    focus: true

    function ask(row) {
        if (!row || !gate.app)
            return
        const id = row.id
        const name = row.name
        Staff.askStaffPin(gate, row.member, {
            digits: row.digits,
            onNewHash: function(hash) { if (gate.app) gate.app.storePinHash(id, hash) }
        }).then(function(ok) {
            if (ok === true && gate.app)
                gate.app.signIn(name)
        })
    }

    Loader {
        objectName: "kdsScreenLoader"
        anchors.fill: parent
        active: gate.open
        focus: gate.open
        sourceComponent: Component {
            KdsScreen {
                app: gate.app
                kds: gate.app ? gate.app.screen : null
            }
        }
    }

    Flickable {
        id: signIn
        objectName: "kdsSignIn"
        anchors.fill: parent
        visible: !gate.open
        contentHeight: page.implicitHeight + 64
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: page
            width: Math.min(520, signIn.width - 32)
            x: Math.round((signIn.width - width) / 2)
            y: Math.max(32, Math.round((signIn.height - implicitHeight) / 2))
            spacing: 12

            Text {
                objectName: "gateHeading"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Who is on the pass?"
                color: "white"
                font.pixelSize: 32
                font.weight: Font.Black
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "gateSubheading"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Pick your name, then your PIN."
                color: AppPalette.gray400
                font.pixelSize: 18
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "gateEmpty"
                visible: gate.members === 0
                width: parent.width
                topPadding: 16
                horizontalAlignment: Text.AlignHCenter
                text: "No kitchen staff in the roster yet — add them in the web panel under Staff."
                color: AppPalette.gray400
                font.pixelSize: 18
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 8; visible: gate.members > 0 }
            Repeater {
                model: gate.app ? gate.app.roster : null
                delegate: AbstractButton {
                    id: card
                    required property var row
                    required property string rowKey
                    objectName: "gateMember." + rowKey
                    width: page.width
                    height: 76
                    focusPolicy: Qt.NoFocus
                    onClicked: gate.ask(row)
                    background: Rectangle {
                        radius: 14
                        color: card.down ? AppPalette.stone800 : AppPalette.stone900
                        border.color: AppPalette.white20
                    }
                    contentItem: Item {
                        Rectangle {
                            id: avatar
                            width: 48
                            height: 48
                            radius: 24
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            color: AppPalette.amber400
                            Text {
                                objectName: "gateAvatar." + card.rowKey
                                anchors.centerIn: parent
                                text: card.row.letter
                                color: AppPalette.stone950
                                font.pixelSize: 22
                                font.weight: Font.Black
                            }
                        }
                        Column {
                            anchors.left: avatar.right
                            anchors.leftMargin: 14
                            anchors.right: chevron.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: parent.width
                                text: card.row.name
                                color: "white"
                                font.pixelSize: 20
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: card.row.role
                                color: AppPalette.gray400
                                font.pixelSize: 16
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "›"
                            color: AppPalette.gray400
                            font.pixelSize: 32
                        }
                    }
                }
            }
        }
    }
}
