import QtQuick
import Tavrin.StatusBoard
import Tavrin.Core

// The split board: the two columns ("In progress", "Ready", a rule 1 wide between them) in 62 parts of the width
// and, when the board has a picture, the picture in the other 38 to their right: fitted whole ("contain") or
// covering its part, aligned and scaled about the board's focus point, and clipped to its part. Nothing is drawn
// there while the picture loads or when it cannot be loaded.
Item {
    id: split

    property QtObject board: null
    readonly property string picture: board ? board.imageUrl.trim() : ""
    readonly property real columnsWidth: picture !== "" ? width * 62 / 100 : width

    signal held()

    objectName: "splitBoard"

    Row {
        width: split.columnsWidth
        height: parent.height

        BoardColumn {
            objectName: "splitPreparingColumn"
            width: (parent.width - 1) / 2
            height: parent.height
            heading: "In progress"
            numbers: split.board ? split.board.preparing : null
            onHeld: split.held()
        }
        Rectangle {
            width: 1
            height: parent.height
            color: AppPalette.boardRule
        }
        BoardColumn {
            objectName: "splitReadyColumn"
            width: (parent.width - 1) / 2
            height: parent.height
            heading: "Ready"
            readyColumn: true
            numbers: split.board ? split.board.ready : null
            onHeld: split.held()
        }
    }

    Item {
        objectName: "splitPicturePart"
        x: split.columnsWidth
        width: split.width - split.columnsWidth
        height: split.height
        visible: split.picture !== ""
        clip: true

        Image {
            id: image
            objectName: "splitPicture"
            readonly property bool contain: split.board !== null && split.board.imageFit === "contain"
            // The focus point in the alignment square from (-1, -1) at the top left to (1, 1) at the bottom right.
            readonly property real ax: split.board ? 2 * split.board.imageX - 1 : 0
            readonly property real ay: split.board ? 2 * split.board.imageY - 1 : 0
            readonly property real zoom: split.board ? split.board.imageZoom : 1
            readonly property real fitScale: {
                if (sourceSize.width <= 0 || sourceSize.height <= 0)
                    return 1
                const sx = parent.width / sourceSize.width, sy = parent.height / sourceSize.height
                return contain ? Math.min(sx, sy) : Math.max(sx, sy)
            }
            width: sourceSize.width * fitScale
            height: sourceSize.height * fitScale
            x: (parent.width - width) * (ax + 1) / 2
            y: (parent.height - height) * (ay + 1) / 2
            source: split.picture
            asynchronous: true
            cache: true
            visible: status === Image.Ready
            transform: Scale {
                origin.x: image.width * (image.ax + 1) / 2
                origin.y: image.height * (image.ay + 1) / 2
                xScale: image.zoom
                yScale: image.zoom
            }
        }
    }
}
