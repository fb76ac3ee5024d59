#pragma once
// Everything the device session knows about this device and its branch, as one plain value, and the one table
// that declares each of its fields: type, member, default, the preferences key it is kept under, and what the
// session does with it.
//
// Keeping the fields together lets the session take a snapshot before pairing and put it back when pairing fails,
// and lets the profile readers work on plain values. A field's default is the value after construction, the value
// that loading uses when its key is absent, the value the profile's readers use when the profile leaves it out, and
// the value unpairing puts back.

#include "core/domain/json.h"
#include "session/session_keys.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace tavrin {

class Preferences;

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

// What the session does with a field (the last column of the table): flags, and the field's place in the three
// sequences of writes whose order is part of the behaviour (0: not in it).
namespace field {
using Marks = std::uint32_t;
inline constexpr Marks kLoad = 1;     // read from its key at start-up (a plain text, flag, number or list)
inline constexpr Marks kOwn = 2;      // kept inside its key's value with other fields; read and written by hand
inline constexpr Marks kTracked = 4;  // the profile refresh compares it, and sets it and stores it on a change
inline constexpr Marks kClear = 8;    // unpairing puts its default back
// The sequences: the keys a full apply of the profile stores at its end; the keys the profile refresh stores when
// a tracked setting changed; the keys unpairing removes.
enum class Sequence : unsigned { identity = 8, refresh = 16, unpair = 24 };
constexpr Marks identityAt(unsigned place) { return Marks(place) << unsigned(Sequence::identity); }
constexpr Marks refreshAt(unsigned place) { return Marks(place) << unsigned(Sequence::refresh); }
constexpr Marks unpairAt(unsigned place) { return Marks(place) << unsigned(Sequence::unpair); }
constexpr unsigned placeIn(Marks marks, Sequence s) { return (marks >> unsigned(s)) & 0xff; }
}  // namespace field

// clang-format off
// type, member, default, preferences key (nullptr: not kept, or kept elsewhere), what the session does with it
#define TAVRIN_DEVICE_FIELDS(X)                                                                                       \
  X(bool, loaded, false, nullptr, 0)                                                                                  \
  /* this start's read of the profile has been answered, or has failed: the role to act on is known */                \
  X(bool, roleHeard, false, nullptr, 0)                                                                               \
  X(std::optional<QString>, deviceToken, std::nullopt, nullptr, 0)  /* in the secure store */                         \
  /* who the device is, stored whole when a profile is applied */                                                     \
  X(QString, role, {}, keys::role, kLoad | kTracked | kClear | identityAt(1) | refreshAt(2) | unpairAt(1))            \
  X(QString, deviceName, {}, keys::deviceName, kLoad | kClear | identityAt(2) | unpairAt(3))                          \
  X(QString, branchName, {}, keys::branchName, kLoad | kClear | identityAt(3) | unpairAt(4))                          \
  X(QString, branchSubdomain, {}, keys::branchSubdomain, kLoad | kClear | identityAt(4) | unpairAt(5))                \
  X(QString, currency, QStringLiteral("GBP"), keys::currency, kLoad | identityAt(5) | unpairAt(6))                    \
  X(QString, station, {}, keys::station, kLoad | kTracked | kClear | identityAt(6) | refreshAt(5) | unpairAt(7))      \
  X(QString, prints, QStringLiteral("kitchen"), keys::prints,                                                         \
    kLoad | kTracked | identityAt(7) | refreshAt(6) | unpairAt(8))                                                    \
  X(QString, terminalId, {}, keys::terminalId, kLoad | kTracked | identityAt(8) | refreshAt(7) | unpairAt(11))        \
  X(bool, isMaster, false, keys::isMaster, kLoad | kTracked | kClear | identityAt(9) | refreshAt(3) | unpairAt(2))    \
  X(QString, realtime, QStringLiteral("client"), keys::realtime,                                                      \
    kLoad | kTracked | identityAt(10) | refreshAt(4) | unpairAt(18))                                                  \
  X(bool, isStandbyMaster, false, nullptr, kTracked | kClear)                                                         \
  X(QString, deviceId, {}, keys::deviceId, kLoad | unpairAt(25))                                                      \
  /* the branch */                                                                                                    \
  X(QString, branchAddress, {}, keys::branchAddress, kLoad | kClear | unpairAt(21))                                   \
  X(QString, branchPostcode, {}, keys::branchPostcode, kLoad | kClear | unpairAt(22))                                 \
  X(QString, branchPhone, {}, keys::branchPhone, kLoad | kClear | unpairAt(23))                                       \
  X(QString, branchEmail, {}, keys::branchEmail, kLoad)                                                               \
  X(QString, branchWebsite, {}, keys::branchWebsite, kLoad)                                                           \
  X(QString, legalName, {}, keys::legalName, kLoad)                                                                   \
  X(QString, legalAddress, {}, keys::legalAddress, kLoad)                                                             \
  X(QString, branchKey, {}, nullptr, 0)  /* in the secure store */                                                    \
  X(int, tradingDayStartHour, 4, keys::tradingDayStartHour, kLoad)                                                    \
  X(QString, nfcToken, {}, keys::nfcToken, kLoad)                                                                     \
  /* paper */                                                                                                         \
  X(QString, printerTemplate, QStringLiteral("zurezidovi"), keys::printerTemplate, kLoad)                             \
  X(QString, invoice, QStringLiteral("auto"), keys::invoice, kLoad)                                                   \
  X(QSet<QString>, papersPending, {}, keys::papersPending, 0)                                                         \
  X(QString, ownPrinterTemplate, {}, keys::ownPrinterTemplate, kLoad)                                                 \
  /* builds */                                                                                                        \
  X(QString, update, QStringLiteral("approve"), nullptr, 0)                                                           \
  X(int, build, 0, nullptr, 0)                                                                                        \
  X(QDateTime, lastBuildCheck, QDateTime::fromMSecsSinceEpoch(0), nullptr, 0)                                         \
  /* the status board and signage */                                                                                  \
  X(QString, boardTemplate, QStringLiteral("classic"), keys::boardTemplate,                                           \
    kLoad | kTracked | refreshAt(8) | unpairAt(14))                                                                   \
  X(QString, boardImageUrl, {}, keys::boardImageUrl, kLoad | kTracked | refreshAt(9) | unpairAt(15))                  \
  X(QString, boardImageFit, QStringLiteral("cover"), keys::boardImageFit,                                             \
    kLoad | kTracked | refreshAt(10) | unpairAt(16))                                                                  \
  X(double, boardX, 0.5, keys::boardX, kLoad | kTracked | refreshAt(11))                                              \
  X(double, boardY, 0.5, keys::boardY, kLoad | kTracked | refreshAt(12))                                              \
  X(double, boardZoom, 1.0, keys::boardZoom, kLoad | kTracked | refreshAt(13))                                        \
  X(std::vector<SignageSlide>, slides, {}, keys::signage, kOwn | kTracked | refreshAt(14))                            \
  X(int, dwellSeconds, 8, keys::signage, kOwn | kTracked)                                                             \
  X(QString, slideFit, QStringLiteral("cover"), keys::signage, kOwn | kTracked)                                       \
  X(int, slot, 0, keys::signage, kOwn | kTracked)                                                                     \
  X(int, slotCount, 1, keys::signage, kOwn | kTracked)                                                                \
  /* the kiosk */                                                                                                     \
  X(bool, kioskLock, false, keys::kioskLock, kLoad | kTracked | refreshAt(15))                                        \
  X(QString, kioskUnlockHash, {}, keys::kioskUnlockHash, kLoad | kTracked | refreshAt(16))                            \
  X(QString, kioskReceipt, QStringLiteral("ask"), keys::kioskReceipt, kClear | unpairAt(12))                          \
  X(int, kioskReceiptFromHour, 23, keys::kioskReceiptFromHour, kClear | unpairAt(13))                                 \
  /* synchronisation */                                                                                               \
  X(QString, syncMode, QStringLiteral("hybrid"), keys::syncMode, kLoad | kTracked | refreshAt(17))                    \
  X(int, syncIntervalMinutes, 15, keys::syncIntervalMinutes, kLoad | kTracked | refreshAt(18))                        \
  X(QString, cloudSync, QStringLiteral("instant"), keys::cloudSync, kLoad | kTracked | refreshAt(19))                 \
  X(QString, orderingNetwork, QStringLiteral("lanFirst"), keys::orderingNetwork, kLoad | refreshAt(1))                \
  /* the shop hub and its standby, each kept as "{host}:{port}" */                                                    \
  X(QString, masterHost, {}, keys::masterAddr, kOwn | unpairAt(19))                                                   \
  X(int, masterPort, 0, keys::masterAddr, kOwn)                                                                       \
  X(QString, standbyHost, {}, keys::standbyAddr, kOwn | unpairAt(20))                                                 \
  X(int, standbyPort, 0, keys::standbyAddr, kOwn)                                                                     \
  /* the branch's money and service rules */                                                                          \
  X(bool, payBeforeKitchen, false, keys::payBeforeKitchen, kLoad | unpairAt(10))                                      \
  X(bool, loyaltyCard, false, nullptr, 0)                                                                             \
  X(QString, loyaltyJoinUrl, {}, nullptr, 0)                                                                          \
  X(QString, loyaltyCardName, {}, nullptr, 0)                                                                         \
  X(bool, tableService, true, nullptr, 0)                                                                             \
  X(bool, unpaidToKitchen, false, nullptr, 0)                                                                         \
  X(bool, askFeedback, true, nullptr, 0)                                                                              \
  X(double, serviceChargeRate, 0, nullptr, 0)                                                                         \
  X(QStringList, serviceChargeServices, {}, nullptr, 0)                                                               \
  X(bool, serviceChargeRemovable, true, nullptr, 0)                                                                   \
  X(std::vector<DiscountRule>, discountRules, {}, keys::discountRules, 0)                                             \
  X(bool, vatRegistered, false, nullptr, kClear)                                                                      \
  X(QString, vatNumber, {}, keys::vatNumber, kLoad | kClear | unpairAt(24))                                           \
  X(double, vatRate, 20.0, nullptr, 0)                                                                                \
  X(QStringList, tenders, {}, nullptr, 0)                                                                             \
  X(QStringList, services, {}, keys::services, kLoad | kClear | unpairAt(9))                                          \
  /* the device's own screens and printing */                                                                         \
  X(QString, screens, QStringLiteral("full"), keys::screens, kLoad)                                                   \
  X(QString, orientation, QStringLiteral("portrait"), keys::orientation, kLoad)                                       \
  X(QStringList, tabs, {}, keys::tabs, kLoad)                                                                         \
  X(bool, hasDrawer, true, keys::hasDrawer, kLoad)                                                                    \
  X(bool, sharePrinter, false, keys::sharePrinter, kLoad)                                                             \
  X(bool, printArrivals, false, keys::printArrivals, kLoad)                                                           \
  X(QString, ordersView, QStringLiteral("lanes"), keys::ordersView, kLoad)                                            \
  X(bool, takesPayment, false, keys::takesPayment, kLoad)                                                             \
  X(bool, requireSignIn, true, keys::requireSignIn, kLoad)                                                            \
  X(int, tileColumns, 0, keys::tileColumns, kLoad)                                                                    \
  /* the console's choice and the one made on the device, which wins until the console changes its mind */            \
  X(bool, productSummary, true, keys::productSummary, 0)                                                              \
  X(std::optional<bool>, productSummaryHere, std::nullopt, keys::productSummaryHere, kLoad)                           \
  X(int, kdsLanesHere, 0, keys::kdsLanesHere, kLoad)                                                                  \
  X(bool, bell, true, keys::bell, 0)                                                                                  \
  X(std::optional<bool>, bellHere, std::nullopt, keys::bellHere, kLoad)                                               \
  /* Bluetooth sensors */                                                                                             \
  X(bool, bleScan, true, keys::bleScan, kLoad)                                                                        \
  X(bool, bleScanNow, false, nullptr, 0)                                                                              \
  X(int, bleScanSeconds, 30, nullptr, 0)                                                                              \
  X(std::vector<BleWatch>, bleWatch, {}, nullptr, 0)                                                                  \
  /* refused answers in a row */                                                                                      \
  X(int, authRejections, 0, keys::authRejections, kLoad)

// The keys the session keeps that hold no field (the shop's look is applied to the brand, not kept as a field):
// key, place in the sequences.
#define TAVRIN_DEVICE_KEYS_WITHOUT_FIELD(Y) \
  Y(keys::branding, unpairAt(17))
// clang-format on

struct DeviceFields {
#define TAVRIN_DECLARE_FIELD(type, member, fallback, key, flags) type member = fallback;
  TAVRIN_DEVICE_FIELDS(TAVRIN_DECLARE_FIELD)
#undef TAVRIN_DECLARE_FIELD

  bool operator==(const DeviceFields&) const = default;
};

// Every field at its default.
const DeviceFields& deviceDefaults();

namespace field {

// Reads every field marked `kLoad` from its key; an absent key gives the default.
void loadStored(const Preferences& prefs, DeviceFields& f);

// The key of a field kept under a key of its own; nullptr for any other field.
template <auto Member>
constexpr const char* keyOf() {
  const char* found = nullptr;
#define TAVRIN_KEY_OF(type, member, fallback, key, marks)                  \
  if constexpr (std::is_same_v<decltype(Member), type DeviceFields::*>) { \
    if (Member == &DeviceFields::member && ((marks) & kOwn) == 0) found = key; \
  }
  TAVRIN_DEVICE_FIELDS(TAVRIN_KEY_OF)
#undef TAVRIN_KEY_OF
  return found;
}

// Whether `a` and `b` hold the same value in every field marked with one of `flags`.
bool same(const DeviceFields& a, const DeviceFields& b, Marks flags);

// The longest sequence there is.
inline constexpr unsigned kMostPlaces = 32;

// Calls, in the sequence's order, `put(key, value)` for every field of the sequence that has a key of its own, and
// `own(key)` for every one kept inside another key's value.
template <Sequence S, typename Put, typename Own>
void storeInOrder(const DeviceFields& f, Put&& put, Own&& own) {
  for (unsigned place = 1; place <= kMostPlaces; ++place) {
#define TAVRIN_STORE_AT(type, member, fallback, key, marks) \
    if constexpr (placeIn((marks), S) != 0) {                \
      if (placeIn((marks), S) == place) {                    \
        if constexpr (((marks) & kOwn) != 0)                 \
          own(key);                                          \
        else                                                 \
          put(key, f.member);                                \
      }                                                      \
    }
    TAVRIN_DEVICE_FIELDS(TAVRIN_STORE_AT)
#undef TAVRIN_STORE_AT
  }
}

// Unpairing: every field marked `kClear` gets its default back.
void clearForUnpair(DeviceFields& f);

// Unpairing: `drop(key)` for every key unpairing removes, in its order.
template <typename Drop>
void dropInOrder(Drop&& drop) {
  for (unsigned place = 1; place <= kMostPlaces; ++place) {
#define TAVRIN_DROP_AT(type, member, fallback, key, marks) \
    if constexpr (placeIn((marks), Sequence::unpair) != 0) { \
      if (placeIn((marks), Sequence::unpair) == place) drop(key); \
    }
#define TAVRIN_DROP_KEY_AT(key, marks) \
    if (placeIn((marks), Sequence::unpair) == place) drop(key);
    TAVRIN_DEVICE_FIELDS(TAVRIN_DROP_AT)
    TAVRIN_DEVICE_KEYS_WITHOUT_FIELD(TAVRIN_DROP_KEY_AT)
#undef TAVRIN_DROP_AT
#undef TAVRIN_DROP_KEY_AT
  }
}

}  // namespace field

}  // namespace tavrin
