import QtQuick
import QtQuick.Shapes
import Tavrin.Core

// The hub symbol: 21 rays round a disc, in one colour.
Item {
    id: root

    property color color: AppPalette.signalRed

    implicitWidth: 20
    implicitHeight: 20

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: root.color
            PathPolyline {
                path: HubStatus.starOutline(Math.min(root.width, root.height))
            }
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(root.width, root.height) * 0.48
        height: width
        radius: width / 2
        color: root.color
    }
}
