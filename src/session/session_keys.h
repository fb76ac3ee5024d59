/*
 * Gives the session's code one spelling for each stored setting; the constants are passed to the
 * preferences and the secure store, directly or through the journaled writes of `SessionCore`. The
 * strings are what finds a value already on a device, so changing one leaves the old value unread
 * under its former name, while renaming a constant changes nothing stored. The prefix does not
 * tell which store holds a key: both secrets begin with "app.", as do many preferences. Each
 * string must stay different from the others, or two settings would overwrite each other.
 */
#pragma once
// The keys under which the device session keeps its settings. The two secrets live in the secure store under
// their keys; every other key is a preferences key.

namespace tavrin::keys {

// Secure store
inline constexpr const char* deviceToken = "app.deviceToken";
// `rememberBranchKey` writes it once a new key is known. A failed pairing restores or removes it
// only if the key changed meanwhile.
inline constexpr const char* branchKey = "app.branchKey";

// Preferences
inline constexpr const char* serverBase = "app.serverBase";
inline constexpr const char* role = "app.role";
// Written by `takeProfile` through `putString`, so a failed pairing puts the former id back.
inline constexpr const char* deviceId = "device.id";
inline constexpr const char* deviceName = "app.deviceName";
inline constexpr const char* branchName = "app.branchName";
inline constexpr const char* branchAddress = "device.branchAddress";
inline constexpr const char* branchPostcode = "device.branchPostcode";
inline constexpr const char* branchPhone = "device.branchPhone";
inline constexpr const char* branchEmail = "device.branchEmail";
inline constexpr const char* branchWebsite = "device.branchWebsite";
inline constexpr const char* legalName = "device.legalName";
inline constexpr const char* legalAddress = "device.legalAddress";
inline constexpr const char* branchSubdomain = "app.branchSubdomain";
inline constexpr const char* currency = "app.currency";
inline constexpr const char* tradingDayStartHour = "device.tradingDayStartHour";
inline constexpr const char* nfcToken = "app.nfcToken";
inline constexpr const char* station = "app.station";
inline constexpr const char* prints = "app.prints";
// Not the same setting as `ownPrinterTemplate`, whose string differs only in its prefix:
// "device.printer.template" here, "app.printer.template" there.
inline constexpr const char* printerTemplate = "device.printer.template";
inline constexpr const char* invoice = "app.invoice";
inline constexpr const char* papersPending = "app.papersPending";
inline constexpr const char* terminalId = "app.terminalId";
inline constexpr const char* boardTemplate = "app.board.template";
inline constexpr const char* boardImageUrl = "app.board.imageUrl";
inline constexpr const char* boardImageFit = "app.board.imageFit";
inline constexpr const char* signage = "app.signage";
inline constexpr const char* kioskLock = "app.kiosk.lock";
inline constexpr const char* kioskUnlockHash = "app.kiosk.unlockHash";
inline constexpr const char* boardX = "app.board.x";
inline constexpr const char* boardY = "app.board.y";
inline constexpr const char* boardZoom = "app.board.zoom";
inline constexpr const char* payBeforeKitchen = "app.payBeforeKitchen";
inline constexpr const char* kioskReceipt = "app.kioskReceipt";
inline constexpr const char* kioskReceiptFromHour = "app.kioskReceiptFromHour";
inline constexpr const char* isMaster = "app.isMaster";
inline constexpr const char* realtime = "app.realtime";
inline constexpr const char* syncMode = "device.syncMode";
inline constexpr const char* syncIntervalMinutes = "device.syncIntervalMinutes";
inline constexpr const char* cloudSync = "device.cloudSync";
inline constexpr const char* orderingNetwork = "device.orderingNetwork";
inline constexpr const char* discountRules = "app.discountRules";
inline constexpr const char* vatNumber = "device.vatNumber";
inline constexpr const char* services = "app.services";
inline constexpr const char* screens = "app.screens";
inline constexpr const char* orientation = "app.orientation";
inline constexpr const char* tabs = "app.tabs";
inline constexpr const char* hasDrawer = "app.hasDrawer";
inline constexpr const char* sharePrinter = "app.sharePrinter";
inline constexpr const char* printArrivals = "app.printArrivals";
inline constexpr const char* ordersView = "app.ordersView";
inline constexpr const char* takesPayment = "app.takesPayment";
inline constexpr const char* requireSignIn = "device.requireSignIn";
inline constexpr const char* productSummary = "device.productSummary";
inline constexpr const char* productSummaryHere = "device.productSummaryHere";
inline constexpr const char* kdsLanesHere = "device.kdsLanesHere";
inline constexpr const char* bell = "device.bell";
inline constexpr const char* bellHere = "device.bellHere";
inline constexpr const char* bleScan = "app.bleScan";
inline constexpr const char* tileColumns = "app.tileColumns";
inline constexpr const char* masterAddr = "app.masterAddr";
inline constexpr const char* standbyAddr = "app.standbyAddr";
// Present only while refusals are being counted: `noteAuth` stores 1, 2 and so on, and going back
// to zero drops the key instead of storing 0.
inline constexpr const char* authRejections = "app.authRejections";
inline constexpr const char* ownPrinterTemplate = "app.printer.template";
inline constexpr const char* printerDots = "app.printer.dots";
inline constexpr const char* printerDensity = "app.printer.density";
inline constexpr const char* printerMethod = "app.printer.method";
inline constexpr const char* printerShift = "app.printer.shift";
// Holds the profile's branding object as JSON text, stored as a string and handed in the same form
// to `applyBrand`.
inline constexpr const char* branding = "app.branding";
inline constexpr const char* currentStaff = "app.currentStaff";
// Expected to be 32 lower-case hex digits; `installId()` replaces anything else. It is written
// straight to the preferences, outside the pairing's journal, so a failed pairing does not undo
// it.
inline constexpr const char* installId = "mobileTill.installId";
// `pairWithToken` journals this key and `hub.port` by name before it applies a profile, so that
// both can be put back.
inline constexpr const char* hubHost = "hub.host";
inline constexpr const char* hubPort = "hub.port";

}  // namespace tavrin::keys
