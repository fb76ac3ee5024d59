import QtQuick
import QtTest
import Tavrin.Core

// The application's own controls: a dialog and a sheet answer once per opening (a button's value, or undefined
// when dismissed); buttons keep their size, label size and label contrast in every kind and state, also on a
// light brand colour.
Item {
    id: scene
    width: 1000
    height: 700

    property var answers: []

    AppDialog {
        id: dialog
        title: "Branch master?"
        text: "Is this the branch's main device?"
        cancelText: "No"
        confirmText: "Yes"
        onAnswered: value => scene.answers.push(value)

        AppTextField { objectName: "dialogField"; width: parent.width; placeholderText: "Address" }
    }

    AppSheet {
        id: sheet
        onAnswered: value => scene.answers.push(value)
        contentItem: AppButton { objectName: "sheetDone"; text: "Done"; onClicked: sheet.answer("done") }
    }

    Row {
        id: buttons
        y: 20
        spacing: 8
        Repeater {
            model: [
                { kind: "filled", danger: false }, { kind: "filled", danger: true },
                { kind: "tonal", danger: false }, { kind: "tonal", danger: true },
                { kind: "text", danger: false }, { kind: "text", danger: true }
            ]
            delegate: AppButton {
                required property var modelData
                kind: modelData.kind
                danger: modelData.danger
                text: "Go"
            }
        }
    }

    TestCase {
        name: "AppControls"
        when: windowShown

        function init() {
            scene.answers = []
        }

        function openAndWait(popup) {
            popup.open()
            tryCompare(popup, "opened", true)
        }

        function test_dialogAnswersOnce_data() {
            return [
                { tag: "confirm", press: "confirmOk", expected: true },
                { tag: "cancel", press: "confirmCancel", expected: false },
                { tag: "escape", press: "", expected: undefined }
            ]
        }
        function test_dialogAnswersOnce(data) {
            openAndWait(dialog)
            if (data.press !== "") {
                const button = findChild(dialog.contentItem, data.press)
                mouseClick(button)
                // A second touch while it closes answers nothing more.
                button.clicked()
            } else {
                keyClick(Qt.Key_Escape)
            }
            tryCompare(dialog, "visible", false)
            compare(scene.answers.length, 1)
            compare(scene.answers[0], data.expected)
        }

        function test_sheetAnswersOnceAndDismissedAnswersUndefined() {
            openAndWait(sheet)
            mouseClick(findChild(sheet.contentItem, "sheetDone") || sheet.contentItem)
            tryCompare(sheet, "visible", false)
            openAndWait(sheet)
            mouseClick(scene, 5, 5)
            tryCompare(sheet, "visible", false)
            compare(scene.answers, ["done", undefined])
        }

        // What covers a screen is one count: a dialog and a sheet count while shown, once each, and not after.
        function test_openDialogsCountsEachShownPopupOnce() {
            const before = OpenDialogs.count
            openAndWait(dialog)
            compare(OpenDialogs.count, before + 1)
            openAndWait(sheet)
            compare(OpenDialogs.count, before + 2)
            sheet.close()
            tryCompare(OpenDialogs, "count", before + 1)
            keyClick(Qt.Key_Escape)
            tryCompare(OpenDialogs, "count", before)
            const made = Qt.createQmlObject("import Tavrin.Core; AppSheet {}", scene)
            made.open()
            tryCompare(OpenDialogs, "count", before + 1)
            made.destroy()
            tryCompare(OpenDialogs, "count", before)
        }

        function test_dialogIsDarkAndNarrowerThanTheWindow() {
            openAndWait(dialog)
            verify(AppTheme.contrast(dialog.background.color, "#000000") < 2, "a dark panel")
            verify(dialog.width <= scene.width - 88)
            verify(findChild(dialog.contentItem, "dialogField").height >= 48)
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        function checkButtons(where) {
            let checked = 0
            for (let i = 0; i < buttons.children.length; ++i) {
                const b = buttons.children[i]
                if (b.kind === undefined)
                    continue
                ++checked
                for (const enabled of [true, false]) {
                    for (const down of [false, true]) {
                        b.enabled = enabled
                        b.down = down
                        const label = b.kind + (b.danger ? " danger" : "") + (enabled ? "" : " disabled")
                                      + (down ? " pressed" : "") + " " + where
                        verify(b.width >= 48 && b.height >= 48, label + ": " + b.width + "x" + b.height)
                        verify(b.contentItem.font.pixelSize >= 16, label)
                        const ratio = AppTheme.contrast(b.contentItem.color, b.fill)
                        verify(ratio >= 4.5, label + ": " + ratio.toFixed(2))
                    }
                }
                b.enabled = true
                b.down = undefined
            }
            compare(checked, 6)
        }

        function test_buttonsKeepSizeAndContrastInEveryState() {
            checkButtons("on the default colours")
            TestBrand.apply('{"primaryColor": "#FFD60A", "accentColor": "#445566"}')
            checkButtons("on a yellow brand")
            TestBrand.apply('{"primaryColor": "#1D3557", "accentColor": "#445566"}')
            checkButtons("on a dark blue brand")
            TestBrand.apply('{"primaryColor": "#D62828", "accentColor": "#F77F00"}')
        }
    }
}
