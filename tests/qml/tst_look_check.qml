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

    // Keys under what is laid over the page, and labels cut short: a sheet that dims nothing over one key, a notice
    // the screen draws itself over another, one leaving a sliver of a third; a notice inside a background that
    // takes taps all round it, and a key beside the notice, are fine. A button's label and a text marked whole
    // that do not fit are cut short; a long text not marked whole may be.
    Rectangle {
        id: overlaid
        anchors.fill: parent
        color: "#101418"
        visible: false

        MouseArea { objectName: "tapAround"; anchors.fill: parent }
        AppButton { objectName: "underSheet"; x: 20; y: 20; width: 120; text: "£5" }
        AppButton { objectName: "underNotice"; x: 20; y: 120; width: 120; text: "£10" }
        AppButton { objectName: "sliverLeft"; x: 15; y: 220; width: 80; text: "£20" }
        AppButton { objectName: "besideNotice"; x: 20; y: 320; width: 120; text: "Cash" }
        Rectangle {
            objectName: "screenNotice"
            property bool laidOver: true
            x: 60; y: 100; width: 300; height: 180
            color: "#1C2128"
        }
        AppButton { objectName: "cutLabel"; x: 400; y: 300; width: 60; text: "Reservations" }
        Text {
            objectName: "cutNumber"
            property bool whole: true
            x: 400; y: 380; width: 40
            text: "CROW-101"
            color: "white"; font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            x: 400; y: 420; width: 40
            text: "A long line of items"
            color: "white"; font.pixelSize: 16
            elide: Text.ElideRight
        }
    }
    Popup {
        id: sheet
        objectName: "padSheet"
        x: 0; y: 0; width: 100; height: 60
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

        function test_namesKeysCoveredAndLabelsCutShort() {
            overlaid.visible = true
            sheet.open()
            tryCompare(sheet, "opened", true)
            const faults = Look.faults(scene, "look-check-overlaid")
            sheet.close()
            tryCompare(sheet, "visible", false)
            overlaid.visible = false
            const has = function(start) { return faults.some(function(f) { return f.indexOf(start) === 0 }) }
            verify(has("underSheet \"£5\": covered by padSheet"), faults.join("\n"))
            verify(has("underNotice \"£10\": covered by screenNotice"), faults.join("\n"))
            verify(has("sliverLeft \"£20\": covered by screenNotice"), faults.join("\n"))
            verify(has("cutLabel \"Reservations\": cut short"), faults.join("\n"))
            verify(has("cutNumber \"CROW-101\": cut short"), faults.join("\n"))
            compare(faults.length, 5, faults.join("\n"))
        }

        function test_passesWhatKeepsTheRules() {
            good.visible = true
            compare(Look.faults(scene, "look-check-passes"), [])
            good.visible = false
        }
    }
}
