import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The order screen's main area while no category is chosen, in one scrolling list. Without a search text: up to
// four home category tiles in two columns and the "Build your own" links. With one: the search field (with a hint
// that moves on every 20 seconds while the text is empty), the kiosk's keyboard while typing, and the matching
// items by top-level category (name, description or an ingredient containing the text; safe items first), or
// "Nothing matching" with the trimmed text. The search field never calls up the system keyboard: a tap on it
// opens the kiosk's own. Cards are made as they scroll into view.
//
// Given by the order screen: `browse` (its `KioskBrowse`), `kiosk` (read for the cards: `dineMode`, `add`),
// `currency`, `searchRequest` (the search button's request, served at once: the keyboard opens and `taken()` is
// told); it tells `pick(id)` for a home tile and `openSheet(item)` for a build-your-own link or a card that asks.
// `hintMs` is the hint's period (tests shorten it).
FocusScope {
    id: home

    property KioskBrowse browse: null
    property QtObject kiosk: null
    property string currency: "GBP"
    property bool searchRequest: false
    property int hintMs: 20000

    signal pick(string id)
    signal taken()
    signal openSheet(var item)

    property string query: ""
    property bool typing: false
    property int hintTick: Math.floor(Math.random() * 9999)

    readonly property string trimmed: query.trim()
    readonly property bool searching: trimmed !== ""
    readonly property alias hintTimer: hintTimer
    readonly property real contentWidth: width - 48
    readonly property int columns: Math.max(1, Math.ceil((contentWidth + 14) / (185 + 14)))
    readonly property real cardWidth: (contentWidth - 14 * (columns - 1)) / columns
    readonly property var hint: browse ? (browse.revision < 0 ? null : browse.hint(hintTick, Strings.language)) : ({ key: "search_menu", item: "" })
    readonly property string hintText: Strings.language && Strings.fill(hint.key, { item: hint.item })
    readonly property var hits: browse && searching ? (browse.revision < 0 ? null : browse.hits(query)) : []

    // The list's rows: headings and rows of cards for the search; rows of tiles and the links for browsing.
    readonly property var rows: {
        const out = []
        if (!browse)
            return out
        if (searching) {
            if (hits.length === 0)
                out.push({ kind: "nothing" })
            for (let h = 0; h < hits.length; ++h) {
                const hit = hits[h]
                out.push({ kind: "heading", category: hit.category, count: hit.items.length })
                for (let i = 0; i < hit.items.length; i += columns)
                    out.push({ kind: "cards", items: hit.items.slice(i, i + columns) })
            }
            return out
        }
        if (browse.revision < 0)
            return out
        const tiles = browse.homeTiles
        for (let t = 0; t < tiles.length; t += 2)
            out.push({ kind: "tiles", tiles: tiles.slice(t, t + 2) })
        const links = browse.links
        if (links.length > 0)
            out.push({ kind: "links", links: links })
        return out
    }

    objectName: "kioskHomeView"

    function serve() {
        if (!searchRequest)
            return
        if (!typing)
            typing = true
        // Told once the request's own change has settled, so that clearing it is not part of that change.
        Qt.callLater(home.tellTaken)
    }
    function tellTaken() {
        taken()
    }
    function typeChar(c) {
        query = query + c
    }
    function backspace() {
        if (query.length > 0)
            query = query.slice(0, query.length - 1)
    }
    function clearText() {
        query = ""
    }
    function closeSearch() {
        query = ""
        typing = false
    }

    onSearchRequestChanged: serve()
    Component.onCompleted: {
        serve()
        hintTimer.start()
    }
    Component.onDestruction: hintTimer.stop()

    KioskDeadline {
        id: hintTimer
        objectName: "homeHintTimer"
        repeat: true
        intervalMs: home.hintMs
        onExpired: if (home.query === "") home.hintTick = home.hintTick + 1
    }

    ListView {
        id: list
        objectName: "homeList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        spacing: 14
        model: home.rows
        header: Column {
            width: list.width
            // The field or the keyboard coming or going brings the list back to its top, where they stand.
            onHeightChanged: Qt.callLater(list.positionViewAtBeginning)
            topPadding: 16
            bottomPadding: home.typing || home.searching ? 14 : 2
            spacing: 12

            Rectangle {
                id: searchField
                objectName: "homeSearchField"
                visible: home.typing || home.searching
                x: 24
                width: home.contentWidth
                height: 64
                radius: 16
                color: AppPalette.white
                border.color: home.typing ? AppColors.accent : AppPalette.gray300
                border.width: home.typing ? 2.5 : 1

                MouseArea {
                    anchors.fill: parent
                    onClicked: home.typing = true
                }
                KioskSymbol {
                    id: magnifier
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 26
                    colour: AppPalette.gray700
                }
                Text {
                    id: typed
                    objectName: "homeSearchText"
                    anchors.left: magnifier.right
                    anchors.leftMargin: 12
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: home.query !== "" ? home.query : home.hintText
                    font.pixelSize: 19
                    color: home.query !== "" ? AppPalette.nearBlack : AppPalette.gray600
                    elide: Text.ElideLeft
                    maximumLineCount: 1
                }
                Rectangle {
                    objectName: "homeSearchCaret"
                    visible: home.typing
                    x: typed.x + (home.query !== "" ? Math.min(typed.contentWidth, typed.width) : 0) + 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: 2
                    height: 28
                    color: AppColors.accent
                }
                Button {
                    id: closeButton
                    objectName: "homeSearchClose"
                    visible: home.query !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: visible ? 48 : 0
                    height: 48
                    focusPolicy: Qt.NoFocus
                    ToolTip.text: Strings.language && Strings.t("clear")
                    Accessible.name: ToolTip.text
                    onClicked: home.closeSearch()
                    contentItem: Text {
                        text: "✕"
                        font.pixelSize: 20
                        color: AppPalette.gray700
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 24
                        color: closeButton.down ? AppPalette.gray200 : AppPalette.gray100
                    }
                }
            }

            KioskKeyboard {
                objectName: "homeKeyboard"
                visible: home.typing
                width: list.width
                digits: false
                capitals: false
                noSpace: false
                onKey: text => home.typeChar(text)
                onBackspace: home.backspace()
                onClear: home.clearText()
                onDone: home.typing = false
            }
        }

        delegate: Loader {
            id: row
            required property var modelData
            required property int index
            x: 24
            width: home.contentWidth
            sourceComponent: modelData.kind === "heading" ? headingRow
                           : modelData.kind === "cards" ? cardsRow
                           : modelData.kind === "tiles" ? tilesRow
                           : modelData.kind === "links" ? linksRow : nothingRow
            property var rowData: modelData
        }
        footer: Item {
            width: 1
            height: 24
        }
    }

    Component {
        id: headingRow
        Text {
            objectName: "homeHitHeading"
            width: parent ? parent.width : 0
            text: home.browse ? (Strings.language && home.browse.localised(parent.rowData.category, Strings.language)
                                 + "  " + Strings.num(parent.rowData.count)) : ""
            font.pixelSize: 22
            font.weight: Font.Black
            color: AppPalette.nearBlack
            elide: Text.ElideRight
            maximumLineCount: 1
            topPadding: 6
        }
    }

    Component {
        id: cardsRow
        Row {
            spacing: 14
            Repeater {
                model: parent.parent ? parent.parent.rowData.items : []
                delegate: KioskItemCard {
                    required property var modelData
                    width: home.cardWidth
                    height: home.cardWidth / 0.78
                    item: modelData
                    currency: home.currency
                    kiosk: home.kiosk
                    browse: home.browse
                    onOpenSheet: item => home.openSheet(item)
                }
            }
        }
    }

    Component {
        id: tilesRow
        Row {
            spacing: 16
            Repeater {
                model: parent.parent ? parent.parent.rowData.tiles : []
                delegate: HomeTile {
                    required property var modelData
                    width: (home.contentWidth - 16) / 2
                    height: width / 0.86
                    category: modelData.category
                    fromPrice: modelData.fromPrice === undefined ? null : modelData.fromPrice
                    currency: home.currency
                    browse: home.browse
                    onTapped: home.pick(String(modelData.category._id))
                }
            }
        }
    }

    Component {
        id: linksRow
        Column {
            id: linksColumn
            readonly property var links: parent ? parent.rowData.links : []
            spacing: 12
            topPadding: 10
            KioskHeading {
                objectName: "homeBuildYourOwn"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Build your own"
                size: 20
                centred: true
            }
            Row {
                spacing: 12
                Repeater {
                    model: linksColumn.links
                    delegate: Button {
                        id: link
                        required property var modelData
                        objectName: "homeLink." + modelData.category._id
                        width: (home.contentWidth - 12 * (linksColumn.links.length - 1)) / linksColumn.links.length
                        height: width / 1.6 + 44
                        focusPolicy: Qt.NoFocus
                        padding: 0
                        onClicked: home.openSheet(modelData.item)
                        contentItem: Column {
                            spacing: 6
                            KioskPicture {
                                width: link.width
                                height: link.width / 1.6
                                radius: 14
                                source: link.modelData.item && link.modelData.item.image ? String(link.modelData.item.image) : ""
                                requestWidth: 260
                            }
                            Text {
                                width: link.width
                                text: String(link.modelData.label).toUpperCase()
                                font.pixelSize: 15
                                font.weight: Font.Black
                                color: AppPalette.nearBlack
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        background: Rectangle {
                            color: link.down ? AppPalette.kioskCream : "transparent"
                            radius: 14
                        }
                    }
                }
            }
        }
    }

    Component {
        id: nothingRow
        Column {
            spacing: 10
            topPadding: 30
            KioskSymbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "searchOff"
                size: 48
                colour: AppPalette.gray600
            }
            Text {
                objectName: "homeNothingMatching"
                width: home.contentWidth
                horizontalAlignment: Text.AlignHCenter
                text: Strings.language && Strings.fill("nothing_matching", { q: home.trimmed })
                font.pixelSize: 20
                font.bold: true
                color: AppPalette.nearBlack
                wrapMode: Text.WordWrap
            }
            Text {
                width: home.contentWidth
                horizontalAlignment: Text.AlignHCenter
                text: Strings.language && Strings.t("try_shorter")
                font.pixelSize: 15
                color: AppPalette.gray600
                wrapMode: Text.WordWrap
            }
        }
    }
}
