import QtQuick
import Tavrin.Core

// Where staff find products: the category browser (Favorites, the categories of the group, the products with a
// home tile), the products of a page (a fast fling to the left closes it), or the search results. Tiles are as wide
// as the screen's width and the tile-column setting allow; while the menu is unlocked they are dragged to move.
Item {
    id: grid

    required property QtObject register
    readonly property QtObject reg: register
    readonly property real screenWidth: Window.window ? Window.window.width : width
    readonly property real extent: reg.tileExtent(screenWidth)
    readonly property int columns: reg.gridColumns(width - 16, extent)
    readonly property real cell: (width - 16 - 8 * (columns - 1)) / columns
    readonly property bool narrow: screenWidth < 600
    readonly property bool products: reg.picker.searching || !reg.picker.browsing

    objectName: "register.grid"
    clip: true

    // The category browser.
    GridView {
        id: categories
        objectName: "register.categories"
        x: 8
        y: 8
        width: parent.width - 8
        height: parent.height - 8
        visible: !grid.products && grid.reg.picker.categoryTiles.length > 0
        model: grid.reg.picker.categoryTiles
        cellWidth: grid.cell + 8
        cellHeight: grid.cell + 8
        delegate: Item {
            id: cat
            required property var modelData
            width: grid.cell + 8
            height: grid.cell + 8
            DragTarget {
                anchors.fill: parent
                enabled: cat.modelData.draggable
                index: cat.modelData.index
                onMoved: (from, to) => grid.reg.moveTile(true, from, to)
                onTapped: grid.reg.tapCategoryTile(cat.modelData.kind, cat.modelData.id)
                CategoryTile {
                    width: grid.cell
                    height: grid.cell
                    register: grid.reg
                    entry: cat.modelData
                }
            }
        }
    }

    // No category of the group.
    Column {
        objectName: "register.emptyGroup"
        anchors.centerIn: parent
        spacing: 12
        visible: !grid.products && grid.reg.picker.categoryTiles.length === 0 && grid.reg.grid.hasProducts
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "⊘"; color: AppTheme.darkTextMuted; font.pixelSize: 36 * AppTheme.textFactor }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: grid.reg.picker.emptyGroupText; color: AppTheme.darkText; font.pixelSize: 16 * AppTheme.textFactor }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: grid.reg.picker.otherGroupText
            onClicked: grid.reg.otherGroup()
        }
    }

    // The products of a page or of a search.
    GridView {
        id: productsView
        objectName: "register.products"
        x: 8
        y: 8
        width: parent.width - 8
        height: parent.height - 8
        visible: grid.products && grid.reg.grid.hasProducts
        model: grid.reg.grid.products
        cellWidth: grid.cell + 8
        cellHeight: (grid.narrow ? grid.cell * 1.3 : grid.cell) + 8
        // The tiles stay in place as the products change; another page or search text shows its products from the
        // top.
        readonly property string shown: grid.reg.picker.searching ? "search:" + grid.reg.picker.searchText
                                                                  : "page:" + grid.reg.picker.page
        onShownChanged: positionViewAtBeginning()
        delegate: Item {
            id: product
            required property int index
            required property string itemId
            required property string name
            required property string price
            required property string thumb
            required property int count
            required property bool featured
            required property bool takeawayOnly
            required property bool flagged
            required property color colour
            width: grid.cell + 8
            height: productsView.cellHeight
            DragTarget {
                anchors.fill: parent
                enabled: grid.reg.picker.arranging && !grid.reg.picker.favoritesPage
                index: product.index
                onMoved: (from, to) => grid.reg.moveTile(false, from, to)
                onTapped: grid.reg.tapProduct(product.itemId)
                ProductTile {
                    width: grid.cell
                    height: productsView.cellHeight - 8
                    narrow: grid.narrow
                    name: product.name
                    price: product.price
                    thumb: product.thumb
                    count: product.count
                    featured: product.featured
                    takeawayOnly: product.takeawayOnly
                    flagged: product.flagged
                    colour: product.colour
                    onTapped: grid.reg.tapProduct(product.itemId)
                    onHeld: grid.reg.longPressProduct(product.itemId)
                }
            }
        }

        // A fast fling to the left closes the page.
        DragHandler {
            target: null
            enabled: !grid.reg.picker.searching && !grid.reg.picker.browsing
            yAxis.enabled: false
            onActiveChanged: if (!active && grid.reg.flingClosesPage(centroid.velocity.x)) grid.reg.closePage()
        }
    }

    // A menu with no products: the load key, or a progress mark while it loads. A menu whose every item still
    // waits for its price says so, and its key opens manager mode, where the items are priced.
    Column {
        readonly property bool awaitingPrices: grid.reg.grid.awaitingPrices && !grid.reg.grid.menuLoading
        anchors.centerIn: parent
        visible: !grid.reg.grid.hasProducts
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: grid.reg.grid.menuLoading
            text: "Loading the menu…"
            color: AppTheme.darkTextMuted
            font.pixelSize: 16 * AppTheme.textFactor
        }
        Text {
            objectName: "register.awaitingPrices"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, grid.width - 32)
            visible: parent.awaitingPrices
            text: Strings.language && Strings.t("menu_awaits_prices")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: AppTheme.darkText
            font.pixelSize: 16 * AppTheme.textFactor
        }
        AppButton {
            objectName: "register.loadMenu"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !grid.reg.grid.menuLoading
            kind: "text"
            text: parent.awaitingPrices ? Strings.language && Strings.t("set_prices") : "Load menu"
            onClicked: {
                if (parent.awaitingPrices)
                    Staff.openManagerMode(grid)
                else
                    grid.reg.loadMenu()
            }
        }
    }
}
