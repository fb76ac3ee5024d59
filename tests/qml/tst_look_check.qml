import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core

// The look check itself: it names each small control, small action text and faint text, reads the colour that is
// really behind a text (here a picture of the text's own colour under a wide margin of another), and passes what
// keeps the rules.
Item {
    id: scene
    width: 640
    height: 480

    Rectangle {
        id: bad
        anchors.fill: parent
        color: "#101418"
        visible: false

        MouseArea { objectName: "tinyArea"; x: 10; y: 10; width: 40; height: 60 }
        Rectangle {
            x: 10; y: 100; width: 300; height: 40
            color: "#888888"
            Text { objectName: "faintText"; anchors.centerIn: parent; text: "Faint"; color: "#777777"; font.pixelSize: 20 }
        }
        Button { objectName: "smallLabel"; x: 10; y: 200; width: 200; height: 48; text: "Go"; font.pixelSize: 14 }
        // White text over a picture-like white patch on a dark page: what counts is the white behind it.
        Rectangle {
            x: 10; y: 300; width: 300; height: 60
            color: "white"
            Text { objectName: "whiteOnWhite"; anchors.centerIn: parent; text: "Hidden"; color: "#F3F4F6"; font.pixelSize: 20 }
        }
    }

    Rectangle {
        id: good
        anchors.fill: parent
        color: AppTheme.darkBackground
        visible: false

        AppButton { x: 10; y: 10; text: "Save" }
        AppButton { x: 200; y: 10; kind: "text"; text: "Back" }
        Text { x: 10; y: 100; text: "Readable"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
        MouseArea { x: 10; y: 150; width: 48; height: 48 }
    }

    // Cards over the page that dim nothing (a popup, and a plain rectangle painted later): the faint texts beneath
    // them are hidden, the one half under a card is measured on its half in sight.
    Rectangle {
        id: covered
        anchors.fill: parent
        color: "#101418"
        visible: false

        Text { x: 20; y: 40; text: "Beneath"; color: "#202428"; font.pixelSize: 20 }
        Text { objectName: "halfHidden"; x: 100; y: 300; text: "Half in sight"; color: "#202428"; font.pixelSize: 20 }
        Text { x: 300; y: 40; text: "Under a card"; color: "#202428"; font.pixelSize: 20 }
        Rectangle { x: 290; y: 20; width: 200; height: 80; color: "#1C2128" }
    }
    Popup {
        id: card
        x: 0; y: 0; width: 160; height: 360
        dim: false
        modal: false
        closePolicy: Popup.NoAutoClose
        background: Rectangle { color: "#1C2128" }
    }

    TestCase {
        name: "LookCheck"
        when: windowShown

        function test_namesEachFault() {
            bad.visible = true
            const faults = Look.faults(scene, "look-check-faults")
            bad.visible = false
            const has = function(start) { return faults.some(function(f) { return f.indexOf(start) === 0 }) }
            verify(has("tinyArea: touch target 40 x 60 px"), faults.join("\n"))
            verify(has("faintText \"Faint\": text #777777 on #888888"), faults.join("\n"))
            verify(has("smallLabel \"Go\": action text 14 px"), faults.join("\n"))
            verify(has("whiteOnWhite \"Hidden\": text #F3F4F6 on #FFFFFF"), faults.join("\n"))
            compare(faults.length, 4, faults.join("\n"))
        }

        function test_leavesOutWhatAPopupHides() {
            covered.visible = true
            card.open()
            tryCompare(card, "opened", true)
            const faults = Look.faults(scene, "look-check-covered")
            card.close()
            tryCompare(card, "visible", false)
            covered.visible = false
            compare(faults.length, 1, faults.join("\n"))
            verify(faults[0].indexOf("halfHidden \"Half in sight\": text #202428 on #101418") === 0, faults.join("\n"))
        }

        function test_passesWhatKeepsTheRules() {
            good.visible = true
            compare(Look.faults(scene, "look-check-passes"), [])
            good.visible = false
        }
    }
}
