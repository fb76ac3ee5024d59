import QtQuick
import Tavrin.Core

// A QR code on the kiosk's screens: `text` drawn 104 a side on a white square with a margin of 6 round it, its
// modules overlapping by 0.3 so that no hairline gaps show. The code is drawn by the shared `QrCode` (byte mode,
// level M, the smallest version); `valid` is false when the text cannot be encoded.
Rectangle {
    id: square

    property string text: ""
    property real size: 104
    readonly property bool valid: code.valid

    objectName: "qrSquare"
    width: size + 12
    height: size + 12
    color: AppPalette.white

    QrCode {
        id: code
        objectName: "qrCode"
        x: 6
        y: 6
        width: square.size
        height: square.size
        data: square.text
        overlap: 0.3
    }
}
