import QtQuick
import Tavrin.Shell

// The root page of the window. Dark until start-up shows the root view; then, from the outside in: the item
// around the whole application (screen pictures are taken of it), the customer-display split, desktop scaling and
// the application itself, with the root's questions above it.
Rectangle {
    id: root
    objectName: "rootPage"
    color: "#101418"

    Loader {
        objectName: "rootLayers"
        anchors.fill: parent
        active: Shell.started
        sourceComponent: Item {
            objectName: "tavrin-root"

            CustomerDisplaySplit {
                id: split
                anchors.fill: parent

                DesktopScale {
                    anchors.fill: parent
                    displaySize: split.appScreenSize

                    TavrinApp {
                        anchors.fill: parent
                    }
                    RootQuestionHost {
                        anchors.fill: parent
                    }
                }
            }
        }
    }
}
