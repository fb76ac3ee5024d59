#pragma once
// What the till sends as an order: the identifiers it makes, the order items made from ticket lines, the order
// payload (an `OrderPayload`, core/domain/order_payload.h) that the outbox offers to the shop hub and posts to
// "/api/device/orders", its total, and the round document kept inside a local tab. Key order is part of every
// format: the objects are ordered JSON and each builder inserts its keys in the order the peers expect.

#include "core/domain/json.h"
#include "core/domain/order_payload.h"
#include "tables/domain/pos_line.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrin::payload {

// A till-made identifier: the prefix ("pos", "tab", "held"), "-", `nowMs`, "-" and 10 base-36 digits drawn from
// the process's one well-seeded generator.
QString makeId(const QString& prefix, std::int64_t nowMs);
// The parts other rules read back: the creation time (the second part, when it is a number above 0) and the tail
// (the last part).
std::optional<std::int64_t> idTimeMs(const QString& id);
QString idTail(const QString& id);

// The allergens recorded for a seat, and the station of a menu item (none: the item's own station).
using SeatAllergens = std::function<QStringList(int seat)>;
using StationLookup = std::function<std::optional<QString>(const MenuItem&)>;

// One order item per line: "foodItemId", "name", "unitPrice", "quantity", "eatIn", "selectedOptions", "station",
// "seat", then "allergens" (the seat's and the line's, each once) when there are any and "comment"
// ("Person " and the seat) for a seated line.
Json wireItems(const QList<PosLine>& lines, const SeatAllergens& seatAllergens, const StationLookup& stationOf);

// One payment of a sale paid at the till before its order was sent.
using PaidPart = tavrin::PaidPart;

// The named inputs of `buildOrderPayload`; each is sent only as its rule says.
struct PayloadOptions {
  std::optional<QString> callout{};
  std::optional<QString> tableNumber{};
  std::optional<QString> sessionId{};
  std::optional<QString> clientSessionId{};
  std::optional<QString> pickupAtIso{};
  std::optional<double> serviceCharge{};
  std::optional<double> discountAmount{};
  std::optional<QString> discountReason{};
  std::optional<double> tip{};
  std::optional<QString> saleRef{};
  std::optional<QString> paidMethod{};
  std::optional<QString> cardRef{};
  // The staff member signed in at this till ("discountBy"; null when nobody is).
  std::optional<QString> discountBy{};
  // How a paid sale was paid ("paidWith": one {"method", "amount", "tip"} per payment), so that the records keep
  // each payment as it was taken.
  QList<PaidPart> paidWith{};
};

// The order made from its items: each field filled as the payload's rules say (see `OrderPayload` for the keys).
OrderPayload buildOrderPayload(const Json& items, const QString& orderType, const QString& id,
                               const QStringList& allergens, const std::optional<QString>& takenBy,
                               const PayloadOptions& options = {});

// The order of a round a local tab kept and has not sent (`tab` the tab's document, `round` one of its rounds, `id`
// the round's order id): the round's items, number, money and allergens; the tab's table ("collection" at the
// counter, else "table"), its staff, and its payment and references once the tab is closed with a payment; with
// `withSitting` also the tab's own id and the round's pickup time. `signedIn` is who gives a discount. Throws
// JsonError where the round's money is not a number.
OrderPayload keptRoundOrder(const Json& tab, const Json& round, const QString& id,
                            const std::optional<QString>& signedIn, bool withSitting);

// The payload's total: the items' subtotals (or unit price × quantity), plus service, less discount, never below
// 0, cut to two decimals as JavaScript's toFixed(2) does. Throws JsonError for a "unitPrice" or "quantity" that
// is not a number.
double payloadTotal(const Json& items, std::optional<double> serviceCharge, std::optional<double> discount);

// The named inputs of a round document.
struct RoundOptions {
  double discount = 0;
  std::optional<QString> discountReason{};
  std::optional<QDateTime> pickupAt{};
  double serviceCharge = 0;
  double tip = 0;
};

// The record of one round kept in a local tab: "clientOrderId", "callout" (when given), "pickupAt", "atMs",
// "synced" false, "serviceCharge", "discount", "discountReason", "tip", "allergens", "total" and "items" (each
// without "seat", with the line's own allergens only).
Json roundDoc(const QList<PosLine>& lines, const QStringList& allergens, const QString& clientOrderId,
              const std::optional<QString>& callout, std::int64_t nowMs, const RoundOptions& options,
              const StationLookup& stationOf);

// ISO-8601 local time as the payloads carry it ("2026-03-02T12:30:00.000").
QString isoLocal(const QDateTime& t);

}  // namespace tavrin::payload
