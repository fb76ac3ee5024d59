import QtQuick
import Tavrin.Core

// Shows one journey sheet at a time over the screen it fills: `show(sheet)` with a sheet object of the journey
// host; the sheet object is let go when the sheet closes.
Item {
    id: loader

    property QtObject current: null

    function show(sheet) {
        current = sheet
        shown.active = true
    }

    objectName: "journeySheetLoader"

    Loader {
        id: shown
        anchors.fill: parent
        active: false
        sourceComponent: OrderJourneySheet {
            sheet: loader.current
            Component.onCompleted: open()
            onAnswered: {
                shown.active = false
                loader.current = null
            }
        }
    }
}
