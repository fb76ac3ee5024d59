import QtQuick
import QtQuick.Controls
import Tavrin.Shell

// The first page of an unpaired device: the stand-alone shop's till when one is signed in here and no sign-in
// flow holds the screen, otherwise the set-up page. The keyboard focus it is given goes on to that page.
FocusScope {
    id: home

    readonly property QtObject solin: Shell.solin
    readonly property bool showsTill: solin !== null && solin.showsTill
    // The frame's page stack, which the set-up page opens other pages on.
    readonly property StackView stack: StackView.view

    objectName: "unpairedHome"

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: home.showsTill ? solinHome : setup
    }

    Component {
        id: setup
        SetupScreen { stack: home.stack }
    }

    // The stand-alone home's files are loaded when it is shown.
    Component {
        id: solinHome
        Loader {
            focus: true
            source: "qrc:/Tavrin/Solin/SolinHome.qml"
        }
    }
}
