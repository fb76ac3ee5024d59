import QtQuick
import Tavrin.Core

// Shows one journey sheet at a time over the screen it fills: `show(sheet)` with a sheet object of the journey
// host; the sheet object is let go when the sheet closes.
Item {
    id: loader

    property QtObject current: null

    function show(sheet) {
        current = sheet
        // The sheet's screen is loaded when the first sheet opens; one already open takes the new sheet.
        if (!shown.active) {
            shown.setSource("qrc:/Tavrin/Journey/OrderJourneySheet.qml", { "sheet": sheet })
            shown.active = true
        }
    }

    objectName: "journeySheetLoader"

    Loader {
        id: shown
        anchors.fill: parent
        active: false
        onLoaded: item.open()
    }
    Connections {
        target: shown.item
        function onAnswered() {
            shown.active = false
            loader.current = null
        }
    }
    Binding {
        target: shown.item
        property: "sheet"
        value: loader.current
        when: shown.item !== null
    }
}
