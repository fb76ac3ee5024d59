import QtQuick

// A dish advert's name and price across the foot of the screen, over a shade: the name in capitals (two lines at
// most) and the price, with the was-price struck through beside it when it was higher. `item` is the slide's dish
// and `money` the state that formats prices in the shop's currency.
Item {
    id: card

    property var item: ({})
    property QtObject money: null

    readonly property real price: item && item.price !== undefined ? item.price : 0
    readonly property bool reduced: item && item.wasPrice !== undefined && item.wasPrice > price

    height: column.implicitHeight + 96 + 64

    function format(amount) { return money ? money.money(amount) : amount.toFixed(2) }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
        }
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 64
        spacing: 18

        Text {
            objectName: "priceName"
            width: parent.width
            text: card.item && card.item.name ? card.item.name.toUpperCase() : ""
            color: "white"
            font.pixelSize: 68
            font.weight: 800
            font.letterSpacing: 1.5
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
        }

        Row {
            spacing: 24

            Text {
                id: priceText
                objectName: "pricePrice"
                text: card.format(card.price)
                color: "white"
                font.pixelSize: 84
                font.weight: Font.Black
            }

            Text {
                objectName: "priceWas"
                visible: card.reduced
                anchors.baseline: priceText.baseline
                text: card.reduced ? card.format(card.item.wasPrice) : ""
                color: Qt.rgba(1, 1, 1, 0.54)
                font.pixelSize: 48
                font.weight: 600
                font.strikeout: true
            }
        }
    }
}
