/*
 * Works out what a table's tab owes and reconciles the copies of it held by the till, the room and
 * the records. `tabTotal` weighs the document's rounds against the unpaid orders that
 * `belongsToTab` accepts, then applies discount, service and payments in that order;
 * `effectiveDue` does a shorter sum for tabs without a document. Tables are matched through
 * `tableKey`. The two adopt functions change the local document in place and report whether they
 * did, while the other functions only read what they are given.
 */
#include "tables/domain/tab_rules.h"

#include "tables/domain/order_payload.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavrin::tabs {

namespace {

double numberOrZero(const Json& obj, std::string_view key) { return jr::numberOr(obj, {key}, 0); }

// Static, so the reference handed out by `roundsOf` stays valid after the call.
const Json& emptyArray() {
  static const Json empty = Json::array();
  return empty;
}

// Callers can loop over the result without a null test. It may refer into `doc`, so the document
// must outlive it and keep its rounds unchanged meanwhile.
const Json& roundsOf(const Json& doc) {
  const Json* rounds = jr::field(doc, "rounds");
  return rounds && rounds->is_array() ? *rounds : emptyArray();
}

// Sum of "subtotal" over the objects of a round's "lines" (eat-in lines only when `eatInOnly`).
double linesSubtotal(const Json& round, bool eatInOnly) {
  double sum = 0;
  const Json* lines = jr::field(round, "lines");
  if (!lines || !lines->is_array()) return 0;
  for (const Json& line : *lines) {
    if (!line.is_object()) continue;
    if (eatInOnly) {
      const Json* eatIn = jr::field(line, "eatIn");
      // A line counts as eaten in unless it says false, the same default as
      // `PosLine::fromDraftJson`.
      if (eatIn && eatIn->is_boolean() && !eatIn->get<bool>()) continue;
    }
    sum += numberOrZero(line, "subtotal");
  }
  return sum;
}

// An order without items cannot be split by serve mode, so its whole total counts as eaten in.
double eatInOfOrder(const Order& o) {
  if (o.items.isEmpty()) return o.total;
  double sum = 0;
  for (const OrderItem& it : o.items)
    if (it.eatIn) sum += it.subtotal;
  return sum;
}

// The amount is written with two decimals so that 12.5 and 12.50 give the same signature. Payments
// equal in time, amount and method are taken as one.
QString signatureOf(const Json& payment) {
  return jr::textOr(payment, {"at"}) + QLatin1Char('|') +
         QString::number(payload::toFixed2(numberOrZero(payment, "amount")), 'f', 2) + QLatin1Char('|') +
         jr::textOr(payment, {"method"});
}

}  // namespace

QStringList textsOf(const Json* list) {
  QStringList out;
  if (list && list->is_array())
    for (const Json& e : *list) out.push_back(jr::textOf(e));
  return out;
}

QString tableKey(const QString& tableNumber) { return tableNumber.trimmed().toUpper(); }

QString cleanTableNumber(const QString& tableNumber) {
  static const QRegularExpression leading(QStringLiteral("^TABLE\\s*"), QRegularExpression::CaseInsensitiveOption);
  QString s = tableNumber;
  s.remove(leading);
  return s.trimmed().toUpper();
}

QString tableKeyOf(const Json& doc) { return tableKey(jr::textOr(doc, {"tableNumber"})); }

QString sessionKey(const Json& doc) { return jr::textOr(doc, {"clientSessionId", "serverId"}); }

QString tabRef(const Json& doc) {
  for (std::string_view key : {"clientSessionId", "serverId", "id"}) {
    const Json* v = jr::field(doc, key);
    if (!v) continue;
    // The text "null" is passed over like an empty one, so tabs without a real id do not end up
    // sharing that reference.
    const QString text = jr::textOf(*v).trimmed();
    if (!text.isEmpty() && text != QLatin1String("null")) return text;
  }
  return {};
}

// A missing status counts as open. A status other than "open" or "closed" is neither, so a
// document that is not open is not necessarily closed.
bool isOpenDoc(const Json& doc) { return jr::textOr(doc, {"status"}, QStringLiteral("open")) == QLatin1String("open"); }
bool isClosedDoc(const Json& doc) { return jr::textOr(doc, {"status"}) == QLatin1String("closed"); }

double roundToPence(double x) { return std::round(x * 100) / 100; }

// At 0.125, 200 times the rate is 25 and passes; at 0.1236 it is 24.72, which is 0.28 from a whole
// number, and fails. The tolerance absorbs binary rounding.
bool wholeHalfPercent(double rate) { return std::fabs(200 * rate - std::round(200 * rate)) <= 0.0001; }

double ServiceRule::rate(bool serviceOff) const {
  if (serviceOff || ratePercent <= 0 || !services.contains(QStringLiteral("dine-in"))) return 0;
  return ratePercent / 100;
}

// A missing "items" counts as none, but one that is not an array does not make the round an
// orphan.
bool isOrphanRound(const Json& round) {
  if (!round.is_object()) return false;
  if (jr::trueOnly(round, {"synced"})) return false;
  if (!jr::textOr(round, {"clientOrderId"}).isEmpty()) return false;
  const Json* items = jr::field(round, "items");
  return !items || (items->is_array() && items->empty());
}

double roundTotal(const Json& round) {
  // A stored total of 0 stands; the lines are summed only when there is no total.
  if (auto total = jr::number(round, {"total"})) return *total;
  return linesSubtotal(round, false);
}

double roundsTotal(const Json& doc) {
  double sum = 0;
  for (const Json& r : roundsOf(doc))
    if (r.is_object()) sum += roundTotal(r);
  return sum;
}

bool belongsToTab(const Order& o, const QString& key, const QStringList& ids, std::int64_t openedMs) {
  if (tableKey(o.tableNumber.value_or(QString())) != key) return false;
  if (o.status == QLatin1String("cancelled")) return false;
  // A session id decides alone: an order carrying another sitting's id is refused however recent
  // it is.
  if (o.details->sessionId && !o.details->sessionId->isEmpty()) return ids.contains(*o.details->sessionId);
  if (openedMs == 0) return true;
  // Without a session id the time decides. With the tab opened at 600000, an order made at 540000
  // counts and one at 539999 does not; an order with no creation time counts as made at 0.
  const std::int64_t created = o.createdAt ? o.createdAt->toMSecsSinceEpoch() : 0;
  return created >= openedMs - 60'000;
}

namespace {

// The pointers refer into `orders`, so they hold only while that list lives unchanged; both
// overloads use them within a single call.
QList<const Order*> pointersTo(const QList<Order>& orders) {
  QList<const Order*> out;
  out.reserve(orders.size());
  for (const Order& o : orders) out.push_back(&o);
  return out;
}

}  // namespace

double tabTotal(const Json& doc, const QList<Order>& orders, const ServiceRule& rule, std::optional<double> room) {
  return tabTotal(doc, pointersTo(orders), rule, room);
}

double effectiveDue(const TableTab& tab, const ServiceRule& rule, bool serviceOff, bool hasDocument,
                    const QList<Order>& orders) {
  return effectiveDue(tab, rule, serviceOff, hasDocument, pointersTo(orders));
}

// With 40.00 eaten in, 10.00 taken away, a rate of 0.1 and 20.00 paid, gross is 50 and the food
// share 0.8. That gives 0.8 × 50 × 1.1 + 10 = 54.00, and 34.00 is still owed.
double tabTotal(const Json& doc, const QList<const Order*>& orders, const ServiceRule& rule, std::optional<double> room) {
  const QString key = tableKeyOf(doc);
  QStringList ids;
  for (const QString& id : {jr::textOr(doc, {"serverId"}), jr::textOr(doc, {"clientSessionId"})})
    if (!id.isEmpty()) ids.push_back(id);
  // An unknown opening time becomes 0, which switches off the time test in `belongsToTab`.
  const std::int64_t opened = jr::integerOr(doc, {"openedAtMs"}, 0);

  double rounds = 0;
  double roundsEatIn = 0;
  for (const Json& r : roundsOf(doc)) {
    if (!r.is_object()) continue;
    rounds += roundTotal(r);
    const Json* lines = jr::field(r, "lines");
    // Lines can mix serve modes and are summed one by one. A round without lines is wholly eaten
    // in or wholly taken away, by its own "eatIn".
    if (lines && lines->is_array() && !lines->empty()) {
      roundsEatIn += linesSubtotal(r, true);
    } else {
      const Json* eatIn = jr::field(r, "eatIn");
      const bool takeaway = eatIn && eatIn->is_boolean() && !eatIn->get<bool>();
      const std::optional<double> total = jr::number(r, {"total"});
      roundsEatIn += (takeaway || !total) ? 0 : *total;
    }
  }

  double ordersTotal = 0;
  double ordersEatIn = 0;
  for (const Order* o : orders) {
    if (!o->isUnpaid() || !belongsToTab(*o, key, ids, opened)) continue;
    ordersTotal += o->total;
    ordersEatIn += eatInOfOrder(*o);
  }

  const double paid = numberOrZero(doc, "paidAmount");
  // The same food can be both a round and an order, so the larger sum is used, not both: 30 in
  // rounds and 30 in orders make 30.
  const double rung = std::max(rounds, ordersTotal);
  double gross = rung;
  // The room's total can raise the gross only while nothing has been paid.
  if (paid <= 0.001 && room) gross = std::max(gross, *room);
  const double plain = std::max({rounds - roundsEatIn, ordersTotal - ordersEatIn, 0.0});

  const std::optional<double> share = jr::number(doc, {"serviceShare"});
  // A stored share of 0 or less switches service off; with no share the shop's rate applies.
  double rate = rule.rate(share && *share <= 0);
  // A share given by a part payment or a bill stands for the rate only as a fraction of the food (below 1).
  if (share && *share > 0 && *share < 1) rate = *share;

  // After a payment, a room total of nothing means the table is settled, whatever the rounds here
  // add up to.
  if (paid > 0.001 && room && *room <= 0.001) return 0;
  // Nothing rung here: the room's total (its bill, service included) is what the table owes.
  if (rung <= 0.001) return room.value_or(0);

  const double waived = numberOrZero(doc, "serviceWaived");
  double discount = numberOrZero(doc, "discount");
  if (const Json* td = jr::field(doc, "tableDiscount"); td && td->is_object()) {
    double value = 0;
    const Json* pct = jr::field(*td, "pct");
    const Json* amount = jr::field(*td, "amount");
    // The percentage is taken from the gross before service, and wins over a fixed amount when it
    // is above 0.
    if (pct && pct->is_number() && pct->get<double>() > 0) value = roundToPence(pct->get<double>() / 100 * gross);
    else if (amount && amount->is_number()) value = amount->get<double>();
    // The larger discount applies, not the sum: a discount of 5 and a table discount of 10% on 80
    // take off 8.
    discount = std::max(discount, value);
  }
  double net = std::max(gross - discount, 0.0);
  if (rate > 0) {
    // An uneven rate on a tab with takeaway food is applied to the whole net, as a charge already
    // spread over everything. Service of 4 on 40 of food, with 20 taken away, is 4 / 60, and 60 ×
    // (1 + 4 / 60) gives the same 64.00.
    if (plain > 0.001 && !wholeHalfPercent(rate)) {
      net = std::max(roundToPence(net * (1 + rate)), 0.0);
    } else {
      // The gross cannot be 0 here, because `rung` is above 0.001. The share also spreads the
      // discount evenly over food eaten in and taken away.
      const double foodShare = std::max(gross - plain, 0.0) / gross;
      net = std::max(roundToPence(foodShare * net * (1 + rate) + (net - foodShare * net) - waived), 0.0);
    }
  }
  // Payments come off after service, and an overpaid tab owes 0 rather than a negative sum.
  return roundToPence(std::max(net - paid, 0.0));
}

double effectiveDue(const TableTab& tab, const ServiceRule& rule, bool serviceOff, bool hasDocument,
                    const QList<const Order*>& orders) {
  if (tab.paidAmount > 0.001 && tab.total <= 0.001) return 0;
  const double rate = rule.rate(serviceOff);
  if (rate <= 0 || hasDocument) return tab.total;
  const QString key = tableKey(tab.tableNumber);
  double unpaid = 0;
  for (const Order* o : orders)
    if (tableKey(o->tableNumber.value_or(QString())) == key && o->status != QLatin1String("cancelled") && o->isUnpaid())
      unpaid += o->total;
  // Without unpaid orders the bill is rebuilt from what is left and what was paid, so service
  // covers both: 30 left and 20 paid make 50, with 10% service 55, less 20 leaves 35. With unpaid
  // orders, the tab's own total counts only before the first payment.
  const double gross =
      unpaid > 0.001 ? std::max(unpaid, tab.paidAmount <= 0.001 ? tab.total : 0.0) : tab.total + tab.paidAmount;
  if (gross <= 0.001) return tab.total;
  return std::max(roundToPence(roundToPence(gross * (1 + rate)) - tab.paidAmount), 0.0);
}

// Ids are tried before the table number, since a table serves one sitting after another. A
// document with a server id that matched nothing is a different sitting, and so are two differing
// client ids; only then does the table decide.
bool sameSitting(const Json& doc, const TableTab& tab) {
  const QString s = jr::textOr(doc, {"serverId"});
  const QString c = jr::textOr(doc, {"clientSessionId"});
  if (!s.isEmpty() && s == tab.id) return true;
  if (!c.isEmpty() && (c == tab.id || (tab.clientSessionId && c == *tab.clientSessionId))) return true;
  if (!s.isEmpty()) return false;
  if (tab.clientSessionId && !tab.clientSessionId->isEmpty() && !c.isEmpty() && c != *tab.clientSessionId)
    return false;
  return tableKey(jr::textOr(doc, {"tableNumber"})) == tableKey(tab.tableNumber);
}

bool shadowedByLocal(const std::vector<Json>& docs, const std::optional<QString>& serverId,
                     const QString& tableNumber, const std::optional<QString>& clientSessionId) {
  if (!serverId || serverId->isEmpty()) return false;
  const QString key = tableKey(tableNumber);
  for (const Json& d : docs) {
    // The server id alone is not enough: the document must also be at the same table or share the
    // client session. Otherwise the search goes on.
    if (jr::textOr(d, {"serverId"}) != *serverId) continue;
    if (tableKeyOf(d) == key) return true;
    if (clientSessionId && !clientSessionId->isEmpty() && *clientSessionId == jr::textOr(d, {"clientSessionId"}))
      return true;
  }
  return false;
}

bool adoptRoomPayments(Json& doc, const Json& room) {
  Json combined = Json::array();
  QSet<QString> held;
  if (const Json* mine = jr::field(doc, "payments"); mine && mine->is_array())
    for (const Json& p : *mine)
      if (p.is_object()) {
        // Local payments are all kept, even two with one signature; the signatures only filter
        // what comes from the room.
        combined.push_back(p);
        held.insert(signatureOf(p));
      }
  bool appended = false;
  if (const Json* theirs = jr::field(room, "payments"); theirs && theirs->is_array())
    for (const Json& p : *theirs) {
      if (!p.is_object()) continue;
      const QString sig = signatureOf(p);
      if (held.contains(sig)) continue;
      held.insert(sig);
      combined.push_back(p);
      appended = true;
    }
  double sum = 0;
  for (const Json& p : combined) sum += numberOrZero(p, "amount");
  const double localPaid = numberOrZero(doc, "paidAmount");
  // The paid amount never falls. With 20 paid here and the room listing that payment and another
  // of 15, the sum 35 becomes the new amount.
  const double value = std::max({localPaid, numberOrZero(room, "paidAmount"), sum});
  // The document is written only after this test, so a false result leaves it untouched. The 0.004
  // keeps a difference below a penny from counting as a change.
  if (!appended && value <= localPaid + 0.004) return false;
  doc["payments"] = std::move(combined);
  doc["paidAmount"] = value;
  return true;
}

bool adoptRoomPlace(Json& doc, const Json& room) {
  const std::int64_t a = jr::integerOr(doc, {"movedAtMs"}, 0);
  const std::int64_t b = jr::integerOr(room, {"movedAtMs"}, 0);
  // On equal times, including two tabs never moved, the room's table number and server id are
  // taken.
  if (b < a) return false;
  bool changed = false;
  const QString theirs = jr::textOr(room, {"tableNumber"}).trimmed();
  if (!theirs.isEmpty() && theirs != jr::textOr(doc, {"tableNumber"}).trimmed()) {
    doc["tableNumber"] = jr::ss(theirs);
    changed = true;
  }
  if (a < b) {
    doc["movedAtMs"] = b;
    changed = true;
  }
  const QString serverId = jr::textOr(room, {"serverId"});
  if (!serverId.isEmpty() && serverId != jr::textOr(doc, {"serverId"})) {
    doc["serverId"] = jr::ss(serverId);
    changed = true;
  }
  return changed;
}

Json roundsAfterBill(const Json& localRounds, const Json& serverRounds, const Json& localOnly) {
  // Holds pointers into `localRounds`, by client order id; when two rounds share an id the later
  // one is used.
  QHash<QString, const Json*> pending;
  if (localRounds.is_array())
    for (const Json& r : localRounds) {
      if (!r.is_object() || jr::trueOnly(r, {"synced"})) continue;
      const QString cid = jr::textOr(r, {"clientOrderId"});
      const Json* items = jr::field(r, "items");
      if (cid.isEmpty() || !items || !items->is_array() || items->empty()) continue;
      pending[cid] = &r;
    }
  Json out = Json::array();
  if (serverRounds.is_array())
    for (const Json& s : serverRounds) {
      const QString cid = s.is_object() ? jr::textOr(s, {"clientOrderId"}) : QString();
      const bool synced = s.is_object() && jr::trueOnly(s, {"synced"});
      // A round the server marks synced is taken as the server has it. Rounds without a client
      // order id never enter `pending`, so they too come from the server.
      if (!synced && pending.contains(cid)) out.push_back(*pending.value(cid));
      else out.push_back(s);
    }
  // These are appended unchecked, so the caller must pass only rounds missing from `serverRounds`,
  // or they appear twice.
  if (localOnly.is_array())
    for (const Json& r : localOnly) out.push_back(r);
  return out;
}

}  // namespace tavrin::tabs
