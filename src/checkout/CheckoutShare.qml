import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// "This share": the plates ticked for the next payment, their food, discount and service, and what to take.
Rectangle {
    id: share

    required property QtObject checkout
    readonly property var v: checkout ? checkout.view : ({})
    readonly property var s: v.share || ({ lines: [], rows: [] })

    radius: 14
    color: AppTheme.darkSurface
    border.width: 1
    border.color: AppTheme.darkLine
    clip: true

    component ShareRow: RowLayout {
        property string label: ""
        property string value: ""
        width: parent.width
        Text { Layout.fillWidth: true; text: parent.label; color: AppTheme.darkTextMuted; font.pixelSize: 14; elide: Text.ElideRight }
        Text { text: parent.value; color: AppTheme.darkText; font.pixelSize: 14; font.weight: Font.Bold }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 12
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: content
            width: parent.width
            spacing: 6
            RowLayout {
                width: parent.width
                Text { Layout.fillWidth: true; text: "This share"; color: AppTheme.darkText; font.pixelSize: 16; font.weight: Font.Black }
                Text { text: share.s.count || ""; color: AppTheme.darkTextMuted; font.pixelSize: 13 }
            }
            Text {
                visible: share.s.lines.length === 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Tap the plates this person had."
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
            }
            Repeater {
                model: share.s.lines
                delegate: Column {
                    required property var modelData
                    width: content.width
                    RowLayout {
                        width: parent.width
                        Text { text: "1× "; color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface); font.pixelSize: 14; font.weight: Font.ExtraBold }
                        Text { Layout.fillWidth: true; text: modelData.name; color: AppTheme.darkText; font.pixelSize: 14; elide: Text.ElideRight }
                        Text { text: modelData.amount; color: AppTheme.darkText; font.pixelSize: 14 }
                    }
                    Text { visible: modelData.chosen !== ""; text: modelData.chosen; color: AppTheme.darkTextMuted; font.pixelSize: 13 }
                    Text { visible: modelData.off !== ""; text: modelData.off; color: AppPalette.green400; font.pixelSize: 13 }
                }
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.darkLine; visible: share.s.lines.length > 0 }
            Repeater {
                model: share.s.lines.length > 0 ? share.s.rows : []
                delegate: ShareRow {
                    required property var modelData
                    label: modelData.label
                    value: modelData.value
                }
            }
            RowLayout {
                visible: share.s.lines.length > 0 && share.s.serviceShown === true
                width: parent.width
                Text {
                    Layout.fillWidth: true
                    text: share.s.serviceLabel || ""
                    color: AppTheme.darkTextMuted
                    opacity: share.s.serviceOn ? 1 : 0.75
                    font.strikeout: !share.s.serviceOn
                    font.pixelSize: 14
                }
                AppButton {
                    objectName: "shareService"
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    enabled: share.s.serviceEnabled === true
                    text: share.s.serviceButton || ""
                    onClicked: share.checkout.serviceOnItems()
                }
                Text { text: share.s.serviceAmount || ""; color: share.s.serviceOn ? AppTheme.darkText : AppTheme.darkTextMuted; font.pixelSize: 14 }
            }
            ShareRow { visible: share.s.lines.length > 0 && (share.s.already || "") !== ""; label: "Already paid"; value: share.s.already || "" }
            RowLayout {
                visible: share.s.lines.length > 0
                width: parent.width
                Text { Layout.fillWidth: true; text: "TO TAKE"; color: AppTheme.darkText; font.pixelSize: 14; font.weight: Font.Bold }
                Text { text: share.s.toTake || ""; color: AppTheme.darkText; font.pixelSize: 22; font.weight: Font.Black }
            }
        }
    }
}
