import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// Bringing the shop's last backup to this device, opened after a sign-in when the shop here is still empty. It
// looks for the backup after its first frame and always ends on the ready screen, which takes its place.
FocusScope {
    id: screen

    readonly property alias state: restore
    readonly property StackView stack: StackView.view
    readonly property bool shown: stack !== null && (StackView.status === StackView.Active || StackView.status === StackView.Activating)

    objectName: "solinRestore"

    SolinRestoreState {
        id: restore
        onCloseRequested: if (screen.shown) screen.stack.pop()
        onReadyRequested: rows => { if (screen.shown) screen.stack.replace(screen, ready, { "rows": rows }) }
        onNotice: (text, ms) => Solin.showNotice(text, ms)
    }
    Component {
        id: ready
        SolinReadyScreen {}
    }

    Component.onCompleted: Qt.callLater(restore.look)

    ScreenFocus {}
    // Nothing done here can be undone by going back: the owner chooses on the page.
    Keys.onBackPressed: event => { event.accepted = true }
    Keys.onEscapePressed: event => { event.accepted = true }

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: restore.stage === "looking" ? looking : restore.stage === "failed" ? failed : found
    }

    Component {
        id: looking
        SolinStepPage {
            objectName: "solin.restoreLooking"
            title: "Looking for your shop"
            lead: "Checking for the last backup of your shop…"
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: true
                palette.dark: SolinColors.accent
            }
        }
    }

    Component {
        id: failed
        SolinStepPage {
            objectName: "solin.restoreFailed"
            title: "Could not look for a backup"
            lead: "If this shop was set up on another device, its last backup can be brought here once the internet is back."
            actions: [
                SolinErrorText { objectName: "solin.error"; message: restore.error },
                SolinPrimaryButton {
                    objectName: "solin.restoreRetry"
                    text: "Try again"
                    onClicked: restore.look()
                },
                SolinQuietButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "solin.carryOn"
                    text: "Carry on without it"
                    onClicked: restore.carryOn()
                }
            ]
        }
    }

    Component {
        id: found
        SolinStepPage {
            objectName: "solin.restoreFound"
            title: "Restore your shop from the last backup"
            lead: restore.lead
            SolinNote {
                icon: "ℹ"
                text: "Your Dojo key is never in a backup. If you take cards on Dojo, add the key again in Card machine afterwards."
            }
            actions: [
                SolinErrorText { objectName: "solin.error"; message: restore.error },
                SolinPrimaryButton {
                    objectName: "solin.restore"
                    text: restore.stage === "restoring" ? "Restoring…" : "Restore my shop"
                    enabled: restore.stage === "found"
                    onClicked: restore.restore()
                },
                SolinQuietButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "solin.newShopInstead"
                    text: "Start with a new shop instead"
                    enabled: restore.stage === "found"
                    onClicked: restore.carryOn()
                }
            ]
        }
    }
}
