import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The customise bar at the bottom of the till while customise mode is on: what is selected, keys to move it back
// or on, hide or show it, reset everything, and finish. Nothing outside customise mode.
Item {
    id: root

    readonly property bool narrow: width < 560
    readonly property bool moves: TillCustomise.selectedIndex > 0 || TillCustomise.canMoveOn
    readonly property string message: {
        if (!TillCustomise.hasSelection) {
            return TillCustomise.hiddenCount > 0
                    ? "Customising: " + TillCustomise.hiddenCount + " hidden. Tap a key or a tab to choose it"
                    : "Customising: tap a key or a tab to choose it"
        }
        return TillCustomise.selectedLabel + (TillCustomise.selectedHidden ? " (hidden)" : "")
    }

    visible: TillCustomise.editing
    implicitWidth: 640
    implicitHeight: visible ? bar.implicitHeight + 16 : 0

    component IconKey: Rectangle {
        id: key
        property string glyph: ""
        property string name: ""
        signal tapped()
        implicitWidth: AppTheme.touchTarget
        implicitHeight: AppTheme.touchTarget
        radius: 8
        // A disabled key is drawn faintly, its arrow still readable.
        color: enabled ? AppColors.primary : Qt.tint(bar.color, Qt.rgba(1, 1, 1, 0.12))
        Accessible.role: Accessible.Button
        Accessible.name: key.name
        Text {
            anchors.centerIn: parent
            text: key.glyph
            color: key.enabled ? AppTheme.labelOn(key.color) : AppTheme.readable(AppTheme.darkTextMuted, key.color)
            font.pixelSize: 22
            font.bold: true
        }
        MouseArea {
            anchors.fill: parent
            enabled: key.enabled
            onClicked: key.tapped()
        }
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        implicitHeight: layout.implicitHeight + 20
        height: implicitHeight
        radius: 14
        color: AppPalette.gray800

        GridLayout {
            id: layout
            anchors.fill: parent
            anchors.margins: 10
            columns: root.narrow && TillCustomise.hasSelection ? 1 : 2
            rowSpacing: 8
            columnSpacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    visible: !TillCustomise.hasSelection
                    text: "☰"
                    color: "white"
                    font.pixelSize: 18
                }
                Text {
                    objectName: "customiseText"
                    Layout.fillWidth: true
                    text: root.message
                    color: "white"
                    font.pixelSize: 16
                    font.bold: TillCustomise.hasSelection
                    wrapMode: Text.WordWrap
                }
                AppButton {
                    // On a narrow bar "Done" stands beside the label.
                    objectName: "customiseDoneTop"
                    visible: root.narrow && TillCustomise.hasSelection
                    text: "Done"
                    colour: AppTheme.success
                    onClicked: TillCustomise.finish()
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                IconKey {
                    objectName: "customiseMoveBack"
                    visible: TillCustomise.hasSelection && root.moves
                    name: "Move back"
                    glyph: TillCustomise.selectedVertical ? "↑" : "←"
                    enabled: TillCustomise.canMoveBack
                    onTapped: TillCustomise.moveSelected(-1)
                }
                IconKey {
                    objectName: "customiseMoveOn"
                    visible: TillCustomise.hasSelection && root.moves
                    name: "Move on"
                    glyph: TillCustomise.selectedVertical ? "↓" : "→"
                    enabled: TillCustomise.canMoveOn
                    onTapped: TillCustomise.moveSelected(1)
                }
                AppButton {
                    objectName: "customiseHide"
                    visible: TillCustomise.hasSelection && TillCustomise.canHide
                    kind: "tonal"
                    text: TillCustomise.selectedHidden ? "Show" : "Hide"
                    onClicked: TillCustomise.toggle(TillCustomise.selectedId)
                }
                AppButton {
                    objectName: "customiseReset"
                    visible: !TillCustomise.hasSelection && TillCustomise.changedAny
                    kind: "text"
                    colour: AppTheme.darkText
                    backdrop: bar.color
                    text: "Reset"
                    onClicked: TillCustomise.reset()
                }
                AppButton {
                    objectName: "customiseDone"
                    visible: !(root.narrow && TillCustomise.hasSelection)
                    text: "Done"
                    colour: AppTheme.success
                    onClicked: TillCustomise.finish()
                }
            }
        }
    }
}
