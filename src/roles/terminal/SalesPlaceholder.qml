import QtQuick
import Tavrin.Terminal

// The Sales tab until the register's sales screen replaces it (TerminalRoleApp::kSalesPage names the page).
TabPlaceholder {
    objectName: "salesPlaceholder"
    title: "Sales"
}
