import QtQuick
import Tavrin.Core

// A count pill: the number and its label in one colour on a light tint of it.
Rectangle {
    id: pill

    property string label: ""
    property int number: 0
    property color tone: AppPalette.amber700
    property color backdrop: AppTheme.darkBackground

    readonly property color face: Qt.tint(backdrop, Qt.rgba(tone.r, tone.g, tone.b, 0.12))

    objectName: "count." + label
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 32
    radius: 8
    color: face

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            objectName: "count." + pill.label + ".number"
            anchors.baseline: word.baseline
            text: pill.number
            color: AppTheme.readable(Qt.lighter(pill.tone, 1.6), pill.face)
            font.pixelSize: 17
            font.weight: Font.Black
        }
        Text {
            id: word
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            color: AppTheme.readable(Qt.lighter(pill.tone, 1.6), pill.face)
            font.pixelSize: 14
            font.bold: true
        }
    }
}
