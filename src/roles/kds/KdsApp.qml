import QtQuick

Item {
    required property QtObject app
}
