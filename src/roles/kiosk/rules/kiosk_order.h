#pragma once
// What a kiosk order is called and numbered by: its client order id, its trading day, the guest's name, the local
// collection number an offline order is given, and the callout read from the number the cloud gave it; and the
// order's items, the loyalty reward's line split off.

#include "core/domain/json.h"
#include "roles/kiosk/rules/basket.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrin::kiosk {

// A guest's name never runs longer than this.
inline constexpr int kMaxNameLength = 40;

// "kiosk-", `nowMs`, "-" and 10 random base-36 digits.
QString newClientOrderId(std::int64_t nowMs);
// The trading day of `now` (a day starts at 04:00 local time) as YYYYMMDD.
QString tradingDay(const QDateTime& now);
// The name typed at checkout, trimmed; else the app customer's first name; else the scanned loyalty member's name,
// trimmed, unless it is "Guest"; else empty. At most 40 characters.
QString guestName(const QString& typed, const QString& firstName, bool loyaltyScanned, const QString& loyaltyName);
// A name cut to `kMaxNameLength` characters (never halving a character outside the basic plane).
QString capName(const QString& name);
// "K" and the offline counter, at least three digits: K001, K999, K1000.
QString localNumber(std::int64_t counter);
// The part after the last "-" of the cloud's order number when it is not empty, else the number as given:
// "A-0042" → "0042", "A-" → "A-".
QString calloutOf(const QString& orderNumber);

// The order's "items": each line as {"foodItemId", "name", "unitPrice" (to pence), "quantity", "selectedOptions"}.
// The reward's line (matched by key) goes as two: one with the reward's mark at its options' price alone, quantity
// 1, and, when it held more than one, the rest at the full price.
Json orderItems(const QList<CartLine>& lines, const std::optional<CartLine>& rewardLine);
// What the reward line's name carries.
inline constexpr char kRewardMark[] = " [LOYALTY REWARD - FREE WRAP]";

}  // namespace tavrin::kiosk
