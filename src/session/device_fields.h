#pragma once
// Everything the device session knows about this device and its branch, as one plain value.
//
// Keeping the fields together lets the session take a snapshot before pairing and put it back when pairing fails,
// and lets the profile readers work on plain values. Defaults are the values after construction and the values
// that loading uses when a key is absent.

#include "core/domain/json.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavrin {

// One named discount of the branch that staff may give at checkout.
struct DiscountRule {
  QString name;
  double percent = 0;     // always above 0
  QString scope;          // what the rule covers, shown in the caption; may be empty
  QStringList categories; // empty: the whole bill

  // "{name} · {percent}% off everything", or "… off {scope}" / "… off {categories joined by ", "}".
  QString label() const;
  bool operator==(const DiscountRule&) const = default;
};

// One signage slide: a menu item's picture or a picture address, with its own dwell time when given.
struct SignageSlide {
  QString kind;     // "item" or "image"
  QString itemId;   // item slides
  QString url;      // image slides
  std::optional<int> seconds;

  Json toJson() const;
  bool operator==(const SignageSlide&) const = default;
};

// One Bluetooth sensor to watch.
struct BleWatch {
  QString mac;  // lower case, without colons
  QString label;
  int everySeconds = 300;
  bool operator==(const BleWatch&) const = default;
};

struct DeviceFields {
  bool loaded = false;
  std::optional<QString> deviceToken;
  QString role;
  QString deviceId;
  QString deviceName;
  QString branchName;
  QString branchAddress;
  QString branchPostcode;
  QString branchPhone;
  QString branchEmail;
  QString branchWebsite;
  QString legalName;
  QString legalAddress;
  QString branchSubdomain;
  QString branchKey;
  QString currency = QStringLiteral("GBP");
  int tradingDayStartHour = 4;
  QString nfcToken;
  QString station;
  QString prints = QStringLiteral("kitchen");
  QString printerTemplate = QStringLiteral("zurezidovi");
  QString invoice = QStringLiteral("auto");
  QSet<QString> papersPending;
  QString update = QStringLiteral("approve");
  int build = 0;
  QString terminalId;
  QString boardTemplate = QStringLiteral("classic");
  QString boardImageUrl;
  QString boardImageFit = QStringLiteral("cover");
  std::vector<SignageSlide> slides;
  int dwellSeconds = 8;
  QString slideFit = QStringLiteral("cover");
  int slot = 0;
  int slotCount = 1;
  bool kioskLock = false;
  QString kioskUnlockHash;
  double boardX = 0.5;
  double boardY = 0.5;
  double boardZoom = 1.0;
  bool payBeforeKitchen = false;
  bool loyaltyCard = false;
  QString loyaltyJoinUrl;
  QString loyaltyCardName;
  bool tableService = true;
  bool unpaidToKitchen = false;
  bool askFeedback = true;
  QString kioskReceipt = QStringLiteral("ask");
  int kioskReceiptFromHour = 23;
  bool isMaster = false;
  bool isStandbyMaster = false;
  QString realtime = QStringLiteral("client");
  QString syncMode = QStringLiteral("hybrid");
  int syncIntervalMinutes = 15;
  QString cloudSync = QStringLiteral("instant");
  QString orderingNetwork = QStringLiteral("lanFirst");
  double serviceChargeRate = 0;
  QStringList serviceChargeServices;
  bool serviceChargeRemovable = true;
  std::vector<DiscountRule> discountRules;
  bool vatRegistered = false;
  QString vatNumber;
  double vatRate = 20.0;
  QStringList tenders;
  QStringList services;
  QString screens = QStringLiteral("full");
  QString orientation = QStringLiteral("portrait");
  QStringList tabs;
  bool hasDrawer = true;
  bool sharePrinter = false;
  bool printArrivals = false;
  QString ordersView = QStringLiteral("lanes");
  bool takesPayment = false;
  bool requireSignIn = true;
  bool productSummary = true;
  std::optional<bool> productSummaryHere;
  int kdsLanesHere = 0;
  bool bell = true;
  std::optional<bool> bellHere;
  bool bleScan = true;
  bool bleScanNow = false;
  int bleScanSeconds = 30;
  std::vector<BleWatch> bleWatch;
  int tileColumns = 0;
  QString masterHost;
  int masterPort = 0;
  QString standbyHost;
  int standbyPort = 0;
  int authRejections = 0;
  QDateTime lastBuildCheck = QDateTime::fromMSecsSinceEpoch(0);
  QString ownPrinterTemplate;

  bool operator==(const DeviceFields&) const = default;
};

}  // namespace tavrin
