/*
 * Turns the lines of a sale into the JSON items and order payload to be sent, and into the round
 * document kept with a tab. Item building starts from one shared head, so both forms agree on
 * price, options and station, then each adds its own keys. A kept round can later be turned back
 * into an order: its stored fields become payload options and pass through the same builder as a
 * fresh sale, which works out the total again from the items. Ids carry their creation time, which
 * can be read back from them.
 */
#include "tables/domain/order_payload.h"

#include "tables/domain/tab_rules.h"

#include <QRandomGenerator>


namespace tavrin::payload {

namespace {

// A list of texts without repeats, in first-seen order.
void addUnique(QStringList& into, const QStringList& from) {
  for (const QString& s : from)
    if (!into.contains(s)) into.push_back(s);
}

Json textArray(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(jr::ss(s));
  return out;
}

// The lookup's answer wins; with no lookup set, or when it has none for this item, the item's own
// station stands.
QString stationOfItem(const MenuItem& item, const StationLookup& stationOf) {
  if (stationOf)
    if (auto s = stationOf(item)) return *s;
  return item.station;
}

// The keys an order item and a round item share, in their order.
Json itemHead(const PosLine& line, const StationLookup& stationOf) {
  Json it = Json::object();
  it["foodItemId"] = jr::ss(line.item.id);
  it["name"] = jr::ss(line.item.name);
  it["unitPrice"] = line.unitPrice();
  it["quantity"] = line.qty;
  it["eatIn"] = line.eatIn;
  it["selectedOptions"] = line.wireOptions();
  it["station"] = jr::ss(stationOfItem(line.item, stationOf));
  return it;
}

QString personOf(int seat) { return QStringLiteral("Person ") + QString::number(seat); }

}  // namespace

// With prefix "pos" and time 1700 the id is "pos-1700-" and ten random characters. The prefix must
// hold no hyphen, since `idTimeMs` expects the time in the second part.
QString makeId(const QString& prefix, std::int64_t nowMs) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  QString tail;
  tail.reserve(10);
  // The process's one generator, seeded from the system once: identifiers of two tills never share a tail by
  // having been seeded alike.
  QRandomGenerator* gen = QRandomGenerator::global();
  // The bound equals the number of characters in `kDigits`, so change the two together.
  for (int i = 0; i < 10; ++i) tail.push_back(QLatin1Char(kDigits[gen->bounded(36)]));
  return prefix + QLatin1Char('-') + QString::number(nowMs) + QLatin1Char('-') + tail;
}

// Reads back the time that `makeId` put in: "pos-1700-abc" gives 1700. An id without a hyphen, or
// whose second part is not a positive number, gives none.
std::optional<std::int64_t> idTimeMs(const QString& id) {
  const QStringList parts = id.split(QLatin1Char('-'));
  if (parts.size() < 2) return std::nullopt;
  bool ok = false;
  const qlonglong ms = parts[1].toLongLong(&ok);
  if (!ok || ms <= 0) return std::nullopt;
  return ms;
}

// An id without a hyphen comes back whole, as splitting always leaves at least one part.
QString idTail(const QString& id) { return id.split(QLatin1Char('-')).last(); }

Json wireItems(const QList<PosLine>& lines, const SeatAllergens& seatAllergens, const StationLookup& stationOf) {
  Json out = Json::array();
  for (const PosLine& line : lines) {
    Json it = itemHead(line, stationOf);
    it["seat"] = line.seat;
    QStringList allergens;
    // The seat's allergens come first, then the line's own; one named by both is listed once.
    if (seatAllergens) addUnique(allergens, seatAllergens(line.seat));
    addUnique(allergens, line.allergens);
    if (!allergens.isEmpty()) it["allergens"] = textArray(allergens);
    if (line.seat > 0) it["comment"] = jr::ss(personOf(line.seat));
    out.push_back(std::move(it));
  }
  return out;
}

OrderPayload buildOrderPayload(const Json& items, const QString& orderType, const QString& id,
                               const QStringList& allergens, const std::optional<QString>& takenBy,
                               const PayloadOptions& o) {
  OrderPayload p;
  p.items = items;
  p.orderType = orderType;
  // An empty method counts as unpaid, and the card reference and payment parts are then left out
  // even if the options carry them.
  const bool paid = o.paidMethod && !o.paidMethod->isEmpty();
  if (paid) p.paymentMethod = *o.paidMethod;
  p.clientOrderId = id;
  if (o.callout && !o.callout->isEmpty()) p.callout = o.callout;
  p.tableNumber = o.tableNumber;
  p.sessionId = o.sessionId;
  p.clientSessionId = o.clientSessionId;
  p.allergens = allergens;
  p.pickupAt = o.pickupAtIso;
  if (takenBy && !takenBy->isEmpty()) p.takenBy = takenBy;
  p.serviceCharge = o.serviceCharge;
  p.discountAmount = o.discountAmount;
  if (o.discountReason && !o.discountReason->isEmpty()) {
    p.discountReason = o.discountReason;
    // Set even when nobody is named, so a discount with a reason but no known person still differs
    // from one without a reason.
    p.discountBy.emplace(o.discountBy);
  }
  if (o.tip && *o.tip > 0) p.tipAmount = o.tip;
  if (o.saleRef && !o.saleRef->isEmpty()) p.saleRef = o.saleRef;
  if (paid) {
    p.alreadyPaid = true;
    if (o.cardRef && !o.cardRef->isEmpty()) p.cardRef = o.cardRef;
    p.paidWith = o.paidWith;
  }
  // The tip travels in its own field and is not part of this total.
  p.totalAmount = payloadTotal(items, o.serviceCharge, o.discountAmount);
  return p;
}

OrderPayload keptRoundOrder(const Json& tab, const Json& round, const QString& id,
                            const std::optional<QString>& signedIn, bool withSitting) {
  const QString table = jr::textOr(tab, {"tableNumber"});
  PayloadOptions o;
  o.callout = jr::textOr(round, {"callout"});
  o.tableNumber = table;
  // The tab's payment counts only once the tab is closed; until then its rounds go out as unpaid.
  if (const QString payment = jr::textOr(tab, {"payment"}); tabs::isClosedDoc(tab) && !payment.isEmpty())
    o.paidMethod = payment;
  o.cardRef = jr::text(tab, {"cardRef"});
  o.saleRef = jr::text(tab, {"saleRef"});
  if (withSitting) {
    o.clientSessionId = jr::text(tab, {"clientSessionId"});
    o.pickupAtIso = jr::text(round, {"pickupAt"});
  }
  o.serviceCharge = jr::number(round, {"serviceCharge"});
  o.discountAmount = jr::number(round, {"discount"});
  o.discountReason = jr::text(round, {"discountReason"});
  o.tip = jr::number(round, {"tip"});
  o.discountBy = signedIn;
  const Json* items = jr::field(round, "items");
  return buildOrderPayload(items ? *items : Json::array(),
                           table == QLatin1String("Counter") ? QStringLiteral("collection") : QStringLiteral("table"),
                           id, tabs::textsOf(jr::field(round, "allergens")), jr::text(tab, {"staff"}), o);
}

// A numeric subtotal replaces price times quantity, and a missing quantity counts as 1. Two at
// 4.50 plus an item with subtotal 3, service charge 1 and discount 2 give 11.00. A discount larger
// than the rest gives 0, not a negative total.
double payloadTotal(const Json& items, std::optional<double> serviceCharge, std::optional<double> discount) {
  double sum = 0.0;
  if (items.is_array())
    for (const Json& it : items) {
      if (!it.is_object()) continue;
      const Json* subtotal = jr::field(it, "subtotal");
      if (subtotal && subtotal->is_number()) {
        sum += subtotal->get<double>();
        continue;
      }
      sum += jr::numberOr(it, {"unitPrice"}, 0) * jr::numberOr(it, {"quantity"}, 1);
    }
  sum += serviceCharge.value_or(0);
  sum -= discount.value_or(0);
  if (sum < 0) sum = 0;
  return toFixed2(sum);
}

Json roundDoc(const QList<PosLine>& lines, const QStringList& allergens, const QString& clientOrderId,
              const std::optional<QString>& callout, std::int64_t nowMs, const RoundOptions& o,
              const StationLookup& stationOf) {
  Json r = Json::object();
  r["clientOrderId"] = jr::ss(clientOrderId);
  if (callout) r["callout"] = jr::ss(*callout);
  if (o.pickupAt) r["pickupAt"] = jr::ss(isoLocal(*o.pickupAt));
  r["atMs"] = nowMs;
  r["synced"] = false;
  // Amounts of 0.001 or less are treated as none and their key is left out.
  if (o.serviceCharge > 0.001) r["serviceCharge"] = o.serviceCharge;
  if (o.discount > 0.001) r["discount"] = o.discount;
  if (o.discountReason && !o.discountReason->isEmpty()) r["discountReason"] = jr::ss(*o.discountReason);
  if (o.tip > 0.001) r["tip"] = o.tip;
  if (!allergens.isEmpty()) r["allergens"] = textArray(allergens);
  double total = 0.0;
  for (const PosLine& line : lines) total += line.unitPrice() * line.qty;
  total += o.serviceCharge;
  total -= o.discount;
  // Kept at zero or above like `payloadTotal`, but not rounded here, and the tip is again left
  // out.
  r["total"] = total > 0 ? total : 0.0;
  Json items = Json::array();
  for (const PosLine& line : lines) {
    // Unlike `wireItems`, a round's item has no "seat" key and lists only the line's own
    // allergens; the seat shows only in the comment.
    Json it = itemHead(line, stationOf);
    if (line.seat > 0) it["comment"] = jr::ss(personOf(line.seat));
    if (!line.allergens.isEmpty()) it["allergens"] = textArray(line.allergens);
    items.push_back(std::move(it));
  }
  r["items"] = std::move(items);
  return r;
}

// The text carries no zone offset, so it must be read as local time: 17:30 UTC on a till one hour
// ahead ends in "T18:30:00.000".
QString isoLocal(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

}  // namespace tavrin::payload
