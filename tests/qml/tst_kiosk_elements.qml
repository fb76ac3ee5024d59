import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kiosk
import "elements.js" as E

// The kiosk's shared elements at its portrait width (820): the heading's letters and rule, the yes/no question
// with its labels in capitals, the on-screen keyboard's rows and bottom keys, the allergen button and its sheet in
// English and German, and the flight to the basket. Each is in the look check (48 px, 4.5:1) with its picture in
// build/screenshots/.
Item {
    id: scene
    width: 820
    height: 1460

    readonly property string picture: Qt.resolvedUrl("../solin_screens/pictures/ready-signed-in.png")

    QtObject {
        id: fake
        property var avoidAllergens: []
        function toggleAllergen(name) { avoidAllergens = KioskScreens.toggledAllergen(avoidAllergens, name) }
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.kioskCream
    }

    Column {
        id: column
        width: parent.width
        spacing: 24
        padding: 24

        KioskHeading {
            id: small
            text: "Anything you avoid?"
            size: 34
            centred: true
        }
        KioskHeading {
            id: large
            text: "Where will you be"
            size: 34.5
        }
        AllergenButton {
            id: allergenButton
            objectName: "elementsAllergenButton"
            avoid: fake.avoidAllergens
            kiosk: fake
            backdrop: AppPalette.kioskCream
        }
        Rectangle {
            id: cartIcon
            objectName: "cartIcon"
            width: 56
            height: 56
            radius: 28
            color: AppPalette.kioskBeige
        }
    }

    KioskKeyboard {
        id: keyboard
        anchors.bottom: parent.bottom
        width: parent.width
        property var got: []
        onKey: text => got = got.concat([text])
        onBackspace: got = got.concat(["<back>"])
        onClear: got = got.concat(["<clear>"])
        onDone: got = got.concat(["<done>"])
    }

    KioskAsk {
        id: ask
        property int yeses: 0
        property int noes: 0
        title: "Would you like to continue?"
        message: "Your order is still here. Tap YES to carry on."
        yesLabel: "yes"
        noLabel: "No thanks"
        onYes: {
            yeses++
            close()
        }
        onNo: {
            noes++
            close()
        }
    }

    Item {
        id: overlay
        anchors.fill: parent
    }

    TestCase {
        id: test
        name: "KioskElements"
        when: windowShown

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function init() {
            Strings.language = "en"
            fake.avoidAllergens = []
            keyboard.got = []
            keyboard.digits = false
            keyboard.capitals = false
            keyboard.noSpace = false
        }
        function cleanupTestCase() { Strings.language = "en" }

        function test_1_headingCapitalsSpacingAndRule() {
            const texts = E.texts(win(), "kioskHeadingText")
            compare(texts[0], "ANYTHING YOU AVOID?")
            compare(small.children[0].font.letterSpacing, 5)
            compare(large.children[0].font.letterSpacing, 2.5)
            compare(small.children[0].font.family, "serif")
            // The rule is 32 long, 9 below the text, centred under a centred heading and at the start otherwise.
            const rule = small.children[1]
            compare(rule.width, 32)
            compare(rule.y - small.children[0].height, 9)
            compare(rule.x, (small.children[0].width - 32) / 2)
            compare(large.children[1].x, 0)
            look("kiosk-elements")
        }

        function test_2_askShowsItsLabelsInCapitalsAndLeavesClosingToItsActions() {
            ask.open()
            tryCompare(ask, "opened", true)
            compare(child("kioskAskYes.label").text, "YES")
            compare(child("kioskAskNo.label").text, "NO THANKS")
            verify(child("kioskAskYes").width >= 190)
            verify(child("kioskAskNo").width >= 160)
            compare(child("kioskAskYes").height, 62)
            look("kiosk-ask")
            // A tap beside it closes nothing.
            mouseClick(scene, 10, 10)
            compare(ask.opened, true)
            mouseClick(child("kioskAskYes"))
            compare(ask.yeses, 1)
            tryCompare(ask, "visible", false)
            ask.open()
            tryCompare(ask, "opened", true)
            mouseClick(child("kioskAskNo"))
            compare(ask.noes, 1)
            tryCompare(ask, "visible", false)
        }

        function test_3_keyboardRowsAndBottomKeys() {
            verify(item("kioskKey.1") === null, "no digits row without digits")
            verify(item("kioskKey.q") !== null)
            mouseClick(child("kioskKey.q"))
            mouseClick(child("kioskKey.space"))
            // The space key is twice as wide as each of the other three.
            const clear = child("kioskKey.clear"), space = child("kioskKey.space")
            fuzzyCompare(space.width, 2 * clear.width, 0.01)
            fuzzyCompare(child("kioskKey.done").width, clear.width, 0.01)
            compare(child("kioskKey.space").contentItem.text, "space")
            compare(clear.height, 62)
            look("kiosk-keyboard")
            mouseClick(child("kioskKey.backspace"))
            mouseClick(clear)
            mouseClick(child("kioskKey.done"))
            compare(keyboard.got, ["q", " ", "<back>", "<clear>", "<done>"])

            // Digits and capitals, without space: the voucher sheet's keyboard.
            keyboard.digits = true
            keyboard.capitals = true
            keyboard.noSpace = true
            keyboard.got = []
            tryVerify(function() { return item("kioskKey.space") === null })
            // Five rows now: laid out again before a key is touched.
            tryCompare(keyboard, "height", 5 * 62 + 4 * 8 + 2 * 12)
            tryVerify(function() { return !E.polishing(test, keyboard) })
            mouseClick(child("kioskKey.A"))
            mouseClick(child("kioskKey.7"))
            compare(keyboard.got, ["A", "7"])
            verify(item("kioskKey.a") === null)
            // The three left share the bottom row equally; the digits row comes first.
            fuzzyCompare(child("kioskKey.clear").width, child("kioskKey.done").width, 0.01)
            fuzzyCompare(child("kioskKey.backspace").width, child("kioskKey.done").width, 0.01)
            verify(child("kioskKey.1").mapToItem(scene, 0, 0).y < child("kioskKey.Q").mapToItem(scene, 0, 0).y)
            look("kiosk-keyboard-voucher")
            // German labels on the bottom row.
            Strings.language = "de"
            compare(child("kioskKey.done").contentItem.text, Strings.t("done"))
        }

        function test_4_allergenButtonAndSheet() {
            compare(child("allergenButtonLabel").text, "Allergies?")
            mouseClick(allergenButton)
            const milk = child("allergenChip.Milk")
            compare(E.texts(win(), "kioskHeadingText").indexOf("ANYTHING YOU AVOID?") >= 0, true)
            look("kiosk-allergen-sheet")
            mouseClick(milk)
            mouseClick(child("allergenChip.Gluten"))
            compare(fake.avoidAllergens, ["Milk", "Gluten"])
            tryCompare(child("allergenChip.Milk"), "selected", true)
            look("kiosk-allergen-sheet-chosen")
            // A tap on a selected chip deselects it.
            mouseClick(child("allergenChip.Gluten"))
            compare(fake.avoidAllergens, ["Milk"])
            mouseClick(child("allergenChip.Gluten"))
            // In German the chips are German; the button keeps the English names in capitals.
            Strings.language = "de"
            compare(child("allergenChip.Celery").contentItem.text, "Sellerie")
            compare(child("allergenChip.Crustaceans").contentItem.text, "Krebstiere")
            look("kiosk-allergen-sheet-de")
            mouseClick(child("allergenSheetDone"))
            tryVerify(function() { return item("allergenChip.Milk") === null })
            compare(child("allergenButtonLabel").text, "MILK, GLUTEN")
            // A swipe down closes it too, keeping every choice made in it.
            mouseClick(allergenButton)
            const heading = child("allergenSheetHeading")
            mouseDrag(heading, heading.width / 2, 5, 0, 300)
            tryVerify(function() { return item("allergenChip.Milk") === null })
            compare(fake.avoidAllergens, ["Milk", "Gluten"])
            look("kiosk-allergen-button-chosen")
            // Deselecting the last ones brings "Allergies?" back.
            fake.toggleAllergen("Milk")
            fake.toggleAllergen("Gluten")
            compare(child("allergenButtonLabel").text, Strings.t("allergies"))
        }

        function test_5_flightsToTheBasket() {
            FlyToCart.carry(FlyToCart.cartKey, cartIcon)
            const icon = FlyToCart.rectOf(FlyToCart.cartKey)
            verify(icon !== null && icon !== undefined)
            compare(icon.width, 56)
            verify(!FlyToCart.rectOf("nothing"))
            const from = Qt.rect(300, 300, 200, 200)
            // Without a picture, or without a rectangle, no flight starts.
            FlyToCart.run(from, "", overlay)
            FlyToCart.run(null, scene.picture, overlay)
            compare(FlyToCart.inFlight, 0)
            // Two quick adds: two flights at once, each with its own item, both gone when they land.
            FlyToCart.run(from, scene.picture, overlay)
            FlyToCart.run(from, scene.picture, overlay)
            compare(FlyToCart.inFlight, 2)
            compare(overlay.children.length, 2)
            verify(!overlay.children[0].enabled, "a flight takes no touches")
            tryCompare(FlyToCart, "inFlight", 0, 5000)
            tryCompare(overlay.children, "length", 0, 5000)
            FlyToCart.release(FlyToCart.cartKey, cartIcon)
            verify(!FlyToCart.rectOf(FlyToCart.cartKey))
        }

        function test_6_revealThroughTheScreens() {
            compare(KioskScreens.revealedCount([false, false, false, true], [false, false, true, false],
                                               [true, true, false, false]), 4)
            compare(KioskScreens.revealedCount([], [], []), 0)
        }
    }
}
