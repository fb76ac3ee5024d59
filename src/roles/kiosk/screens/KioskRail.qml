import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The narrow column at the order screen's leading edge, in one scrolling list: the loyalty entry (the scan sheet),
// a card with the home entry, and a card with one entry per top-level category. A parent's children fold out under
// it: a tap toggles it, and it stays out while one of its children is chosen. Parents and plain entries show the
// translated names, children the names as stored. Each entry shows a 44 × 44 picture (the category's, else its
// first item's with one, its children's items included; the restaurant sign without).
//
// Given by the order screen: `browse` (its `KioskBrowse`), `selected` (the chosen category id, "" for home);
// it tells `home()` and `pick(id)`. Of the kiosk's state (`kiosk`) it reads `whoLabel` and `loyaltyCardName`;
// `loyaltyCardOn` is the branch's loyalty card switch; `sheets.showCardSheet()` opens the scan sheet.
Rectangle {
    id: rail

    property KioskBrowse browse: null
    property string selected: ""
    property QtObject kiosk: null
    property var sheets: null
    property bool loyaltyCardOn: false
    // The parents the customer folded out; kept as long as the order screen.
    property var opened: []

    signal home()
    signal pick(string id)

    readonly property string who: {
        Strings.language
        const label = kiosk && kiosk.whoLabel ? kiosk.whoLabel : ""
        if (label !== "")
            return label
        if (loyaltyCardOn && kiosk && kiosk.loyaltyCardName)
            return kiosk.loyaltyCardName
        return Strings.t("log_in_rewards")
    }

    function toggle(id) {
        const open = browse && browse.railOpen(opened, id, selected)
        if (open)
            opened = opened.filter(x => x !== id)
        else if (opened.indexOf(id) < 0)
            opened = opened.concat([id])
    }

    objectName: "kioskRail"
    color: AppPalette.kioskCream
    implicitWidth: 196

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 10
            y: 12
            width: rail.width - 20
            spacing: 12

            Button {
                id: loyalty
                objectName: "railLoyalty"
                width: parent.width
                height: 60
                focusPolicy: Qt.NoFocus
                onClicked: if (rail.sheets && typeof rail.sheets.showCardSheet === "function") rail.sheets.showCardSheet()
                contentItem: Row {
                    spacing: 8
                    KioskSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: rail.loyaltyCardOn ? "loyalty" : "qr"
                        size: 22
                        colour: AppTheme.readable(AppPalette.kioskDarkGold, AppPalette.amber100)
                    }
                    Text {
                        objectName: "railLoyaltyLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: loyalty.width - 54
                        text: rail.who
                        font.pixelSize: 13
                        font.bold: true
                        color: AppPalette.nearBlack
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                leftPadding: 10
                background: Rectangle {
                    radius: 14
                    color: loyalty.down ? AppPalette.kioskBeige : AppPalette.amber100
                }
            }

            RailCard {
                Entry {
                    objectName: "railHome"
                    chosen: rail.selected === ""
                    label: Strings.language && Strings.t("home")
                    sign: "home"
                    onClicked: rail.home()
                }
            }

            RailCard {
                Repeater {
                    model: rail.browse ? rail.browse.top : []
                    delegate: Column {
                        id: group
                        required property var modelData
                        required property int index
                        readonly property string cid: String(modelData._id)
                        readonly property var children_: rail.browse ? (rail.browse.revision < 0 ? null : rail.browse.childrenOf(cid)) : []
                        readonly property bool isParent: children_.length > 0
                        readonly property bool open: isParent && rail.browse.railOpen(rail.opened, cid, rail.selected)
                        width: column.width

                        Rectangle {
                            visible: group.index > 0
                            width: parent.width
                            height: 1
                            color: AppPalette.kioskBeige
                        }
                        Entry {
                            objectName: "railEntry." + group.cid
                            chosen: !group.isParent && rail.selected === group.cid
                            label: rail.browse ? (Strings.language && rail.browse.localised(group.modelData, Strings.language)) : ""
                            picture: rail.browse ? (rail.browse.revision < 0 ? null : rail.browse.thumbFor(group.cid)) : ""
                            chevron: group.isParent
                            turned: group.open
                            onClicked: group.isParent ? rail.toggle(group.cid) : rail.pick(group.cid)
                        }
                        Repeater {
                            model: group.open ? group.children_ : []
                            delegate: Entry {
                                required property var modelData
                                objectName: "railEntry." + modelData._id
                                indented: true
                                chosen: rail.selected === String(modelData._id)
                                label: modelData.name || ""
                                picture: rail.browse ? (rail.browse.revision < 0 ? null : rail.browse.thumbFor(String(modelData._id))) : ""
                                onClicked: rail.pick(String(modelData._id))
                            }
                        }
                    }
                }
            }
        }
    }

    // A white card of entries.
    component RailCard: Rectangle {
        default property alias entries: inner.data
        width: column.width
        height: inner.height + 8
        radius: 16
        color: AppPalette.white
        border.color: AppPalette.kioskBeige
        Column {
            id: inner
            y: 4
            width: parent.width
        }
    }

    // One entry: a picture (or sign), the label in capitals on at most two lines, and a chevron for a parent.
    component Entry: Button {
        id: entry

        property bool chosen: false
        property string label: ""
        property string picture: ""
        property string sign: ""
        property bool chevron: false
        property bool turned: false
        property bool indented: false

        // Inside its card's border.
        x: 2
        width: column.width - 4
        height: Math.max(64, labelText.implicitHeight + 20)
        focusPolicy: Qt.NoFocus
        leftPadding: indented ? 18 : 6
        rightPadding: 6

        contentItem: Item {
            KioskPicture {
                id: thumb
                visible: entry.sign === ""
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 10
                source: entry.picture
                requestWidth: 128
            }
            KioskSymbol {
                visible: entry.sign !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                name: entry.sign
                size: 26
                colour: AppPalette.kioskDarkGold
            }
            Column {
                anchors.left: thumb.right
                anchors.leftMargin: 8
                anchors.right: mark.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    id: labelText
                    objectName: entry.objectName + ".label"
                    width: parent.width
                    text: entry.label.toUpperCase()
                    font.pixelSize: 12
                    font.weight: entry.chosen ? Font.Black : Font.Bold
                    color: entry.chosen ? AppPalette.nearBlack : AppPalette.gray700
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    visible: entry.chosen
                    width: 22
                    height: 3
                    radius: 1.5
                    color: AppPalette.kioskGold
                }
            }
            Text {
                id: mark
                objectName: entry.objectName + ".chevron"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: entry.chevron ? 14 : 0
                text: entry.chevron ? (LayoutMirroring.enabled ? "‹" : "›") : ""
                font.pixelSize: 20
                font.bold: true
                color: AppPalette.gray700
                rotation: entry.turned ? 90 : 0
                Behavior on rotation {
                    NumberAnimation { duration: 180 }
                }
            }
        }
        background: Rectangle {
            radius: 12
            color: entry.chosen || entry.down ? AppPalette.white
                 : entry.indented ? AppPalette.kioskCream : AppPalette.white
            border.color: entry.chosen ? AppPalette.kioskGold : "transparent"
            border.width: entry.chosen ? 1.5 : 0
        }
    }
}
