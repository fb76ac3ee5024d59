import QtQuick
import QtTest
import Tavrin.Shell

Item {
    width: 1400
    height: 900

    DesktopScale {
        id: scaled
        width: 1280
        height: 800
        displaySize: Qt.size(1920, 1080)
        Rectangle { id: content; anchors.fill: parent; color: "teal" }
    }

    TestCase {
        name: "DesktopScale"

        function test_layoutForTheDisplayDrawnShrunk() {
            scaled.width = 1280; scaled.height = 800; scaled.displaySize = Qt.size(1920, 1080)
            fuzzyCompare(scaled.factor, 2 / 3, 1e-9)
            fuzzyCompare(content.width, 1920, 1e-6)
            fuzzyCompare(content.height, 1200, 1e-6)
            verify(scaled.clip)
            // Drawn from the top-left corner, filling the window exactly.
            const corner = content.mapToItem(scaled, content.width, content.height)
            fuzzyCompare(corner.x, 1280, 1e-6)
            fuzzyCompare(corner.y, 800, 1e-6)
        }

        function test_fullSizeAndNearlyFullSizeAreUnchanged() {
            scaled.width = 1920; scaled.height = 1080; scaled.displaySize = Qt.size(1920, 1080)
            compare(scaled.factor, 1)
            compare(content.width, 1920)
            scaled.width = 1900.8; scaled.height = 1069.2
            compare(scaled.factor, 1)
            compare(content.width, 1900.8)
        }

        function test_clampedAtFortyPercent() {
            scaled.width = 480; scaled.height = 1080; scaled.displaySize = Qt.size(1920, 1080)
            compare(scaled.factor, 0.4)
            fuzzyCompare(content.width, 1200, 1e-6)
            fuzzyCompare(content.height, 2700, 1e-6)
        }

        function test_unknownDisplayLeavesItUnchanged() {
            scaled.width = 1280; scaled.height = 800; scaled.displaySize = Qt.size(0, 0)
            compare(scaled.factor, 1)
            compare(content.width, 1280)
        }
    }
}
