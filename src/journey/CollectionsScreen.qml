import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core
import Tavrin.TillFrame

// The till's Collections tab: takeaways to confirm, waiting on the shelf and collected today, one card per group,
// the Manual / Auto switch, a refresh and the home button. Its state (`tabState`) is the till's order journey:
// `collections` (the lists and the cards' actions) and `host` (the sheets); the till's shell shows the sheets, the
// dialogs and the notes over every tab (`JourneyOverlay`).
Rectangle {
    id: collectionsScreen

    property QtObject app: null
    property QtObject tabState: null
    readonly property QtObject shelf: tabState ? tabState.collections : null
    readonly property QtObject host: tabState ? tabState.host : null

    // Opens the journey sheet of an order over the till.
    function showOrder(orderId) {
        if (host)
            host.showOrder(orderId)
    }

    objectName: "collectionsScreen"
    color: AppTheme.darkBackground

    ScreenFocus {}
    // Shown: the online orders that brought staff here count as seen.
    onVisibleChanged: if (visible && shelf) shelf.shown()
    Component.onCompleted: if (visible && shelf) shelf.shown()

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 120
        color: AppTheme.darkSurface

        PosHomeButton {
            id: home
            x: 8
            y: 8
        }
        Text {
            objectName: "collections.title"
            anchors.left: home.right
            anchors.leftMargin: 12
            anchors.right: tools.left
            y: 18
            text: collectionsScreen.shelf ? collectionsScreen.shelf.title : "Collections"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.rightMargin: 8
            y: 8
            spacing: 6
            Repeater {
                model: [{ label: "Manual", on: false }, { label: "Auto", on: true }]
                delegate: AppButton {
                    required property var modelData
                    readonly property bool chosen: collectionsScreen.shelf !== null
                                                   && collectionsScreen.shelf.autoAccept === modelData.on
                    objectName: "collections.switch." + modelData.label
                    kind: chosen ? "filled" : "text"
                    backdrop: AppTheme.darkSurface
                    text: modelData.label
                    onClicked: if (collectionsScreen.shelf) collectionsScreen.shelf.setAuto(modelData.on)
                }
            }
            AppButton {
                objectName: "collections.refresh"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "⟳"
                onClicked: if (collectionsScreen.shelf) collectionsScreen.shelf.refresh()
            }
        }
        Row {
            x: 12
            y: 64
            spacing: 8
            Repeater {
                model: collectionsScreen.shelf ? collectionsScreen.shelf.chips : []
                delegate: AppButton {
                    required property int index
                    required property string modelData
                    objectName: "collections.chip." + index
                    kind: collectionsScreen.shelf.tab === index ? "filled" : "tonal"
                    backdrop: AppTheme.darkSurface
                    text: modelData
                    onClicked: collectionsScreen.shelf.tab = index
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "collections.list"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 10
        clip: true
        model: collectionsScreen.shelf ? collectionsScreen.shelf.cards : null
        delegate: CollectionCard {
            required property var row
            width: list.width
            info: row
            shelf: collectionsScreen.shelf
            busy: collectionsScreen.shelf !== null && collectionsScreen.shelf.busyCards.indexOf(row.key) >= 0
            onOpenSheet: orderId => collectionsScreen.showOrder(orderId)
        }
    }
    Text {
        objectName: "collections.empty"
        visible: list.count === 0
        anchors.centerIn: list
        width: Math.min(520, list.width - 24)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: collectionsScreen.shelf ? collectionsScreen.shelf.emptyText : ""
        color: AppTheme.darkTextMuted
        font.pixelSize: 16
    }

}
