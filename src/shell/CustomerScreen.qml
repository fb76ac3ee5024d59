import QtQuick
import Tavrin.Core
import Tavrin.Shell

// What the customer sees on the second monitor: a welcome, their order with its total, the amount to pay, and a
// thank-you. A change of phase cross-fades over 250 ms.
Rectangle {
    id: root

    property QtObject display: Shell.customerDisplay
    readonly property string phase: display ? display.phase : "idle"

    objectName: "customerScreen"
    color: AppPalette.night
    clip: true

    component Phase: Item {
        required property string name
        property string current
        anchors.fill: parent
        opacity: current === name ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }

    Phase {
        name: "idle"
        current: root.phase
        objectName: "customerIdle"

        Column {
            anchors.centerIn: parent
            spacing: 20

            BrandLogo {
                objectName: "customerLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: CurrentBrand.logoUrl !== ""
                height: 140
                width: Math.min(root.width - 64, 560)
            }
            Text {
                objectName: "customerWordmark"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: CurrentBrand.logoUrl === ""
                text: CurrentBrand.wordmark.toUpperCase()
                color: "white"
                font.pixelSize: 64
                font.weight: Font.Black
                font.letterSpacing: 8
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Welcome"
                color: AppPalette.gray400
                font.pixelSize: 32
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 5
                radius: 2
                color: CurrentBrand.primaryColor
            }
        }
    }

    Phase {
        name: "sale"
        current: root.phase
        objectName: "customerSale"

        Rectangle {
            id: header
            width: parent.width
            height: 72
            color: CurrentBrand.primaryColor
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 32
                text: "Your order"
                // White, or near-black on a brand colour too light for white.
                color: AppTheme.labelOn(header.color)
                font.pixelSize: 30
                font.bold: true
            }
        }

        ListView {
            id: lines
            objectName: "customerLines"
            anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: footer.top }
            anchors.margins: 24
            clip: true
            spacing: 6
            model: root.display ? root.display.lines : null
            // The newest line stays in view; the oldest scroll off the top.
            onCountChanged: positionViewAtEnd()
            onHeightChanged: positionViewAtEnd()
            delegate: Rectangle {
                id: line
                required property int index
                required property int qty
                required property string name
                required property string options
                required property string price
                readonly property bool newest: line.index === lines.count - 1
                width: ListView.view.width
                height: row.implicitHeight + 16
                radius: 8
                color: newest ? Qt.rgba(1, 1, 1, 0.10) : "transparent"

                Column {
                    id: row
                    x: 12
                    y: 8
                    width: parent.width - 24
                    spacing: 4
                    Item {
                        width: parent.width
                        height: Math.max(nameText.implicitHeight, priceText.implicitHeight)
                        Text {
                            id: nameText
                            width: parent.width - priceText.implicitWidth - 16
                            text: line.qty + " × " + line.name
                            color: "white"
                            font.pixelSize: 26
                            elide: Text.ElideRight
                        }
                        Text {
                            id: priceText
                            anchors.right: parent.right
                            text: line.price
                            color: "white"
                            font.pixelSize: 26
                        }
                    }
                    Text {
                        visible: line.options !== ""
                        x: 28
                        width: parent.width - 28
                        text: line.options
                        color: AppPalette.gray400
                        font.pixelSize: 18
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        Item {
            id: footer
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 110
            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 24; rightMargin: 24 }
                height: 1
                color: AppPalette.gray700
            }
            Text {
                anchors { left: parent.left; leftMargin: 32; verticalCenter: parent.verticalCenter }
                text: "Total"
                color: AppPalette.gray400
                font.pixelSize: 28
            }
            Text {
                objectName: "customerTotal"
                anchors { right: parent.right; rightMargin: 32; verticalCenter: parent.verticalCenter }
                text: root.display ? root.display.total : ""
                color: "white"
                font.pixelSize: 52
                font.bold: true
            }
        }
    }

    Phase {
        name: "payment"
        current: root.phase
        objectName: "customerPayment"

        Column {
            anchors.centerIn: parent
            spacing: 16
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Amount to pay"
                color: AppPalette.gray400
                font.pixelSize: 32
            }
            Text {
                objectName: "customerAmount"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.display ? root.display.total : ""
                color: "white"
                font.pixelSize: 120
                font.bold: true
            }
        }
    }

    Phase {
        name: "thanks"
        current: root.phase
        objectName: "customerThanks"

        Column {
            anchors.centerIn: parent
            spacing: 16
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "✓"
                color: CurrentBrand.primaryColor
                font.pixelSize: 120
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Thank you"
                color: "white"
                font.pixelSize: 56
                font.bold: true
            }
        }
    }
}
