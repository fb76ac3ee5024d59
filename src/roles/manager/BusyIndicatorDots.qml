import QtQuick
import Tavrin.Core

// Three dots that pulse while something loads.
Row {
    spacing: 8
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            width: 12
            height: 12
            radius: 6
            color: AppTheme.darkTextMuted
            SequentialAnimation on opacity {
                loops: Animation.Infinite
                PauseAnimation { duration: index * 150 }
                NumberAnimation { from: 1; to: 0.3; duration: 450 }
                NumberAnimation { from: 0.3; to: 1; duration: 450 }
            }
        }
    }
}
