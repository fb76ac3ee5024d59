import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Manager

// The manager console: the branch in the header, "Paid extras" and "Sign out" beside it, and five views that are
// all made when the console opens and kept while the manager moves between them.
FocusScope {
    id: root

    property QtObject session: Shell.manager
    // Prices are shown and typed in the shop's currency: the one this device was given.
    property string currency: Shell.device && Shell.device.currency ? Shell.device.currency : ""
    property int current: 0
    // The menu view's picker (tests hand in their own).
    property QtObject picker: null
    readonly property var destinations: ["Today", "Menu", "Tables", "Staff", "Devices"]
    signal closed()

    objectName: "managerApp"
    focus: true

    // The screen takes the keyboard focus when shown, so the back key and Escape reach it.
    ScreenFocus {}
    Keys.onEscapePressed: event => { root.goBack(); event.accepted = true }
    Keys.onBackPressed: event => { root.goBack(); event.accepted = true }

    function goBack() {
        if (stack.depth > 1)
            stack.pop()
        else
            root.closed()
    }

    function signOut() {
        if (root.session && root.session.signOutNow)
            root.session.signOutNow()
        else
            root.closed()
    }

    Connections {
        target: root.session
        ignoreUnknownSignals: true
        function onSignedOut() { root.closed() }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.darkBackground
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: consoleView
    }

    Component {
        id: extras
        ManagerOptionsScreen {
            session: root.session
            currency: root.currency
            onBack: stack.pop()
        }
    }

    Item {
        id: consoleView

        Rectangle {
            id: header
            width: parent.width
            height: 72
            color: AppTheme.darkSurface

            AppButton {
                objectName: "console.close"
                backdrop: AppTheme.darkSurface
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                kind: "text"
                text: "←"
                onClicked: root.closed()
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                x: 136
                width: parent.width - 136 - actions.width - 16
                Text {
                    objectName: "console.branch"
                    width: parent.width
                    text: root.session && root.session.tenantName !== "" ? root.session.tenantName : "Manager"
                    color: AppTheme.darkText
                    font.pixelSize: AppTheme.appBarTitleSize
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "console.manager"
                    width: parent.width
                    visible: root.session !== null && root.session.managerName !== ""
                    text: root.session ? root.session.managerName + " · " + root.session.staffRole.toUpperCase() : ""
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                AppButton {
                    objectName: "console.extras"
                    backdrop: AppTheme.darkSurface
                    kind: "text"
                    text: "Paid extras"
                    ToolTip.visible: hovered
                    ToolTip.text: "Paid extras"
                    onClicked: stack.push(extras)
                }
                AppButton {
                    objectName: "console.signOut"
                    backdrop: AppTheme.darkSurface
                    kind: "text"
                    text: "Sign out"
                    ToolTip.visible: hovered
                    ToolTip.text: "Sign out"
                    onClicked: root.signOut()
                }
            }
        }

        StackLayout {
            id: views
            anchors.top: header.bottom
            anchors.bottom: bar.top
            width: parent.width
            currentIndex: root.current

            TodayView { session: root.session; currency: root.currency }
            ManagerMenuScreen { session: root.session; picker: root.picker; currency: root.currency }
            ManagerTablesScreen { session: root.session }
            ManagerStaffScreen { session: root.session }
            ManagerDevicesScreen { session: root.session }
        }

        Rectangle {
            id: bar
            anchors.bottom: parent.bottom
            width: parent.width
            height: 64
            color: AppTheme.darkSurface

            Row {
                anchors.fill: parent
                Repeater {
                    model: root.destinations
                    delegate: AppButton {
                        required property string modelData
                        required property int index
                        objectName: "console.tab." + modelData
                        width: bar.width / root.destinations.length
                        height: bar.height
                        kind: root.current === index ? "filled" : "text"
                        backdrop: AppTheme.darkSurface
                        text: modelData
                        onClicked: root.current = index
                    }
                }
            }
        }
    }
}
