import QtQuick
import Tavrin.Core

// The top shortcuts of the wide layout: the categories placed "top", 140 px keys that open and close their page.
// A long press anywhere opens the till layout (a manager signs in first).
Item {
    id: strip

    required property QtObject register

    objectName: "register.topStrip"
    height: visible ? 56 : 0

    Customisable {
        partId: "sales.topStrip"
        label: "Top shortcuts"
        anchors.fill: parent

        Rectangle {
            width: strip.width
            height: 56
            color: AppTheme.darkSurface

            Flickable {
                anchors.fill: parent
                contentWidth: keys.width + 16
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: keys
                    x: 8
                    y: 4
                    spacing: 8
                    Repeater {
                        model: strip.register.picker.topSlots
                        delegate: Rectangle {
                            id: key
                            required property var modelData
                            width: 140
                            height: 48
                            radius: 10
                            color: modelData.selected ? AppColors.primary : Qt.rgba(AppColors.primary.r, AppColors.primary.g, AppColors.primary.b, 0.18)
                            Text {
                                anchors.centerIn: parent
                                width: parent.width - 12
                                horizontalAlignment: Text.AlignHCenter
                                text: key.modelData.label
                                color: key.modelData.selected ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
                                font.pixelSize: 14 * AppTheme.textFactor
                                font.weight: Font.Black
                                elide: Text.ElideRight
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: strip.register.togglePage(key.modelData.id)
                                onPressAndHold: strip.register.editLayout()
                            }
                        }
                    }
                }
            }
        }
    }
}
