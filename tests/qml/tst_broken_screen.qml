import QtQuick
import QtTest
import Tavrin.Shell

Item {
    width: 600
    height: 400

    BrokenScreen {
        id: broken
        anchors.fill: parent
        error: "line one\nline two\nline three\nline four\nline five\nline six"
    }

    TestCase {
        name: "BrokenScreen"

        function test_noticeAndAnErrorOfFourLinesAtMost() {
            compare(findChild(broken, "brokenTitle").text, "This screen could not be drawn.")
            compare(findChild(broken, "brokenTitle").font.bold, true)
            compare(findChild(broken, "brokenHint").text, "The till is still working. Press Home, then come back in.")
            const error = findChild(broken, "brokenError")
            compare(error.lineCount, 4)
            verify(error.truncated)
            broken.error = "short"
            compare(error.lineCount, 1)
            verify(!error.truncated)
        }
    }
}
