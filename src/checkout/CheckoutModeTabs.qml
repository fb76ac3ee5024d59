import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// The split modes: five tabs on wide screens ("By person" pale and not tappable unless the lines carry more than
// one seat), four segments in the narrow layout's payment card (no "By person").
Item {
    id: tabs

    required property QtObject checkout
    property bool segments: false
    readonly property var v: checkout ? checkout.view : ({})
    readonly property var shown: (v.modes || []).filter(m => !tabs.segments || m.key !== "seat")

    implicitHeight: segments ? 52 : 62

    RowLayout {
        anchors.fill: parent
        spacing: 8
        Repeater {
            model: tabs.shown
            delegate: AppButton {
                required property var modelData
                objectName: "mode_" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: 48
                kind: modelData.current ? "filled" : "tonal"
                enabled: modelData.offered
                text: tabs.segments ? ({ whole: "Whole", equal: "Split", item: "By item", custom: "Custom" })[modelData.key]
                                    : modelData.label
                onClicked: tabs.checkout.switchMode(modelData.key)
            }
        }
    }
}
