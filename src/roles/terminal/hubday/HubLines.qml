import QtQuick
import Tavrin.Core

// An opened order's lines on a pale ground: each line's quantity, name with its options, removals and note, its
// station and its amount; then the order's note and allergens as warnings.
Rectangle {
    id: root

    property var lines: []
    property string note: ""
    property string allergens: ""
    readonly property color ground: AppPalette.linesGround

    color: ground
    implicitHeight: column.height + 12

    Column {
        id: column
        x: 12
        y: 6
        width: parent.width - 24
        spacing: 6
        Repeater {
            model: root.lines
            delegate: Row {
                required property var modelData
                width: column.width
                spacing: 6
                Text {
                    width: 34
                    text: modelData.qty
                    font.pixelSize: 14
                    font.bold: true
                    font.family: "DejaVu Sans Mono"
                    color: AppTheme.readable(AppPalette.nearBlack, root.ground)
                }
                Column {
                    width: column.width - 34 - 90 - 64 - 18
                    Text {
                        width: parent.width
                        text: modelData.name
                        font.pixelSize: 14
                        color: AppTheme.readable(AppPalette.nearBlack, root.ground)
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: modelData.options
                        font.pixelSize: 13
                        color: AppTheme.readable(AppPalette.hubMuted, root.ground)
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: modelData.removed
                        font.pixelSize: 13
                        font.bold: true
                        color: AppTheme.readable(AppPalette.hubBrown, root.ground)
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        text: modelData.note
                        font.pixelSize: 13
                        font.italic: true
                        color: AppTheme.readable(AppPalette.hubMuted, root.ground)
                        wrapMode: Text.WordWrap
                    }
                }
                Text {
                    width: 90
                    text: modelData.station
                    font.pixelSize: 13
                    color: AppTheme.readable(AppPalette.hubMuted, root.ground)
                    elide: Text.ElideRight
                }
                Text {
                    width: 64
                    horizontalAlignment: Text.AlignRight
                    text: modelData.amount
                    font.pixelSize: 14
                    color: AppTheme.readable(AppPalette.nearBlack, root.ground)
                }
            }
        }
        Text {
            width: column.width
            visible: root.note !== ""
            text: root.note
            font.pixelSize: 13
            font.bold: true
            color: AppTheme.readable(AppPalette.hubBrown, root.ground)
            wrapMode: Text.WordWrap
        }
        Text {
            width: column.width
            visible: root.allergens !== ""
            text: root.allergens
            font.pixelSize: 13
            font.bold: true
            color: AppTheme.readable(AppPalette.hubBrown, root.ground)
            wrapMode: Text.WordWrap
        }
    }
}
