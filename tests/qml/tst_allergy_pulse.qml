import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 600
    height: 400

    Row {
        id: row
        x: 20
        y: 20
        AllergyPulse {
            id: pulse
            radius: 16
            Rectangle { width: 200; height: 120; color: "white" }
        }
        Rectangle { id: after; width: 50; height: 50 }
    }

    TestCase {
        name: "AllergyPulse"
        when: windowShown

        function init() { pulse.active = false }

        // The rings of the pulse's shadow that exist, shown or not.
        function rings() {
            const shadow = Array.from(pulse.children).find(c => c.objectName === "allergyShadow")
            return Array.from(shadow.children).filter(c => c.border !== undefined)
        }

        function test_inactiveAddsNothing() {
            compare(pulse.width, 200)
            compare(pulse.height, 120)
            compare(after.x, 200)  // no room of its own
            verify(E.findShown(pulse, "allergyFrame") === null)
            verify(E.findShown(pulse, "allergyShadow") === null)
            verify(!pulse.pulsing)
            compare(rings().length, 0)  // nothing made for a tile or card without allergies
        }

        function test_gainingAndLosingAnAllergy() {
            pulse.active = true
            verify(pulse.pulsing)
            verify(E.findShown(pulse, "allergyFrame") !== null)
            compare(E.findShown(pulse, "allergyFrame").border.width, 3)
            // Four rings round the child, each further out and fainter, over the blur of the swing.
            compare(rings().length, 4)
            pulse.value = 0
            const grows = rings().map(r => -r.x)
            compare(grows, [2.5, 4, 5.5, 7])
            compare(rings().map(r => r.width), grows.map(g => 200 + 2 * g))
            verify(rings()[0].opacity > rings()[3].opacity)
            const v = pulse.value
            tryVerify(function() { return pulse.value !== v })
            pulse.active = false
            verify(!pulse.pulsing)
            verify(E.findShown(pulse, "allergyFrame") === null)
            verify(E.findShown(pulse, "allergyShadow") === null)
            compare(after.x, 200)
        }

        function test_endsOfTheSwing() {
            pulse.value = 0
            compare(pulse.shadowOpacity, 0.2)
            compare(pulse.shadowBlur, 6)
            compare(String(pulse.borderColor), "#ef4444")
            pulse.value = 1
            fuzzyCompare(pulse.shadowOpacity, 0.6, 1e-9)
            compare(pulse.shadowBlur, 18)
            compare(String(pulse.borderColor), "#b91c1c")
        }
    }
}
