import QtQuick
import Tavrin.Core

// Eat in or take away for a counter ticket (narrow layout): two serve buttons 10 px apart.
Item {
    id: bar

    required property QtObject register

    objectName: "register.serveBar"
    height: visible ? 68 : 0

    Row {
        x: 8
        y: 8
        spacing: 10
        ServeButton {
            width: (bar.width - 26) / 2
            label: "Take away"
            selected: !bar.register.ticket.eatIn
            onTapped: bar.register.setServeMode(false)
        }
        ServeButton {
            width: (bar.width - 26) / 2
            label: bar.register.ticket.eatInLabel
            selected: bar.register.ticket.eatIn
            onTapped: bar.register.tapEatIn()
        }
    }
}
