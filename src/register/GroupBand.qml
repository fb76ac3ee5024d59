import QtQuick
import Tavrin.Core

// Foods or drinks (narrow layout): two buttons, the group shown filled in the primary colour.
Rectangle {
    id: band

    required property QtObject register

    objectName: "register.groupBand"
    height: visible ? 64 : 0
    color: AppTheme.darkSurface

    Row {
        x: 8
        y: 8
        spacing: 8
        Repeater {
            model: [{ label: "Foods", group: "food" }, { label: "Drinks", group: "drink" }]
            delegate: Rectangle {
                id: button
                required property var modelData
                readonly property bool chosen: band.register.picker.group === modelData.group
                width: (band.width - 24) / 2
                height: 48
                radius: 12
                color: chosen ? AppColors.primary : Qt.rgba(AppColors.primary.r, AppColors.primary.g, AppColors.primary.b, 0.18)
                Behavior on color { ColorAnimation { duration: 180 } }
                Text {
                    anchors.centerIn: parent
                    text: button.modelData.label
                    color: button.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
                    font.pixelSize: 16 * AppTheme.textFactor
                    font.weight: Font.Bold
                }
                MouseArea { anchors.fill: parent; onClicked: band.register.pickGroup(button.modelData.group) }
            }
        }
    }
}
