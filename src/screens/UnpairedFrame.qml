import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The application frame of an unpaired device: title "Tavrin", a dark colour scheme from the theme's primary
// colour, English only, and the unpaired home as its first page.
Page {
    id: frame

    // The theme's primary colour.
    property color primary: AppColors.primary
    readonly property alias stack: stack

    objectName: "unpairedFrame"
    title: "Tavrin"
    locale: Qt.locale("en_US")
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    palette.window: "#101418"
    palette.windowText: "#F3F4F6"
    palette.base: "#161B22"
    palette.alternateBase: "#1C2128"
    palette.text: "#F3F4F6"
    palette.button: "#1F2630"
    palette.buttonText: "#F3F4F6"
    palette.brightText: "#FFFFFF"
    palette.highlight: primary
    palette.highlightedText: "#FFFFFF"
    palette.mid: "#30363D"
    palette.dark: "#0B0F14"
    palette.light: "#2D333B"

    background: Rectangle { color: "#101418" }

    StackView {
        id: stack
        objectName: "unpairedStack"
        anchors.fill: parent
        initialItem: UnpairedHome {}
    }
}
