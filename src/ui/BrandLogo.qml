import QtQuick
import Tavrin.Core

// The current brand's logo picture at the item's height, or its wordmark when there is no picture or the
// picture fails to load. The wordmark is in the brand's primary colour, moved within its hue as far as it must
// be to stay readable on `backdrop` (the white tile the screens put the logo on).
Item {
    id: root

    property color backdrop: "white"

    readonly property bool showsPicture: CurrentBrand.logoUrl !== "" && picture.status !== Image.Error

    implicitHeight: 40
    implicitWidth: showsPicture ? picture.width : mark.implicitWidth

    Image {
        id: picture
        objectName: "brandLogoPicture"
        visible: root.showsPicture && status === Image.Ready
        source: CurrentBrand.logoUrl
        asynchronous: true
        height: root.height
        width: implicitHeight > 0 ? root.height * implicitWidth / implicitHeight : 0
        fillMode: Image.PreserveAspectFit
    }

    Item {
        id: wordBox
        objectName: "brandLogoWordmark"
        visible: !root.showsPicture
        width: root.width
        height: root.height

        Text {
            id: mark
            objectName: "brandLogoText"
            anchors.centerIn: parent
            text: CurrentBrand.wordmark.toUpperCase()
            color: AppTheme.readable(CurrentBrand.primaryColor, root.backdrop)
            // The font size is 0.42 of the height. Pixel sizes are whole numbers, so the text is set at the next
            // whole size up and scaled to the exact size; the letter spacing is set so that it comes out at 1.5.
            readonly property real exactSize: root.height * 42 / 100
            // Worked out apart from `font`, so that setting the letter spacing does not feed back into it.
            readonly property int wholeSize: Math.max(1, Math.ceil(exactSize))
            readonly property real sizeScale: exactSize > 0 ? exactSize / wholeSize : 1
            font.pixelSize: wholeSize
            font.weight: Font.Black
            font.letterSpacing: 1.5 / sizeScale
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            // At the exact size, then scaled down, never up, to fit the width the logo is given.
            scale: implicitWidth > 0 && wordBox.width > 0 ? Math.min(sizeScale, wordBox.width / implicitWidth)
                                                          : sizeScale
        }
    }
}
