import QtQuick
import Tavrin.Core
import Tavrin.Manager

// "Paid extras": the shop's option groups with their values and prices; a card edits a group, "New group" makes
// one.
FocusScope {
    id: root

    property QtObject session: null
    // The shop's currency ("GBP" until the console is given the shop's).
    property string currency: ""
    readonly property alias groups: groups
    readonly property alias sheet: sheet
    signal back()

    objectName: "optionsScreen"
    focus: true

    // The screen takes the keyboard focus when shown, so the back key and Escape reach it.
    ScreenFocus {}
    Keys.onEscapePressed: event => { root.back(); event.accepted = true }
    Keys.onBackPressed: event => { root.back(); event.accepted = true }

    OptionGroupsState {
        id: groups
        session: root.session
        currency: root.currency
        onNotice: (text, bad) => notice.show(text, bad)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.darkBackground
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: AppTheme.darkSurface
        AppButton {
            objectName: "options.back"
            backdrop: AppTheme.darkSurface
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            kind: "text"
            text: "←"
            onClicked: root.back()
        }
        Text {
            anchors.centerIn: parent
            text: "Paid extras"
            color: AppTheme.darkText
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: Font.Bold
        }
    }

    Item {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        ManagerErrorView {
            anchors.fill: parent
            visible: groups.error !== ""
            text: groups.error
            onRetry: groups.load()
        }

        BusyIndicatorDots {
            anchors.centerIn: parent
            visible: groups.error === "" && !groups.ready
        }

        ListView {
            id: list
            objectName: "options.list"
            anchors.fill: parent
            anchors.margins: 16
            visible: groups.error === "" && groups.ready
            clip: true
            spacing: 12
            model: groups.groups
            onDragEnded: if (verticalOvershoot < -70) groups.load()

            header: Column {
                width: list.width
                bottomPadding: 12
                spacing: 12
                Text {
                    width: parent.width
                    text: "Extras a guest adds — oat milk, an extra shot, a syrup. Build a group once and attach it to every product that offers it."
                    color: AppTheme.darkTextMuted
                    font.pixelSize: AppTheme.bodyTextSize
                    wrapMode: Text.WordWrap
                }
                Text {
                    visible: groups.groups.length === 0
                    text: "No option groups yet"
                    color: AppTheme.darkText
                    font.pixelSize: AppTheme.bodyTextSize
                }
            }

            delegate: Rectangle {
                required property var modelData
                required property int index
                objectName: "options.card." + index
                width: list.width
                height: Math.max(64, card.implicitHeight + 28)
                radius: 12
                color: AppTheme.darkSurface
                border.width: 1
                border.color: AppTheme.darkLine

                Column {
                    id: card
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 8
                    Text {
                        width: parent.width
                        text: modelData.name
                        color: AppTheme.darkText
                        font.pixelSize: AppTheme.bodyTextSize
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    Flow {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: modelData.labels
                            delegate: Rectangle {
                                required property string modelData
                                width: valueText.implicitWidth + 16
                                height: valueText.implicitHeight + 8
                                radius: 6
                                color: AppTheme.darkControl
                                Text {
                                    id: valueText
                                    anchors.centerIn: parent
                                    text: modelData
                                    color: AppTheme.darkText
                                    font.pixelSize: 14
                                }
                            }
                        }
                        Text {
                            text: modelData.kind
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 14
                            height: 26
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.openFor(groups.edit(index))
                }
            }
            footer: Item { width: 1; height: 88 }
        }
    }

    AppButton {
        objectName: "options.new"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "+ New group"
        onClicked: sheet.openFor(groups.edit(-1))
    }

    GroupSheet {
        id: sheet
        currencySymbol: groups.currencySymbol
    }

    ManagerNotice {
        id: notice
    }
}
