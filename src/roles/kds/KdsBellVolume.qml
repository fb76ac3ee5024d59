import QtQuick
import QtQuick.Controls
import Tavrin.Core

// "Bell volume": a slider from 0 to the alarm's maximum between a quiet and a loud speaker, in whole steps.
// Letting go sets the level and rings the bell once, so the kitchen hears it; "Done" closes it.
AppDialog {
    id: dialog

    property int level: 0
    property int maximum: 0

    objectName: "kdsBellVolume"
    title: "Bell volume"
    confirmText: "Done"
    maxWidth: 480

    function show(level, maximum) {
        dialog.maximum = Math.max(0, maximum)
        dialog.level = Math.max(0, Math.min(level, dialog.maximum))
        slider.value = dialog.level
        open()
    }

    Row {
        width: parent ? parent.width : 400
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "♪"
            color: AppTheme.darkText
            font.pixelSize: 20
        }
        Slider {
            id: slider
            objectName: "kdsVolumeSlider"
            width: parent.width - 80
            height: 48
            from: 0
            to: dialog.maximum
            stepSize: dialog.maximum >= 1 ? 1 : 0
            snapMode: Slider.SnapAlways
            onPressedChanged: {
                if (!pressed) {
                    Bell.setVolumeNow(Math.round(value))
                    Bell.ringNow(1, false)
                }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "♫"
            color: AppTheme.darkText
            font.pixelSize: 20
        }
    }
}
