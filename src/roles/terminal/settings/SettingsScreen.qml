import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Settings

// The till's settings, a page on the till's navigator (`PosTabs.openSettings`): the title bar with the build
// number, the rail of six sections on the left and the chosen section beside it; only the section on view is
// built. It opens its other pages on the same navigator: the people, the floor editor, the pairing screen and the
// printer screen (by its address, so nothing links to it; when it cannot be made a notice says so). Going back
// closes it.
Rectangle {
    id: page

    // The till (its role app).
    property QtObject app: null
    // The till's navigator: `openPage(component or address, properties)` gives the page opened.
    property var navigator: null
    readonly property alias settings: screenState

    objectName: "settingsScreen"
    color: AppTheme.darkBackground

    SettingsScreenState {
        id: screenState
        app: page.app
        shell: Shell
        screen: page
        onNotice: (text, ms, error) => notice.show(text, ms, error)
    }

    ScreenFocus {}
    Keys.onEscapePressed: event => { page.close(); event.accepted = true }
    Keys.onBackPressed: event => { page.close(); event.accepted = true }

    function close() { Nav.popSafely(page) }
    function goHome() {
        const view = page.StackView.view
        if (view)
            view.pop(null)
    }
    function open(what, properties) {
        return page.navigator ? page.navigator.openPage(what, properties || {}) : null
    }
    function openPeople() { open(peoplePage, { settings: screenState }) }
    function openFloor() { open(floorPage, { settings: screenState }) }
    function openPairing() { open(Qt.resolvedUrl("qrc:/Tavrin/Screens/SetupScreen.qml")) }
    // A page of another module by its address; a notice when it cannot be made here.
    function openByAddress(address) {
        const component = Qt.createComponent(address)
        if (component.status !== Component.Ready) {
            screenState.printing.notAvailable(component.errorString())
            return null
        }
        const opened = open(component)
        if (opened && "app" in opened)
            opened.app = page.app
        return opened
    }

    Component {
        id: peoplePage
        StaffSettingsScreen {}
    }
    Component {
        id: floorPage
        FloorSettingsScreen {}
    }

    Connections {
        target: screenState.printing
        ignoreUnknownSignals: true
        function onOpenRequested(address) { page.openByAddress(address) }
    }

    // The title bar.
    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: AppTheme.darkSurface

        AppButton {
            id: back
            objectName: "settings.back"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "←"
            onClicked: page.close()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Settings"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Text {
            objectName: "settings.build"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            visible: screenState.buildLabel !== ""
            text: screenState.buildLabel
            color: AppTheme.darkTextMuted
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }

    // The rail of sections.
    Rectangle {
        id: rail
        objectName: "settings.rail"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: 116
        color: AppTheme.darkSurface

        Column {
            y: 8
            width: parent.width
            spacing: 2
            Repeater {
                model: screenState.sections
                delegate: Item {
                    id: destination
                    required property int index
                    required property string modelData
                    readonly property bool chosen: screenState.section === index
                    objectName: "settings.section_" + modelData
                    width: rail.width
                    height: 64

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 6
                        radius: 12
                        color: destination.chosen ? AppColors.primary : "transparent"
                    }
                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 16
                        horizontalAlignment: Text.AlignHCenter
                        text: destination.modelData
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        font.weight: destination.chosen ? Font.ExtraBold : Font.DemiBold
                        color: destination.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
                    }
                    MouseArea {
                        objectName: "settings.sectionTouch_" + destination.modelData
                        anchors.fill: parent
                        onClicked: screenState.section = destination.index
                    }
                }
            }
        }
    }

    // The section on view.
    Flickable {
        id: body
        objectName: "settings.body"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: rail.right
        anchors.right: parent.right
        contentHeight: sectionLoader.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Loader {
            id: sectionLoader
            objectName: "settings.section"
            x: 24
            y: 20
            width: Math.min(body.width - 48, 760)
            active: screenState.ready
            sourceComponent: [staffSection, deviceSection, roomSection, shopSection, printingSection,
                              paymentsSection][screenState.section]
            onLoaded: body.contentY = 0
        }
    }

    Component { id: staffSection; StaffSection { section: screenState.staff; screen: page } }
    Component { id: deviceSection; DeviceSection { section: screenState.device; screen: page } }
    Component { id: roomSection; RoomSection { section: screenState.room } }
    Component { id: shopSection; ShopSection { section: screenState.shop; screen: page } }
    Component { id: printingSection; PrintingSection { section: screenState.printing } }
    Component { id: paymentsSection; PaymentsSection { section: screenState.payments } }

    SettingsNotice { id: notice }
}
