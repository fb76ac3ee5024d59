// The counter's sales: sales paid on the spot, takeaways and their kitchen tickets, parked tickets, and takeaways
// paid and handed over.

#include "tables/counter_sales.h"

#include "core/platform/clock.h"
#include "core/storage/callout.h"
#include "core/storage/printed_registry.h"
#include "lan/master_client.h"
#include "session/device_session.h"
#include "tables/ready_orders.h"
#include "tables/table_drafts.h"
#include "tables/tables_actions.h"
#include "tables/tables_context.h"
#include "tables/tables_kitchen.h"
#include "tables/tables_link.h"
#include "tables/tables_outbox.h"
#include "tables/tables_records.h"
#include "tables/tables_rounds.h"

#include <QPointer>

#include <algorithm>

namespace tavrin {

namespace {
// The round with its number where a round numbered as it is made holds it: right after its order id.
Json numbered(const Json& round, const QString& callout) {
  Json out = Json::object();
  for (auto it = round.begin(); it != round.end(); ++it) {
    if (it.key() == "callout") continue;
    out[it.key()] = it.value();
    if (it.key() == "clientOrderId") out["callout"] = jr::ss(callout);
  }
  return out;
}
}  // namespace

CounterSales::CounterSales(TablesContext& context, TableRounds& rounds, TablesOutbox& outbox, TablesActions& actions,
                           TablesRecords& records, TablesKitchen& kitchen, TablesLink& link, TableDrafts& drafts,
                           ReadyOrders& ready)
    : TablesPart(context),
      rounds_(rounds),
      outbox_(outbox),
      actions_(actions),
      records_(records),
      kitchen_(kitchen),
      link_(link),
      drafts_(drafts),
      ready_(ready) {}

// --- a counter sale ---------------------------------------------------------------------------------------------------------

PaidOrder CounterSales::paidOrder(const QList<PosLine>& lines, const QString& paidMethod,
                                  const std::optional<QString>& cardRef, const QString& orderType,
                                  const QString& saleRef, double tip, const CounterSaleOptions& options) const {
  QString table = QStringLiteral("Counter");
  if (orderType == QLatin1String("eatin")) {
    const QString given = options.tableNumber.value_or(QString()).trimmed();
    table = given.isEmpty() ? QStringLiteral("?") : given;
  }
  payload::RoundOptions ro;
  ro.serviceCharge = options.serviceCharge;
  ro.discount = options.discount;
  ro.discountReason = options.discountReason;
  ro.tip = tip;
  const QString cid = payload::makeId(QStringLiteral("pos"), c_.s.clock.nowMs());
  Json round = payload::roundDoc(lines, options.allergens, cid, std::nullopt, c_.s.clock.nowMs(), ro,
                                 kitchen_.stationLookup());
  const QStringList allergens = options.allergens;
  round["items"] = payload::wireItems(
      lines, [allergens](int) { return allergens; }, kitchen_.stationLookup());

  payload::PayloadOptions o;
  o.tableNumber = table;
  // The money as the round keeps it: each amount only when it is more than a tenth of a penny.
  auto kept = [](double amount) { return amount > 0.001 ? std::optional<double>(amount) : std::nullopt; };
  o.serviceCharge = kept(options.serviceCharge);
  o.discountAmount = kept(options.discount);
  o.tip = kept(tip);
  o.discountReason = options.discountReason;
  o.paidMethod = paidMethod;
  o.cardRef = cardRef;
  o.paidWith = options.paidWith;
  if (!saleRef.isEmpty()) o.saleRef = saleRef;
  o.discountBy = drafts_.currentStaff();
  PaidOrder out;
  out.payload = payload::buildOrderPayload(
      round["items"], table == QLatin1String("Counter") ? QStringLiteral("collection") : QStringLiteral("table"), cid,
      allergens, drafts_.currentStaff(), o);
  out.payload.branchRungAt = c_.s.session.branchSubdomain();
  out.round = std::move(round);
  out.table = table;
  out.queueKind = TablesOutbox::kQueueKind;
  return out;
}

QCoro::Task<std::optional<QString>> CounterSales::counterSale(QList<PosLine> lines, QString paidMethod,
                                                             std::optional<QString> cardRef, QString orderType,
                                                             QString saleRef, double tip, CounterSaleOptions options) {
  // The order the sale becomes: the one made for it already (on disk with the sale since it was taken), else made
  // now. Numbered here as a round is, unless a hub server numbers it.
  PaidOrder order = options.order ? *options.order
                                  : paidOrder(lines, paidMethod, cardRef, orderType, saleRef, tip, options);
  if (!c_.hubServerKnown() && !order.payload.callout) {
    const std::optional<QString> callout = co_await c_.scope(c_.s.callout.issue(c_.ownNumbersStandby()));
    if (callout && !callout->isEmpty()) {
      order.round = numbered(order.round, *callout);
      order.payload.callout = callout;
    }
  }
  const Json round = order.round;
  const QString table = order.table;
  const QString cid = order.payload.clientOrderId;
  // Queued once: a second try at recording the same sale finds its order in the queue already.
  OrderPayload queued = order.payload;
  if (!outbox_.holds(cid)) queued = co_await c_.scope(outbox_.queueOrder(std::move(order.payload)));
  if (options.kept) options.kept();
  notify();

  // The hand-over: awaited until the order has left the outbox (which tells each one that leaves), for at most
  // `counterWatchMs` on the clock, read again at least every `counterLookMs` meanwhile.
  auto waiting = [this, cid] {
    const std::vector<OrderPayload>& queued = outbox_.entries();
    return std::any_of(queued.begin(), queued.end(), [&](const OrderPayload& q) { return q.clientOrderId == cid; });
  };
  const std::int64_t started = c_.s.clock.monotonicMs();
  while (waiting()) {
    const std::int64_t left = c_.options.counterWatchMs - (c_.s.clock.monotonicMs() - started);
    if (left <= 0) break;
    const std::int64_t look = std::clamp<std::int64_t>(left, 1, std::max(1, c_.options.counterLookMs));
    co_await c_.scope(outbox_.untilOneLeft(std::chrono::milliseconds(look)));
  }
  std::optional<QString> result;
  if (const QString hub = outbox_.takeHubCallout(cid); !hub.isEmpty()) result = hub;
  else if (const QString own = queued.number(); !own.isEmpty()) result = own;

  // A stand-alone shop is this till alone: no hub and no other device prints what its shop took, so the till does.
  if (waiting() || c_.s.session.isSolin()) {
    c_.s.printed.add(cid);
    Json printDoc = Json::object();
    printDoc["clientSessionId"] = jr::ss(payload::makeId(QStringLiteral("tab"), c_.s.clock.nowMs()));
    printDoc["tableNumber"] = jr::ss(table);
    printDoc["status"] = "closed";
    printDoc["payment"] = jr::ss(paidMethod);
    printDoc["currency"] = jr::ss(c_.s.session.currency());
    printDoc["staff"] = drafts_.currentStaff() ? Json(jr::ss(*drafts_.currentStaff())) : Json(nullptr);
    printDoc["rounds"] = Json::array({round});
    co_await c_.scope(kitchen_.printRound(std::move(printDoc), 1, lines));
  }
  c_.spawn(records_.refresh(), "reading the tables");
  co_return result;
}

// --- a takeaway -------------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> CounterSales::takeawayTicket(QList<PosLine> lines, std::optional<Order> addTo,
                                                                QStringList allergens,
                                                                std::optional<QDateTime> pickupAt) {
  const Json items = payload::wireItems(
      lines, [allergens](int) { return allergens; }, kitchen_.stationLookup());
  const QString cid = payload::makeId(QStringLiteral("pos"), c_.s.clock.nowMs());
  payload::PayloadOptions o;
  if (pickupAt) o.pickupAtIso = payload::isoLocal(*pickupAt);
  o.discountBy = drafts_.currentStaff();
  OrderPayload p =
      payload::buildOrderPayload(items, QStringLiteral("collection"), cid, allergens, drafts_.currentStaff(), o);
  if (addTo) {
    p.addTo = addTo->clientOrderId && !addTo->clientOrderId->isEmpty() ? *addTo->clientOrderId : addTo->id;
    p.comment = QStringLiteral("ADD TO #") + addTo->shortRef();
  }
  lastTakeaway_ = cid;
  const OrderPayload queued = co_await c_.scope(outbox_.queueOrder(std::move(p)));
  c_.spawn(records_.refresh(), "reading the tables");
  // The number the order goes under: the hub's when it has given one already, else the till's own.
  std::optional<QString> number;
  if (const QString hub = outbox_.hubCallout(cid); !hub.isEmpty()) number = hub;
  else if (const QString own = queued.number(); !own.isEmpty()) number = own;
  co_return number;
}

QCoro::Task<> CounterSales::printKitchenFor(QList<PosLine> lines, QStringList allergens) {
  if (!kitchen_.printsHere()) co_return;
  // The takeaway just queued went to the hub this till runs, which prints it as it takes it.
  if (lastTakeaway_ && outbox_.takenByHubHere(*lastTakeaway_)) co_return;
  co_await kitchen_.printRound(TablesKitchen::printDocFor(QStringLiteral("Counter"), nullptr, allergens), 1,
                               std::move(lines));
}

// --- parked tickets -----------------------------------------------------------------------------------------------------------

void CounterSales::holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines) {
  held_.push_back(HeldTicket{payload::makeId(QStringLiteral("held"), c_.s.clock.nowMs()), std::move(label), eatIn,
                             std::move(allergens), std::move(lines), c_.s.clock.now()});
  drafts_.saveHeld(held_);
  notify();
}

void CounterSales::removeHeld(const QString& id) {
  held_.removeIf([&](const HeldTicket& t) { return t.id == id; });
  drafts_.saveHeld(held_);
  notify();
}

// --- takeaways paid and handed over ---------------------------------------------------------------------------------------------

QCoro::Task<> CounterSales::settleTakeaway(Order order, QString paymentMethod, SettleOptions options) {
  Json body = Json::object();
  body["paymentMethod"] = jr::ss(paymentMethod);
  if (options.serviceCharge > 0) body["serviceCharge"] = options.serviceCharge;
  if (options.discount > 0.004) {
    body["discount"] = options.discount;
    if (options.discountReason && !options.discountReason->isEmpty())
      body["discountReason"] = jr::ss(*options.discountReason);
  }
  co_await actions_.queueAction(QStringLiteral("/api/device/orders/") + c_.segment(order.id) + QStringLiteral("/payment"),
                       std::move(body));
}

QCoro::Task<> CounterSales::markCollected(Order order, std::optional<QString> note) {
  const QString id = order.id;
  auto same = [&](const Order& o) { return o.id == id; };
  ready_.activeOrders().removeIf(same);
  ready_.mine().removeIf(same);
  ready_.readyAlert().removeIf(same);
  ready_.addCollected(order);
  notify();
  const bool unpaid = note && !note->isEmpty();
  if (lan::MasterClient* link = link_.sender(); link && link->greeted()) {
    lan::StatusFlags flags;
    flags.allowUnpaid = unpaid;
    const QString cid = order.clientOrderId && !order.clientOrderId->isEmpty() ? *order.clientOrderId : order.id;
    link->sendStatus(cid, QStringLiteral("delivered"), flags);
  }
  Json body = Json::object();
  body["status"] = "delivered";
  if (unpaid) {
    body["note"] = jr::ss(*note);
    body["allowUnpaid"] = true;
  }
  co_await actions_.queueAction(QStringLiteral("/api/device/orders/") + c_.segment(order.id) + QStringLiteral("/status"),
                       std::move(body));
}

namespace {
// Whether `o` was made before the trading day that began at `start` (an order without a time counts as today's).
bool beforeTheDay(const Order& o, const QDateTime& start) { return o.createdAt && *o.createdAt <= start; }
}  // namespace

QList<Order> CounterSales::collectedToday() const {
  const QDateTime start = ready_.tradingDayStart();
  QList<Order> out = ready_.collected();
  out.removeIf([&](const Order& o) { return beforeTheDay(o, start); });
  return out;
}

QList<const Order*> CounterSales::collectedTodayRefs() const {
  const QDateTime start = ready_.tradingDayStart();
  QList<const Order*> out = ready_.collectedRefs();
  out.removeIf([&](const Order* o) { return beforeTheDay(*o, start); });
  return out;
}

QList<Order> CounterSales::awaitingCollection() {
  QList<Order> out;
  QSet<QString> seen;
  auto take = [&](const QList<Order>& list) {
    for (const Order& o : list) {
      if (o.orderType != QLatin1String("collection")) continue;
      if (o.status == QLatin1String("delivered") || o.status == QLatin1String("cancelled") ||
          o.status == QLatin1String("refunded"))
        continue;
      if (seen.contains(o.id)) continue;
      seen.insert(o.id);
      out.push_back(o);
    }
  };
  take(ready_.activeOrders());
  take(outbox_.pendingLocalOrders());
  const QDateTime now = c_.s.clock.now();
  std::stable_sort(out.begin(), out.end(),
                   [&](const Order& a, const Order& b) { return a.createdAt.value_or(now) < b.createdAt.value_or(now); });
  return out;
}

}  // namespace tavrin
