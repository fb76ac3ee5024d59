import QtQuick
import Tavrin.Core

// The sheet's earlier name, kept for the screens that still use it: the application's sheet (AppSheet), with the
// same properties, `answer(value)` and `answered(value)`. New screens use AppSheet.
AppSheet {}
