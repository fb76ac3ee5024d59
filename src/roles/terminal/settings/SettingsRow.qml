import QtQuick
import QtQuick.Controls
import Tavrin.Core

// One dense row of a settings card: the label small and grey, the value below it in bold. `tone` colours the
// value: "good" green, "bad" red, "plain" the text colour. With `copyable` the row ends in a copy button
// ("Copy") that says `copyRequested`.
Item {
    id: row

    property string label: ""
    property string value: ""
    property string tone: "plain"
    property bool copyable: false
    signal copyRequested()

    width: parent ? parent.width : 480
    implicitHeight: Math.max(64, texts.implicitHeight + 20)
    height: implicitHeight

    Column {
        id: texts
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - x - (copy.visible ? copy.width + 16 : 18)
        spacing: 2

        Text {
            width: parent.width
            text: row.label
            font.pixelSize: 13
            color: AppTheme.darkTextMuted
            elide: Text.ElideRight
        }
        Text {
            objectName: row.objectName !== "" ? row.objectName + ".value" : ""
            width: parent.width
            text: row.value
            font.pixelSize: 16
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            color: row.tone === "good" ? AppTheme.readable(AppPalette.deepGreen, AppTheme.darkSurface)
                 : row.tone === "bad" ? AppTheme.readable(AppPalette.red700, AppTheme.darkSurface)
                 : AppTheme.darkText
        }
    }

    AppButton {
        id: copy
        objectName: row.objectName !== "" ? row.objectName + ".copy" : ""
        visible: row.copyable
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        kind: "text"
        backdrop: AppTheme.darkSurface
        text: "Copy"
        ToolTip.text: "Copy"
        ToolTip.visible: hovered
        onClicked: row.copyRequested()
    }
}
