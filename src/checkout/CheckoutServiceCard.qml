import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The service charge switch and its rate (eat-in bills).
CheckoutSection {
    id: card

    required property QtObject checkout
    readonly property var v: checkout ? checkout.view : ({})

    title: "Service charge"

    RowLayout {
        width: parent.width
        spacing: 12
        Text {
            text: "%"
            color: card.v.serviceOn ? AppTheme.readable(AppColors.primary, AppTheme.darkSurface) : AppTheme.darkTextMuted
            font.pixelSize: 22
        }
        Column {
            Layout.fillWidth: true
            Text {
                width: parent.width
                text: card.v.serviceCardTitle || ""
                color: AppTheme.darkText
                font.pixelSize: 16
                font.weight: Font.Bold
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                text: card.v.serviceCardSubtitle || ""
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
        }
        Switch {
            objectName: "serviceSwitch"
            implicitWidth: 64
            implicitHeight: 48
            checked: card.v.serviceOn === true
            onToggled: card.checkout.setServiceOn(checked)
        }
    }
    RowLayout {
        visible: card.v.serviceOn === true
        width: parent.width
        Text { text: "0%"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
        Slider {
            objectName: "serviceRate"
            Layout.fillWidth: true
            implicitHeight: 48
            from: 0
            to: 20
            stepSize: 1
            snapMode: Slider.SnapAlways
            value: card.v.serviceRate || 0
            onMoved: card.checkout.setServiceRate(value)
        }
        Text { text: "20%"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
        Text {
            text: Math.round(card.v.serviceRate || 0) + "%"
            color: AppTheme.darkText
            font.pixelSize: 16
            font.weight: Font.Bold
        }
    }
}
