#pragma once
// Reading the device profile (the answer of GET "/api/device/me") into plain values. What the profile leaves out
// reads as the field's default from the table of device_fields.h.
//
// Every reader here is pure: it looks only at the JSON it is given (and at the few current values it is handed)
// and throws JsonError for a value of the wrong kind. The session reads a whole profile first and applies it only
// when the reading succeeded, so a profile with a bad value changes nothing on the device.

#include "core/domain/json.h"
#include "session/device_fields.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavrin::profile {

// The mobile-till rewrite, done in place before anything reads the profile: a phone or tablet used as a till
// never joins the shop hub, keeps the card terminal chosen on it and works straight to the cloud.
void standAlone(Json& profile, const QString& currentTerminalId);

struct ContactDetails {
  QString address, postcode, phone, email, website, legalName, legalAddress;
};

struct ServiceCharge {
  double rate = deviceDefaults().serviceChargeRate;
  QStringList services;
  bool removable = deviceDefaults().serviceChargeRemovable;
};

struct VatRule {
  bool registered = deviceDefaults().vatRegistered;
  double rate = deviceDefaults().vatRate;
  QString number;
};

// The own roll printer's settings from the branch's printer list.
struct OwnHead {
  int dots = 576;
  std::optional<int> density;  // absent: the current darkness stays
  QString method = QStringLiteral("auto");
  QString designName;          // "template"
  int shift = 0;
  bool operator==(const OwnHead&) const = default;
};

struct KioskReceipt {
  QString mode = deviceDefaults().kioskReceipt;
  int fromHour = deviceDefaults().kioskReceiptFromHour;
};

struct SensorTasks {
  std::optional<bool> bleScan;                   // absent when the key is missing
  bool now = false;
  int seconds = deviceDefaults().bleScanSeconds;
  std::optional<std::vector<BleWatch>> watch;    // absent when "bleWatch" is not a list
};

// The hub till or its standby: an empty host and port 0 when none.
struct PeerAddress {
  QString host;
  int port = 0;
  // "{host}:{port}", or the empty text for an empty host.
  QString stored() const;
  bool operator==(const PeerAddress&) const = default;
};

// The "branch" keys of the shop's rules, read the same way by the full apply and by the refresh.
struct BranchPolicy {
  std::optional<ContactDetails> contact;             // only when "branch" is an object
  std::optional<ServiceCharge> serviceCharge;        // only when "serviceCharge" is an object
  std::optional<std::vector<DiscountRule>> discountRules;  // only when "discountRules" is a list
  std::optional<Json> discountRulesValue;            // the list as delivered, skipped entries included
  std::optional<VatRule> vat;                        // only when "vat" is an object
  std::optional<QStringList> tenders;                // only when a list
  std::optional<QStringList> services;               // only when a list
  bool payBeforeKitchen = deviceDefaults().payBeforeKitchen;
  bool tableService = deviceDefaults().tableService;
  bool unpaidToKitchen = deviceDefaults().unpaidToKitchen;
  bool loyaltyCard = deviceDefaults().loyaltyCard;
  QString loyaltyJoinUrl;
  QString loyaltyCardName;
  bool askFeedback = deviceDefaults().askFeedback;
  KioskReceipt kioskReceipt;
  std::optional<int> tradingDayStartHour;            // only when a number; clamped to 0..23
  std::optional<Json> stationPrinters;               // only when a list
  std::optional<OwnHead> ownHead;                    // only when the list holds an integrated or local entry
};

// What the full apply reads.
struct FullProfile {
  BranchPolicy policy;
  QString subdomain;        // untrimmed; empty when absent
  QString currency;         // the default currency when absent
  QString nfcToken;         // empty: ignored
  bool hasDevice = false;
  // "device" keys (defaults when "device" is missing)
  QString station;
  QString screens = deviceDefaults().screens;
  QString orientation = deviceDefaults().orientation;
  QStringList tabs;
  bool hasDrawer = deviceDefaults().hasDrawer;
  bool sharePrinter = deviceDefaults().sharePrinter;
  bool printArrivals = deviceDefaults().printArrivals;
  QString ordersView = deviceDefaults().ordersView;
  bool takesPayment = deviceDefaults().takesPayment;
  bool requireSignIn = deviceDefaults().requireSignIn;
  bool productSummary = deviceDefaults().productSummary;
  bool bell = deviceDefaults().bell;
  SensorTasks sensors;
  QString roleAsArrived;    // the word null when absent
  QString prints = deviceDefaults().prints;
  std::optional<QString> printerTemplate;
  QString invoice = deviceDefaults().invoice;
  QString update = deviceDefaults().update;
  int build = deviceDefaults().build;
  QString terminalId;
  bool isMaster = deviceDefaults().isMaster;
  QString realtime = deviceDefaults().realtime;
  PeerAddress master;
  Json hub;
  QString syncMode, cloudSync, orderingNetwork;
  int syncIntervalMinutes = deviceDefaults().syncIntervalMinutes;
  std::optional<Json> branding;   // only when an object
};

// The board picture and signage settings, each absent when the profile leaves it to the current value.
struct BoardSettings {
  std::optional<QString> templ, imageUrl, imageFit;
  std::optional<double> x, y, zoom;
};

struct SignageSettings {
  bool isObject = false;
  std::vector<SignageSlide> slides;
  std::optional<int> dwellSeconds, slot, slotCount;
  std::optional<QString> fit;
};

// What the refresh reads.
struct RefreshProfile {
  BranchPolicy policy;
  std::optional<int> build;            // only when a number
  std::optional<QString> update;       // only when present
  Json hub;
  bool hasDevice = false;
  SensorTasks sensors;                 // read only when "device" is an object
  std::optional<QString> branchName;   // not empty
  std::optional<QString> deviceName;   // trimmed, not empty
  std::optional<Json> branding;        // only when an object
  PeerAddress master, standby;
  // Change-tracked "device" keys; absent leaves the current value unless said otherwise.
  std::optional<QString> role, station, prints, terminalId;
  bool isMaster = deviceDefaults().isMaster;
  bool isStandbyMaster = deviceDefaults().isStandbyMaster;
  QString realtime = deviceDefaults().realtime;
  BoardSettings board;
  SignageSettings signage;
  bool kioskLock = deviceDefaults().kioskLock;
  QString kioskUnlockHash;
  // Change-tracked "branch" keys.
  std::optional<QString> syncMode, cloudSync, orderingNetwork;
  std::optional<int> syncIntervalMinutes;
};

BranchPolicy readBranchPolicy(const Json& profile);
FullProfile readFull(const Json& profile);
RefreshProfile readRefresh(const Json& profile);

// The discount rules of a list (entries that are not objects or whose percent is not above 0 are skipped).
std::vector<DiscountRule> readDiscountRules(const Json& list);
// The cleaned slides of a "signage" value; empty when it is not an object or its "slides" is not a list.
std::vector<SignageSlide> slidesOf(const Json& signage);
// The own roll's settings from a printer list; absent without an integrated or local entry.
std::optional<OwnHead> ownHeadOf(const Json& list);
// The Bluetooth sensor settings of a "device" object.
SensorTasks sensorTasksOf(const Json& device);
// The kiosk receipt rule of a "branch" value ("ask" and 23 when it is not an object).
KioskReceipt kioskReceiptOf(const Json& branch);
QString kioskReceiptModeOf(const std::optional<QString>& stored);
int kioskReceiptFromHourOf(const std::optional<std::int64_t>& stored);
// A "master" or "standby" value.
PeerAddress peerOf(const Json& value);
// A stored "{host}:{port}" text: split at every ":"; only exactly two parts count.
PeerAddress peerFromStored(const QString& text);

}  // namespace tavrin::profile
