import QtQuick
import Tavrin.Core
import Tavrin.Solin

// Shows the stand-alone shop's notices ("The till could not be opened. Please try again.") at the bottom of the
// item it fills, whichever set-up screen asked for them and even after that screen has gone.
Item {
    id: host
    Notice {
        id: notice
        objectName: "solin.noticeBox"
        parent: host
    }
    Connections {
        target: Solin
        function onNoticeRequested(text, ms) {
            notice.text = text
            notice.durationMs = ms
            notice.open()
        }
    }
}
