import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.KioskPay

// The kiosk's sheets and notices as one object, given to the kiosk's pages as `sheets`:
//  - `showCardSheet()`: the scan sheet; a promise of whether a scan was accepted (then, with a reward ready, the
//    reward dialog is shown and waited for first);
//  - `showVoucherSheet()`: the voucher sheet; a promise of whether a voucher was accepted (with a reward ready, the
//    reward dialog follows every closing); the callers show `showVoucherAccepted` themselves;
//  - `showVoucherAccepted(amount)`, `showPartnerAccepted()`, `showLoyaltyAccepted()`: the green notices;
//  - `showLoyaltyRewardDialog()`: the reward dialog; a promise of whether the reward is used now.
// `kioskState` is the kiosk's state (`KioskState`); without one the sheets answer false at once. The item sheet is
// the frame's own opener's (`itemSheets`): `showItemSheet(…)` and `changeLine(…)` are handed to it as they come.
Item {
    id: sheets

    property QtObject kioskState: null
    property var itemSheets: null
    // The sheet or dialog showing, for tests.
    property var current: null

    objectName: "kioskSheets"

    // Where the sheets, dialogs and notices are made: the window's overlay, above every page; each then takes the
    // kiosk frame's popup layer (`KioskGlass.fitted`), so it is lowered and scaled with the pages.
    function host() {
        return sheets.Overlay.overlay ? sheets.Overlay.overlay : sheets
    }
    function notify(text, good, ms) {
        if (text === "")
            return
        notice.parent = host()
        notice.show(text, good, ms)
    }
    function showItemSheet() {
        if (itemSheets && typeof itemSheets.showItemSheet === "function")
            return itemSheets.showItemSheet.apply(itemSheets, arguments)
        return null
    }
    function changeLine() {
        if (itemSheets && typeof itemSheets.changeLine === "function")
            return itemSheets.changeLine.apply(itemSheets, arguments)
        return null
    }
    function showVoucherAccepted(amount) {
        notify(PayTexts.voucherNotice(Number(amount)), true, 3000)
    }
    function showPartnerAccepted() {
        notify(PayTexts.partnerNotice(kioskState), true, 4000)
    }
    function showLoyaltyAccepted() {
        notify(PayTexts.loyaltyNotice(kioskState), true, 4000)
    }

    function showLoyaltyRewardDialog() {
        return new Promise(function(resolve) {
            if (!kioskState) {
                resolve(false)
                return
            }
            const dialog = rewardComponent.createObject(sheets.host(), { kioskState: sheets.kioskState })
            sheets.current = dialog
            dialog.answered.connect(function(used) {
                if (sheets.current === dialog)
                    sheets.current = null
                dialog.destroy()
                resolve(used)
            })
            dialog.open()
        })
    }

    // After a sheet: the reward dialog when one is ready and `always` or the sheet accepted, then the answer.
    function afterSheet(result, always, resolve) {
        if ((result || always) && PayTexts.rewardReady(kioskState))
            showLoyaltyRewardDialog().then(function() { resolve(result) })
        else
            resolve(result)
    }

    function showCardSheet() {
        return new Promise(function(resolve) {
            if (!kioskState) {
                resolve(false)
                return
            }
            const sheet = cardComponent.createObject(sheets.host(), { kioskState: sheets.kioskState })
            sheets.current = sheet
            sheet.answered.connect(function(result, text) {
                if (sheets.current === sheet)
                    sheets.current = null
                sheet.destroy()
                sheets.notify(text, true, text.indexOf("Hello, ") === 0 ? 3000 : 4000)
                sheets.afterSheet(result, false, resolve)
            })
            sheet.open()
        })
    }

    function showVoucherSheet() {
        return new Promise(function(resolve) {
            if (!kioskState) {
                resolve(false)
                return
            }
            const sheet = voucherComponent.createObject(sheets.host(), { kioskState: sheets.kioskState })
            sheets.current = sheet
            sheet.partnerRefused.connect(function(error) { sheets.notify(error, false, 4000) })
            sheet.answered.connect(function(result, text) {
                if (sheets.current === sheet)
                    sheets.current = null
                sheet.destroy()
                sheets.notify(text, true, 4000)
                sheets.afterSheet(result, true, resolve)
            })
            sheet.open()
        })
    }

    FloatingNotice {
        id: notice
    }

    Component {
        id: cardComponent
        CardSheet {}
    }
    Component {
        id: voucherComponent
        VoucherSheet {}
    }
    Component {
        id: rewardComponent
        RewardDialog {}
    }
}
