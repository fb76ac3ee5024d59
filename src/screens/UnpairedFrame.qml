import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The application frame of an unpaired device: title "Tavrin", the application's dark look (its palette is set
// once for the whole application), English only, and the unpaired home as its first page.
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

    background: Rectangle { color: AppTheme.darkBackground }

    StackView {
        id: stack
        objectName: "unpairedStack"
        anchors.fill: parent
        initialItem: UnpairedHome {}
    }
}
