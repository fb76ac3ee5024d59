import QtQuick
import Tavrin.Core
import Tavrin.Solin

// Shows the stand-alone shop's notices ("The till could not be opened. Please try again.") at the bottom of the
// item it fills, whichever set-up screen asked for them and even after that screen has gone. The notice is made
// with the first one.
Item {
    id: host
    LazyPopup {
        id: notice
        host: host
        source: "qrc:/Tavrin/Core/Notice.qml"
        properties: ({ "objectName": "solin.noticeBox" })
    }
    Connections {
        target: Solin
        function onNoticeRequested(text, ms) {
            const box = notice.make()
            if (box === null)
                return
            box.text = text
            box.durationMs = ms
            box.open()
        }
    }
}
