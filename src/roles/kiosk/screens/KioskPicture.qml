import QtQuick
import Tavrin.Core
import Tavrin.Kiosk

// A menu picture in the kiosk's browsing: the address `source` asked for `requestWidth` pixels wide through the
// picture addresses and decoded at that width, cropped to fill, fading in over 120 ms. A plain panel stands in while
// it loads; the restaurant sign on the panel when there is no address or the picture fails (with `signOnFail`).
// It never waits: the panel shows at once and the picture comes when it comes.
Rectangle {
    id: frame

    property string source: ""
    property int requestWidth: 400
    property bool signOnFail: true
    property real signSize: Math.min(width, height) * 0.34

    readonly property bool failed: source === "" || picture.status === Image.Error
    readonly property bool ready: picture.status === Image.Ready

    color: AppPalette.kioskBeige
    clip: true

    Image {
        id: picture
        objectName: "kioskPictureImage"
        anchors.fill: parent
        source: frame.source === "" ? "" : Pictures.sizedImage(frame.source, frame.requestWidth)
        sourceSize.width: frame.requestWidth
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 120 }
        }
    }

    KioskSymbol {
        visible: frame.failed && frame.signOnFail
        anchors.centerIn: parent
        name: "restaurant"
        size: frame.signSize
        colour: AppPalette.kioskDarkGold
    }
}
