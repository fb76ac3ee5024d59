import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Waiter

// The waiter's handset, titled "Tavrin Waiter" in the till's look: its screen stack, opening on the staff gate,
// with the customise overlay over it, all of it scaled to the handset (`WaiterSized`). The role app's objects are
// named here for the screens below ("tableStore", "menuRepo", "registerHost", "floorHost", "waiterNav",
// "waiterStack"). The floor's pages (a table's round on the register, its bill, the table picker) open on the stack.
Rectangle {
    id: page

    required property QtObject app
    readonly property string title: app ? app.title : "Tavrin Waiter"
    readonly property QtObject tableStore: app ? app.tables : null
    readonly property QtObject menuRepo: app ? app.menuLink : null
    readonly property QtObject registerHost: app ? app.registerHost : null
    readonly property QtObject floorHost: app ? app.floorHost : null
    readonly property QtObject waiterNav: app ? app.nav : null
    readonly property Item waiterStack: stack

    function openPage(component, properties) {
        return stack.push(component, properties || {})
    }
    function closePage() {
        if (stack.depth > 1)
            stack.pop()
    }

    objectName: "waiterApp"
    color: AppTheme.darkBackground

    WaiterSized {
        anchors.fill: parent

        CustomiseOverlay {
            anchors.fill: parent

            StackView {
                id: stack
                objectName: "waiterStack"
                anchors.fill: parent
                initialItem: WaiterStaffGate {
                    app: page.app
                }
            }
        }
    }

    // The navigation keys for the wide header of a round rung on the register.
    Component {
        id: menuKeys
        WaiterMenuButton {}
    }

    // The floor's pages: each hands its answer back to the floor's host once it has gone.
    Component {
        id: registerPage
        Item {
            id: holder
            property int pageId: -1
            property string tabId: ""
            objectName: "waiterRoundPage"
            Loader {
                anchors.fill: parent
                Component.onCompleted: setSource("qrc:/Tavrin/Register/RegisterScreen.qml",
                                                 { tabId: holder.tabId, orderOnly: true,
                                                   host: page.registerHost, waiterMenu: menuKeys })
            }
            Connections {
                target: holder.children.length > 0 ? holder.children[0].item : null
                ignoreUnknownSignals: true
                function onLeaveRequested() { page.closePage() }
                function onCloseRequested() { page.closePage() }
            }
            StackView.onRemoved: if (page.floorHost) page.floorHost.pageClosed(pageId, undefined)
        }
    }
    Connections {
        target: page.floorHost
        function onPageRequested(pageId, kind, args) {
            const given = { pageId: pageId, host: page.floorHost, navigator: page }
            if (kind === "bill")
                page.openPage(Qt.resolvedUrl("qrc:/Tavrin/Floor/FloorBillPage.qml"), given)
            else if (kind === "pick")
                page.openPage(Qt.resolvedUrl("qrc:/Tavrin/Floor/FloorPickPage.qml"),
                              Object.assign(given, { title: args.title || "", note: args.note || "" }))
            else if (kind === "register")
                page.openPage(registerPage, { pageId: pageId, tabId: args.tabId || "" })
            else
                page.floorHost.pageClosed(pageId, undefined)
        }
    }
}
