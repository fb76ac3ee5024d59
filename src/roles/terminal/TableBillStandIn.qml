import QtQuick
import Tavrin.Core

// The bill screen of a table's tab as seating opens it, until the table bill screen takes its place: the tab it was
// opened for, a line that says the bill comes in a later build, and the way back.
PagePlaceholder {
    id: page

    property string tabId: ""

    objectName: "tableBillStandIn"
    title: "Table bill"

    Text {
        objectName: "tableBill.tab"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 96
        text: "Tab " + page.tabId
        color: AppTheme.darkTextMuted
        font.pixelSize: 16
    }
}
