import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tavrin.Core
import Tavrin.StatusBoard

// The order-status board's frame: a dark page (#09090B, amber #F59E0B as its primary colour) holding its one
// screen, the board, over the role app's state. The window takes the board's title while it shows.
Rectangle {
    id: page

    required property QtObject app

    objectName: "boardRoleApp"
    color: AppPalette.zinc950
    palette.window: AppPalette.zinc950
    palette.highlight: AppPalette.amber500
    palette.button: AppPalette.amber500

    Behavior on color { ColorAnimation { duration: 200 } }

    Component.onCompleted: {
        if (page.Window.window && app)
            page.Window.window.title = app.title
    }

    BoardScreen {
        anchors.fill: parent
        app: page.app
        board: page.app ? page.app.board : null
    }
}
