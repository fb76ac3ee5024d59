import QtQuick
import QtTest
import Tavrin.Core

Item {
    width: 400
    height: 200

    BrandLogo { id: logo; height: 50 }
    BrandLogo { id: narrow; y: 60; height: 50; width: 30 }
    BrandLogo { id: small; y: 120; height: 40 }
    BrandLogo { id: smallNarrow; y: 160; height: 40; width: 30 }

    TestCase {
        name: "BrandLogo"

        // A 4 by 1 pixel picture.
        readonly property string pictureUrl: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAABCAIAAAB2XpiaAAAADUlEQVR4nGP4z8AARwAd7wP95hFmHQAAAABJRU5ErkJggg=="

        function cleanup() {
            TestBrand.apply("")
            TestBrand.setBranchName("")
        }

        function test_wordmarkOfTheDefaultBrand() {
            const text = findChild(logo, "brandLogoText")
            verify(findChild(logo, "brandLogoWordmark").visible)
            verify(!findChild(logo, "brandLogoPicture").visible)
            compare(text.text, "TAVRIN")
            compare(text.font.pixelSize, 21)
            compare(text.font.weight, Font.Black)
            // The brand's orange, darkened within its hue until it reads on the white tile.
            verify(Qt.colorEqual(text.color, AppTheme.readable("#F97316", "white")))
            verify(!Qt.colorEqual(text.color, "#F97316"))
            verify(AppTheme.contrast(text.color, "white") >= 4.5)
            compare(text.scale, 1)
        }

        // The size follows a height set after the logo was made, without its bindings feeding back into each other
        // (any QML warning fails the test).
        function test_heightChangedAfterCreation() {
            logo.height = 48
            compare(findChild(logo, "brandLogoText").font.pixelSize, 21)
            logo.height = 52
            compare(findChild(logo, "brandLogoText").font.pixelSize, 22)
            logo.height = 50
        }

        function test_wordmarkFollowsTheBrand() {
            TestBrand.setBranchName("Mill Road")
            compare(findChild(logo, "brandLogoText").text, "MILL ROAD")
            TestBrand.apply('{"displayName": "Kebab King", "primaryColor": "#22C55E"}')
            const text = findChild(logo, "brandLogoText")
            compare(text.text, "KEBAB KING")
            verify(Qt.colorEqual(text.color, AppTheme.readable("#22C55E", "white")))
        }

        function test_scaledDownToFitNeverUp() {
            TestBrand.apply('{"displayName": "A very long shop name"}')
            const text = findChild(narrow, "brandLogoText")
            verify(text.scale < 1)
            fuzzyCompare(text.implicitWidth * text.scale, 30, 0.5)
            compare(findChild(logo, "brandLogoText").scale, 1)
        }

        function test_exactFontSizeAtAnyHeight() {
            // 0.42 of 40 is 16.8: a whole pixel size scaled to the exact size, letter spacing kept at 1.5.
            const text = findChild(small, "brandLogoText")
            compare(text.font.pixelSize, 17)
            fuzzyCompare(text.font.pixelSize * text.scale, 16.8, 1e-9)
            // QFont keeps letter spacing in 64ths of a pixel.
            fuzzyCompare(text.font.letterSpacing * text.scale, 1.5, 1 / 128)
            // Fitting to a narrow width still scales the whole text down to that width.
            TestBrand.apply('{"displayName": "A very long shop name"}')
            const fitted = findChild(smallNarrow, "brandLogoText")
            fuzzyCompare(fitted.implicitWidth * fitted.scale, 30, 0.5)
            verify(fitted.scale < 16.8 / 17)
            fuzzyCompare(text.font.pixelSize * text.scale, 16.8, 1e-9)
        }

        function test_pictureAtTheGivenHeight() {
            TestBrand.apply(JSON.stringify({ logoUrl: pictureUrl }))
            const picture = findChild(logo, "brandLogoPicture")
            tryCompare(picture, "status", Image.Ready)
            verify(picture.visible)
            verify(!findChild(logo, "brandLogoWordmark").visible)
            compare(picture.height, 50)
            compare(picture.width, 200)
        }

        function test_pictureThatFailsShowsTheWordmark() {
            // Both logos of the scene try the picture.
            for (let i = 0; i < 2; ++i)
                ignoreWarning(/QML (Image|QQuickImage): Cannot open: file:\/\/\/nonexistent-tavrin-folder\/logo\.png/)
            TestBrand.setBranchName("Mill Road")
            TestBrand.apply('{"logoUrl": "file:///nonexistent-tavrin-folder/logo.png"}')
            const picture = findChild(logo, "brandLogoPicture")
            tryCompare(picture, "status", Image.Error)
            verify(findChild(logo, "brandLogoWordmark").visible)
            // With a logo address the wordmark is the display name.
            compare(findChild(logo, "brandLogoText").text, "TAVRIN")
        }
    }
}
