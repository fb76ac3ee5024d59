import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Screens

// The signage page: advert pictures that cross-fade into each other, each for its own time, a price card on dish
// adverts and, while this screen holds a call, the call card over the picture of what was ordered. A long press
// anywhere opens the device setup; when the session holds a venue code, the unlock sheet asks for it first.
// `signage` is the role app's `SignageState` (or anything with its names).
FocusScope {
    id: screen

    property QtObject signage: null
    // The advert slide to show, taken modulo the number of slides at every use; never reset while the page lives.
    property int slideIndex: 0
    property bool unlockOpen: false
    property bool unlocked: false

    readonly property var slides: signage ? signage.slides : []
    readonly property var advert: slides.length > 0 ? slides[slideIndex % slides.length] : null
    readonly property bool holdsCall: signage !== null && signage.holdsCall
    readonly property var shown: {
        if (!advert)
            return null
        if (holdsCall && signage.heldImage !== "") {
            const item = signage.heldItem && signage.heldItem.id !== undefined ? signage.heldItem : null
            return { url: signage.heldImage, key: signage.heldImage + "|" + (item ? item.id : ""), item: item,
                     dwellMs: advert.dwellMs }
        }
        return advert
    }
    readonly property string shownKey: shown ? shown.key : ""
    readonly property string fit: signage ? signage.fit : "cover"
    property int front: 0
    // The rotation's timer, for those who watch it.
    readonly property bool rotating: rotation.running
    readonly property int rotationMs: rotation.interval

    objectName: "signageScreen"
    focus: true

    function restart() {
        rotation.stop()
        if (slides.length < 2)
            return
        rotation.interval = slides[slideIndex % slides.length].dwellMs
        rotation.start()
    }

    function next() {
        if (!signage)
            return
        const now = signage.slides
        if (now.length < 2)
            return
        signage.advanceAdvert()
        slideIndex = (slideIndex + 1) % now.length
        const after = signage.slides
        if (after.length < 2)
            return
        rotation.interval = after[slideIndex % after.length].dwellMs
        rotation.start()
    }

    function openSetup() {
        rotation.stop()
        if (KioskLock.canUnlock) {
            if (signage)
                signage.noteLongPress("askCode")
            unlocked = false
            unlockOpen = true
            return
        }
        if (signage)
            signage.noteLongPress("setup")
        pushSetup()
    }

    function pushSetup() {
        const view = screen.StackView.view
        if (view)
            view.push(setupPage)
        else
            restart()
    }

    function unlockClosed() {
        unlockOpen = false
        if (unlocked) {
            if (signage)
                signage.noteLongPress("setupAfterCode")
            pushSetup()
        } else {
            restart()
        }
    }

    onShownKeyChanged: {
        const layer = front === 0 ? layerB : layerA
        layer.slide = shown
        front = 1 - front
    }
    onSlidesChanged: if (slides.length >= 2 && !rotation.running) Qt.callLater(restart)
    StackView.onActivated: restart()
    Component.onCompleted: {
        layerA.slide = shown
        Qt.callLater(restart)
    }
    Component.onDestruction: rotation.stop()

    Timer {
        id: rotation
        objectName: "signageRotation"
        repeat: false
        onTriggered: screen.next()
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // One picture with its price card; two of them cross-fade. What lies beneath while the picture loads or
    // fails: the advert slide, or black when it is the advert slide itself.
    component SlideLayer: Item {
        id: layer
        property var slide: null
        property var advert: null
        property string fit: "cover"
        property bool holdsCall: false
        property QtObject money: null
        readonly property bool same: slide !== null && advert !== null && slide.key === advert.key
        anchors.fill: parent
        Behavior on opacity {
            NumberAnimation { duration: 900 }
        }

        Image {
            anchors.fill: parent
            visible: picture.status !== Image.Ready && !layer.same
            source: !layer.same && layer.advert ? Pictures.sizedImage(layer.advert.url, 1920, 1080) : ""
            fillMode: layer.fit === "contain" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            asynchronous: true
        }
        Image {
            id: picture
            anchors.fill: parent
            source: layer.slide ? Pictures.sizedImage(layer.slide.url, 1920, 1080) : ""
            fillMode: layer.fit === "contain" ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            asynchronous: true
        }
        PriceCard {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: layer.slide !== null && !!layer.slide.item && !layer.holdsCall
            item: layer.slide && layer.slide.item ? layer.slide.item : ({})
            money: layer.money
        }
    }

    SlideLayer {
        id: layerA
        objectName: "signageLayerA"
        visible: screen.advert !== null && opacity > 0
        opacity: screen.front === 0 ? 1 : 0
        advert: screen.advert
        fit: screen.fit
        holdsCall: screen.holdsCall
        money: screen.signage
    }
    SlideLayer {
        id: layerB
        objectName: "signageLayerB"
        visible: screen.advert !== null && opacity > 0
        opacity: screen.front === 1 ? 1 : 0
        advert: screen.advert
        fit: screen.fit
        holdsCall: screen.holdsCall
        money: screen.signage
    }

    Text {
        objectName: "signageEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 96, 1100)
        visible: screen.advert === null
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Qt.rgba(1, 1, 1, 0.38)
        font.pixelSize: 22
        text: screen.signage && screen.signage.loading
              ? "Loading…"
              : "Nothing to show yet.\nAdd adverts in the panel, or put photographs on the menu — this screen will pick them up."
    }

    CallCard {
        objectName: "signageCallCard"
        anchors.fill: parent
        visible: screen.advert !== null && screen.holdsCall
        signage: screen.signage
        call: screen.signage && screen.holdsCall ? screen.signage.mine : ({})
        blinkSeconds: screen.signage ? screen.signage.blinkSeconds : 60
        waiting: screen.signage ? screen.signage.waiting : 0
    }

    MouseArea {
        objectName: "signageLongPress"
        anchors.fill: parent
        onPressAndHold: screen.openSetup()
    }

    Component {
        id: setupPage
        SetupScreen {}
    }

    Loader {
        objectName: "signageUnlock"
        anchors.fill: parent
        z: 100
        active: screen.unlockOpen
        sourceComponent: UnlockSheet {
            onUnlocked: screen.unlocked = true
            onClosed: Qt.callLater(screen.unlockClosed)
        }
    }
}
