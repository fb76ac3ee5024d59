import QtQuick
import Tavrin.Shell
import Tavrin.Core

// The root page of the window. Dark until start-up shows the root view; then, from the outside in: the item
// around the whole application (screen pictures are taken of it), the customer-display split, desktop scaling and
// the application itself, with the root's questions above it.
Rectangle {
    id: root
    objectName: "rootPage"
    color: AppPalette.darkBackground

    Loader {
        objectName: "rootLayers"
        anchors.fill: parent
        active: Shell.started
        sourceComponent: Item {
            objectName: "tavrin-root"

            // Sized by bindings rather than anchors: anchors take effect only when the whole tree is complete, and
            // the screens made inside it meanwhile would be laid out first at a size they never keep.
            CustomerDisplaySplit {
                id: split
                width: parent.width
                height: parent.height

                DesktopScale {
                    width: parent.width
                    height: parent.height
                    displaySize: split.appScreenSize

                    TavrinApp {
                        width: parent.width
                        height: parent.height
                    }
                    RootQuestionHost {
                        anchors.fill: parent
                    }
                }
            }
        }
    }
}
