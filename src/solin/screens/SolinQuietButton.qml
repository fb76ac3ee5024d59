import QtQuick
import Tavrin.Core
import Tavrin.Solin

// A text-only button of a set-up page, its label in the quiet-button colour.
AppButton {
    property color backdropColour: SolinColors.page
    kind: "text"
    colour: SolinColors.label
    backdrop: backdropColour
}
