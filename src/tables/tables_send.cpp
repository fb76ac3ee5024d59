// Every road by which ticket lines leave the till as an order: a round for a table's tab, a counter sale paid on
// the spot, a takeaway, an order seated at a table afterwards; parked tickets; the kitchen tickets the till prints
// by itself when no hub server prints them; and the payment and hand-over of takeaway orders.

#include "tables/tables_state.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/storage/callout.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "printing/receipt_printer.h"
#include "printing/station_printers.h"
#include "printing/tickets/kitchen_ticket.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

#include <QCoro/QCoroTimer>

#include <algorithm>

namespace tavrin {

namespace {

// Turns ticket lines into orders and decides for each road whether this till must print the
// kitchen ticket itself. A round for a tab with a local document is saved there and delivered by
// synchronisation; the other sales are built as a payload and put in the outbox. Printing comes
// after the queueing or the wait for delivery, since it depends on whether a hub has the order,
// and the roads meet in one routine that sorts lines by station or uses the till's own roll. The
// client order id made at the start ties together the outbox entry, the hub's callout number and
// the printed registry.
const QString kPrint = QStringLiteral("print");

Json allergensDoc(const QStringList& allergens) {
  Json list = Json::array();
  for (const QString& a : allergens) list.push_back(jr::ss(a));
  return list;
}

}  // namespace

// A lookup set from outside goes before the menu's. The returned function can outlive the menu, so
// it holds a guarded pointer and gives no station once the menu is gone. With neither source the
// function itself is empty, and a caller has to test it before calling.
payload::StationLookup TablesState::stationLookup() const {
  if (stationOf_) return stationOf_;
  if (menu_) {
    QPointer<MenuRepo> menu(menu_);
    return [menu](const MenuItem& item) -> std::optional<QString> {
      if (!menu) return std::nullopt;
      return menu->stationFor(item);
    };
  }
  return {};
}

bool TablesState::printsHere() const { return s_.session.prints() != QLatin1String("none"); }

QCoro::Task<Json> TablesState::makeRoundDoc(QList<PosLine> lines, QStringList allergens, payload::RoundOptions options) {
  // This object may be destroyed while a coroutine is suspended. The QPointer is null by then, so
  // it is checked after a `co_await` before members are used again; a new suspension point here
  // needs the same check.
  QPointer<TablesState> self(this);
  const QString cid = payload::makeId(QStringLiteral("pos"), s_.clock.nowMs());
  std::optional<QString> callout;
  if (!hubServerKnown()) {
    callout = co_await s_.callout.issue(false);
    // The empty object is a way out only: the callers check their own guard straight after this
    // returns and do not use it.
    if (!self) co_return Json::object();
  }
  Json round = payload::roundDoc(lines, allergens, cid, callout, s_.clock.nowMs(), options, stationLookup());
  co_return round;
}

// --- a round for a table ---------------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                                     QStringList extraAllergens) {
  QPointer<TablesState> self(this);
  const QList<TableTab> shown = tabs();
  const bool stillShown = std::any_of(shown.begin(), shown.end(), [&](const TableTab& t) { return t.id == tab.id; });
  if (!stillShown) {
    // `shown` is kept as a local copy, so `same` stays valid while the tab is replaced. A tab
    // missing from the floor but still found by its id is used as it stands, without opening the
    // table.
    auto same = std::find_if(shown.begin(), shown.end(),
                             [&](const TableTab& t) { return t.tableNumber.toUpper() == tab.tableNumber.toUpper(); });
    if (same != shown.end()) {
      tab = *same;
    } else if (!find(tab.id)) {
      TableTab opened = co_await openTable(tab.tableNumber);
      if (!self) co_return;
      tab = opened;
    }
  }
  QStringList allergens = drafts_.allergensForTab(tab.id);
  for (const QString& a : extraAllergens)
    if (!allergens.contains(a)) allergens.push_back(a);

  // The handle is held across the suspensions below, so the round is added to this document and
  // the same one is passed on to be settled.
  const Doc doc = find(tab.id);
  if (!doc) {
    co_await sendRoundDirect(tab, lines, allergens, pickupAt);
    co_return;
  }
  payload::RoundOptions options;
  options.pickupAt = pickupAt;
  Json round = co_await makeRoundDoc(lines, allergens, options);
  if (!self) co_return;
  if (!doc->contains("rounds") || !(*doc)["rounds"].is_array()) (*doc)["rounds"] = Json::array();
  (*doc)["rounds"].push_back(round);
  // Saving comes before the spawned settling, which may synchronise at once and expects the round
  // to be in the tab already.
  co_await save();
  if (!self) co_return;
  notify();
  spawn(settleRound(doc, std::move(round), std::move(lines)), "settling a round");
}

QCoro::Task<> TablesState::settleRound(Doc doc, Json round, QList<PosLine> lines) {
  QPointer<TablesState> self(this);
  try {
    co_await kickSync();
  } catch (const std::exception&) {
    // The round is in the tab; the next synchronisation delivers it.
  }
  if (!self) co_return;
  const QString cid = jr::textOr(round, {"clientOrderId"});
  // A synchronisation that was running when the round was kept delivers it in the run after it: whether the hub
  // here took it is known then.
  auto delivered = [&] {
    if (const Json* rounds = jr::field(*doc, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object() && jr::textOr(r, {"clientOrderId"}) == cid) return jr::trueOnly(r, {"synced"});
    // Not found means nothing is left to watch, so the loop below stops instead of using up its
    // waits.
    return true;
  };
  // Each pass joins the waiters before it suspends and then looks at the round again. If the time
  // runs out three times, the code goes on with the round possibly undelivered, and the checks
  // below decide about printing.
  for (int waits = 0; waits < 3 && syncing_ && !delivered(); ++waits) {
    lan::OneShot<bool> ended;
    syncWaiters_.push_back(ended);
    co_await ended.wait(options_.syncWaitMs);
    if (!self) co_return;
  }
  if (hubServerKnown()) co_return;
  // The hub this till runs prints every order it takes.
  if (takenByHubHere(cid)) co_return;
  s_.printed.add(cid);
  // Counted from one over the whole list: with two earlier rounds the loop finds index 2 and the
  // ticket says 3.
  int number = 1;
  if (const Json* rounds = jr::field(*doc, "rounds"); rounds && rounds->is_array())
    for (std::size_t i = 0; i < rounds->size(); ++i)
      if ((*rounds)[i].is_object() && jr::textOr((*rounds)[i], {"clientOrderId"}) == cid) number = int(i) + 1;
  co_await printLocalRound(*doc, number, std::move(lines));
}

QCoro::Task<> TablesState::sendRoundDirect(TableTab tab, QList<PosLine> lines, QStringList allergens,
                                           std::optional<QDateTime> pickupAt) {
  QPointer<TablesState> self(this);
  const QString tabId = tab.id;
  // The seat lookup captures the tab's id by value, so each line gets the allergens drafted for
  // its own seat at this tab.
  const Json items = payload::wireItems(
      lines, [this, tabId](int seat) { return drafts_.lineAllergens(tabId, seat); }, stationLookup());
  const QString cid = payload::makeId(QStringLiteral("pos"), s_.clock.nowMs());
  payload::PayloadOptions o;
  o.tableNumber = tab.tableNumber;
  o.sessionId = tab.id;
  if (pickupAt) o.pickupAtIso = payload::isoLocal(*pickupAt);
  o.discountBy = drafts_.currentStaff();
  Json p = payload::buildOrderPayload(items, QStringLiteral("table"), cid, allergens, drafts_.currentStaff(), o);
  Json queued = co_await queueOrder(std::move(p));
  if (!self) co_return;
  // The tab has no local document that could hold the round, so the queued payload is kept in
  // `directRounds_` with the time it was made.
  queued["atMs"] = s_.clock.nowMs();
  directRounds_.push_back(std::move(queued));
  notify();
  if (!hubServerKnown() && !takenByHubHere(cid)) {
    // A document just large enough for printing: its one round carries the allergens, while the
    // lines are passed separately. `serverId` is the key under which the drafts are asked when
    // that allergen list is empty.
    Json printDoc = Json::object();
    printDoc["tableNumber"] = jr::ss(tab.tableNumber);
    printDoc["serverId"] = jr::ss(tab.id);
    printDoc["rounds"] = Json::array({Json{{"allergens", allergensDoc(allergens)}}});
    co_await printLocalRound(std::move(printDoc), 1, lines);
    if (!self) co_return;
  }
  spawn(refresh(), "reading the tables");
}

// --- a counter sale ---------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> TablesState::counterSale(QList<PosLine> lines, QString paidMethod,
                                                             std::optional<QString> cardRef, QString orderType,
                                                             QString saleRef, double tip, CounterSaleOptions options) {
  QPointer<TablesState> self(this);
  QString table = QStringLiteral("Counter");
  // Eating in with table " 7 " gives "7", and with none given "?". Other order types keep
  // "Counter", which further down makes the order a "collection" instead of a "table".
  if (orderType == QLatin1String("eatin")) {
    const QString given = options.tableNumber.value_or(QString()).trimmed();
    table = given.isEmpty() ? QStringLiteral("?") : given;
  }
  payload::RoundOptions ro;
  ro.serviceCharge = options.serviceCharge;
  ro.discount = options.discount;
  ro.discountReason = options.discountReason;
  ro.tip = tip;
  Json round = co_await makeRoundDoc(lines, options.allergens, ro);
  if (!self) co_return std::nullopt;
  const QStringList allergens = options.allergens;
  // A counter sale has no tab with drafts by seat, so the lookup ignores the seat and gives the
  // sale's one allergen list.
  round["items"] = payload::wireItems(
      lines, [allergens](int) { return allergens; }, stationLookup());
  const QString cid = jr::textOr(round, {"clientOrderId"});

  payload::PayloadOptions o;
  // The callout and the amounts are read back from the round, not from the options, so the order
  // and the round printed further down carry the same figures.
  o.callout = jr::textOr(round, {"callout"});
  o.tableNumber = table;
  o.serviceCharge = jr::number(round, {"serviceCharge"});
  o.discountAmount = jr::number(round, {"discount"});
  o.tip = jr::number(round, {"tip"});
  o.discountReason = jr::textOr(round, {"discountReason"});
  o.paidMethod = paidMethod;
  o.cardRef = cardRef;
  o.paidWith = options.paidWith;
  if (!saleRef.isEmpty()) o.saleRef = saleRef;
  o.discountBy = drafts_.currentStaff();
  Json p = payload::buildOrderPayload(round["items"], table == QLatin1String("Counter") ? QStringLiteral("collection")
                                                                                         : QStringLiteral("table"),
                                      cid, allergens, drafts_.currentStaff(), o);
  const Json queued = co_await queueOrder(std::move(p));
  if (!self) co_return std::nullopt;
  notify();

  // The hand-over: watched until the order has left the outbox, for at most 8 s on the clock.
  auto waiting = [this, cid] {
    return std::any_of(outbox_.begin(), outbox_.end(),
                       [&](const Json& q) { return jr::textOr(q, {"clientOrderId"}) == cid; });
  };
  // Measured on the monotonic clock, so that setting the wall clock neither cuts the wait short
  // nor stretches it. The outbox is looked at again after each sleep of `counterLookMs`, and the
  // sale goes on as soon as the order is gone from it.
  const std::int64_t started = s_.clock.monotonicMs();
  while (waiting() && s_.clock.monotonicMs() - started < options_.counterWatchMs) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(options_.counterLookMs));
    if (!self) co_return std::nullopt;
  }
  std::optional<QString> result;
  // The hub's number goes before the till's own, as in a takeaway, but here it is taken out of
  // `hubCallouts_`. With neither, the result stays empty.
  if (const QString hub = hubCallouts_.take(cid); !hub.isEmpty()) result = hub;
  else if (const QString own = jr::textOr(queued, {"callout"}); !own.isEmpty()) result = own;

  // A stand-alone shop is this till alone: no hub and no other device prints what its shop took, so the till does.
  if (waiting() || s_.session.isSolin()) {
    // Registered before the printing suspends, so the id is already in the registry while the
    // ticket is on its way.
    s_.printed.add(cid);
    Json printDoc = Json::object();
    printDoc["clientSessionId"] = jr::ss(payload::makeId(QStringLiteral("tab"), s_.clock.nowMs()));
    printDoc["tableNumber"] = jr::ss(table);
    printDoc["status"] = "closed";
    printDoc["payment"] = jr::ss(paidMethod);
    printDoc["currency"] = jr::ss(s_.session.currency());
    printDoc["staff"] = drafts_.currentStaff() ? Json(jr::ss(*drafts_.currentStaff())) : Json(nullptr);
    // The full round is passed here, so its allergens reach the ticket through the document.
    printDoc["rounds"] = Json::array({round});
    co_await printLocalRound(std::move(printDoc), 1, lines);
    if (!self) co_return result;
  }
  spawn(refresh(), "reading the tables");
  co_return result;
}

// --- a takeaway -------------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> TablesState::takeawayTicket(QList<PosLine> lines, std::optional<Order> addTo,
                                                                QStringList allergens,
                                                                std::optional<QDateTime> pickupAt) {
  QPointer<TablesState> self(this);
  const Json items = payload::wireItems(
      lines, [allergens](int) { return allergens; }, stationLookup());
  const QString cid = payload::makeId(QStringLiteral("pos"), s_.clock.nowMs());
  payload::PayloadOptions o;
  if (pickupAt) o.pickupAtIso = payload::isoLocal(*pickupAt);
  o.discountBy = drafts_.currentStaff();
  Json p = payload::buildOrderPayload(items, QStringLiteral("collection"), cid, allergens, drafts_.currentStaff(), o);
  if (addTo) {
    // The parent is named by its client order id, and by its plain id when it has none or an empty
    // one. The comment carries the short reference, so the link is readable as text too.
    const QString parent = addTo->clientOrderId && !addTo->clientOrderId->isEmpty() ? *addTo->clientOrderId : addTo->id;
    p["addTo"] = jr::ss(parent);
    p["comment"] = jr::ss(QStringLiteral("ADD TO #") + addTo->shortRef());
  }
  // Set before the queueing suspends, so that `printKitchenFor` can ask about this order. Only the
  // latest takeaway is remembered; the ticket for one has to be printed before the next is sent.
  lastTakeaway_ = cid;
  const Json queued = co_await queueOrder(std::move(p));
  if (!self) co_return std::nullopt;
  spawn(refresh(), "reading the tables");
  // The number the order goes under: the hub's when it has given one already, else the till's own.
  std::optional<QString> number;
  // Unlike a counter sale, this does not wait for the outbox to empty, so the till's own number is
  // given when the hub has not answered yet. The hub's number is read without being removed.
  if (const QString hub = hubCallouts_.value(cid); !hub.isEmpty()) number = hub;
  else if (const QString own = jr::textOr(queued, {"callout"}); !own.isEmpty()) number = own;
  co_return number;
}

QCoro::Task<> TablesState::printKitchenFor(QList<PosLine> lines, QStringList allergens) {
  if (!printsHere()) co_return;
  // The takeaway just queued went to the hub this till runs, which prints it as it takes it.
  if (lastTakeaway_ && takenByHubHere(*lastTakeaway_)) co_return;
  Json printDoc = Json::object();
  printDoc["tableNumber"] = "Counter";
  printDoc["serverId"] = nullptr;
  printDoc["rounds"] = Json::array({Json{{"allergens", allergensDoc(allergens)}}});
  co_await printLocalRound(std::move(printDoc), 1, std::move(lines));
}

QCoro::Task<> TablesState::printLocalRound(Json printDoc, int round, QList<PosLine> lines) {
  QPointer<TablesState> self(this);
  // Callers may have waited since their own check, so the hub server is asked about once more
  // here.
  if (hubServerKnown() || !printsHere()) co_return;
  // Allergens are gathered from all rounds of the document, not just the one printed: "nuts" in
  // round 1 and "milk" in round 2 both appear on the ticket for round 2. The drafts are asked only
  // when the rounds name none.
  QStringList allergens;
  if (const Json* rounds = jr::field(printDoc, "rounds"); rounds && rounds->is_array())
    for (const Json& r : *rounds)
      if (r.is_object())
        for (const QString& a : tabs::textsOf(jr::field(r, "allergens")))
          if (!allergens.contains(a)) allergens.push_back(a);
  if (allergens.isEmpty()) {
    QString key = jr::textOr(printDoc, {"serverId"});
    if (key.isEmpty()) key = jr::textOr(printDoc, {"clientSessionId"});
    allergens = drafts_.allergensForTab(key);
  }
  const QString table = jr::textOr(printDoc, {"tableNumber"});
  const QString brand = s_.session.branchName();
  const std::optional<QString> staff = drafts_.currentStaff();
  auto roundLine = [](const PosLine& l) { return RoundLine{l.item.name, l.displayOptions(), l.qty}; };
  // Kept to be printed again from the till's screen.
  auto failed = [this, table](const QString& detail, std::optional<QString> station, Receipt ticket, QString why) {
    // There is one alert text, so a later failure replaces an earlier one, while each failed
    // ticket is handed to `kitchenReprints_` with its station and reason.
    printAlert_ = QStringLiteral("A kitchen ticket for ") +
                  (table == QLatin1String("Counter") ? QStringLiteral("the counter") : QStringLiteral("table ") + table) +
                  QStringLiteral(" did not print — tell the kitchen");
    kitchenReprints_.failed(std::move(station), std::move(ticket), std::move(why));
    s_.log.add(kPrint, QStringLiteral("Kitchen ticket FAILED"), detail, LogLevel::warn);
    notify();
  };

  if (printers_ && !printers_->printers().empty() && stationOf_) {
    // A vector of pairs keeps the stations in the order the ticket first names them. Lines for
    // grill, bar, grill give two tickets: grill with the first and third line, then bar with the
    // second.
    std::vector<std::pair<QString, std::vector<RoundLine>>> byStation;
    for (const PosLine& l : lines) {
      // An item whose own station is "none" is left out before the lookup is asked, so it opens no
      // group.
      if (l.item.station == QLatin1String("none")) continue;
      const QString station = stationOf_(l.item).value_or(l.item.station);
      auto it = std::find_if(byStation.begin(), byStation.end(), [&](const auto& g) { return g.first == station; });
      if (it == byStation.end()) byStation.emplace_back(station, std::vector<RoundLine>{roundLine(l)});
      else it->second.push_back(roundLine(l));
    }
    // The printers can go away while a ticket is being printed, apart from this object, so both
    // are checked before the next station.
    QPointer<StationPrinters> printers(printers_);
    for (auto& [station, group] : byStation) {
      Receipt ticket = kitchen_ticket::buildLocalRoundTicket(allergens, brand, group, round, staff, table, station);
      const bool printed = co_await printers->printFor(station, ticket);
      if (!self || !printers) co_return;
      if (!printed)
        failed(QStringLiteral("no printer of ") + station + QStringLiteral(" took the ticket for ") + table, station,
               std::move(ticket), QStringLiteral("no printer of ") + station + QStringLiteral(" took it"));
    }
    co_return;
  }
  // Without station printers or a lookup, the lines go on one ticket to the till's own roll, with
  // no station named.
  std::vector<RoundLine> all;
  for (const PosLine& l : lines) all.push_back(roundLine(l));
  Receipt ticket = kitchen_ticket::buildLocalRoundTicket(allergens, brand, all, round, staff, table);
  const PrintResult result = co_await s_.ownRoll.print(ticket);
  if (!self) co_return;
  // An unconfirmed result is logged as a warning but raises no alert and is not kept for printing
  // again; other results that are not `printed` go through `failed`.
  if (result.outcome == PrintOutcome::printed) s_.log.add(kPrint, QStringLiteral("Kitchen ticket printed"), result.message);
  else if (result.outcome == PrintOutcome::unconfirmed)
    s_.log.add(kPrint, QStringLiteral("Kitchen ticket FAILED"), result.message, LogLevel::warn);
  else failed(result.message, std::nullopt, std::move(ticket), result.message);
}

QCoro::Task<bool> TablesState::printKitchenAgain() {
  QPointer<TablesState> self(this);
  // `done` is a local value, so it can still be returned when this object is gone. The alert is
  // cleared only on success; otherwise it stays and the screen is told to look again.
  const bool done = co_await kitchenReprints_.printAgain(printers_, s_.ownRoll);
  if (!self) co_return done;
  if (done) {
    s_.log.add(kPrint, QStringLiteral("Kitchen tickets printed again"));
    clearPrintAlert();
  } else {
    notify();
  }
  co_return done;
}

// --- parked tickets -----------------------------------------------------------------------------------------------------------

void TablesState::holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines) {
  held_.push_back(HeldTicket{payload::makeId(QStringLiteral("held"), s_.clock.nowMs()), std::move(label), eatIn,
                             std::move(allergens), std::move(lines), s_.clock.now()});
  // The whole list is written after each change, so the stored copy matches `held_`.
  drafts_.saveHeld(held_);
  notify();
}

void TablesState::removeHeld(const QString& id) {
  held_.removeIf([&](const HeldTicket& t) { return t.id == id; });
  drafts_.saveHeld(held_);
  notify();
}

// Zero unless the session is LAN only and its link is down. Otherwise it adds the queued orders to
// the rounds not yet synced: two in the outbox and a tab with three rounds, one synced and one
// orphan, give 2 + 1 = 3.
int TablesState::heldForHub() const {
  if (!s_.session.lanOnly() || lanUp_) return 0;
  int n = int(outbox_.size());
  for (const Doc& d : localTabs_)
    if (const Json* rounds = jr::field(*d, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object() && !jr::trueOnly(r, {"synced"}) && !tabs::isOrphanRound(r)) ++n;
  return n;
}

// --- an order seated at a table -----------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::seatOrder(Order order, QString tableNumber) {
  QPointer<TablesState> self(this);
  const QString table = tableNumber.trimmed();
  if (table.isEmpty()) co_return;
  Doc local = find(table);
  Json* roomDoc = nullptr;
  std::optional<Json> ownRoom;
  if (!local) {
    // A match by id is preferred to one by table number, so the second search runs only when the
    // first finds nothing. `roomDoc` points into `hubDocs_`; no suspension lies between finding it
    // and the last use of `doc`, and one added there could leave it dangling.
    for (auto& [key, d] : hubDocs_)
      if (jr::textOr(d, {"clientSessionId"}) == table || jr::textOr(d, {"serverId"}) == table) roomDoc = &d;
    if (!roomDoc)
      for (auto& [key, d] : hubDocs_)
        if (!roomDoc && jr::textOr(d, {"tableNumber"}) == table) roomDoc = &d;
    if (!roomDoc) ownRoom = findLan(table);
  }
  if (!local && !roomDoc && !ownRoom) {
    co_await openTable(table);
    if (!self) co_return;
    local = find(table);
    if (!local) throw TablesError(QStringLiteral("Could not open table ") + table + QLatin1Char('.'));
  }
  // Only a local document is saved below. A change to `ownRoom` is made on a copy and leaves this
  // method in the messages alone.
  Json& doc = local ? *local : (roomDoc ? *roomDoc : *ownRoom);
  const QString cid = order.clientOrderId && !order.clientOrderId->isEmpty() ? *order.clientOrderId : order.id;
  Json rounds = doc.contains("rounds") && doc["rounds"].is_array() ? doc["rounds"] : Json::array();
  // The client order id guards against a second entry, so an order seated twice is on the bill
  // once.
  const bool there = std::any_of(rounds.begin(), rounds.end(), [&](const Json& r) {
    return r.is_object() && jr::textOr(r, {"clientOrderId"}) == cid;
  });
  if (!there) {
    Json seated = Json::object();
    seated["clientOrderId"] = jr::ss(cid);
    seated["orderId"] = jr::ss(order.id);
    seated["atMs"] = order.createdAt ? order.createdAt->toMSecsSinceEpoch() : s_.clock.nowMs();
    seated["staff"] = jr::ss(order.takenBy.value_or(drafts_.currentStaff().value_or(QString())));
    seated["total"] = order.total;
    // The order exists already, so its round is marked as synced from the start; `heldForHub`, for
    // one, then does not count it as waiting.
    seated["synced"] = true;
    seated["seatedFrom"] = "takeaway";
    Json lines = Json::array();
    for (const OrderItem& it : order.items)
      lines.push_back(Json{{"name", jr::ss(it.name)}, {"qty", it.quantity}, {"subtotal", it.subtotal}});
    seated["lines"] = std::move(lines);
    rounds.push_back(std::move(seated));
    doc["rounds"] = std::move(rounds);
  }
  const Json copy = doc;
  if (local) {
    co_await save();
    if (!self) co_return;
  }
  sendOnLink(Json{{"type", "tab"}, {"tab", copy}});
  if (lan::LanHub* hub = hubHere()) hub->pushTab(copy);
  s_.log.add(QStringLiteral("till"), QStringLiteral("Order #") + order.shortRef() + QStringLiteral(" seated at table ") +
                                         table + QStringLiteral(" — on its bill now"));
  co_await refresh();
  if (!self) co_return;
  notify();
}

// --- takeaways paid and handed over ---------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::settleTakeaway(Order order, QString paymentMethod, SettleOptions options) {
  Json body = Json::object();
  body["paymentMethod"] = jr::ss(paymentMethod);
  if (options.serviceCharge > 0) body["serviceCharge"] = options.serviceCharge;
  // Amounts up to 0.004 count as no discount, which drops the remains of floating-point sums:
  // 0.001 is not sent, 0.01 is. A reason goes along only with a discount that is sent.
  if (options.discount > 0.004) {
    body["discount"] = options.discount;
    if (options.discountReason && !options.discountReason->isEmpty())
      body["discountReason"] = jr::ss(*options.discountReason);
  }
  co_await queueAction(QStringLiteral("/api/device/orders/") + segment(order.id) + QStringLiteral("/payment"),
                       std::move(body));
}

QCoro::Task<> TablesState::markCollected(Order order, std::optional<QString> note) {
  const QString id = order.id;
  auto same = [&](const Order& o) { return o.id == id; };
  // The lists change before anything is sent, so the screen shows the hand-over at once, whether
  // or not the hub can be reached. The order is added to the collected ones only if its id is not
  // there yet.
  ready_.activeOrders().removeIf(same);
  ready_.mine().removeIf(same);
  ready_.readyAlert().removeIf(same);
  QList<Order>& collected = ready_.collected();
  if (std::none_of(collected.begin(), collected.end(), same)) collected.push_front(order);
  notify();
  // A note that is not empty is what marks the order as handed over unpaid; both messages below
  // then carry the permission.
  const bool unpaid = note && !note->isEmpty();
  // With a greeted link the room hears of it directly, under the client order id. The queued
  // action is sent in either case and names the order by its plain id.
  if (lan::MasterClient* link = sender(); link && link->greeted()) {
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
  co_await queueAction(QStringLiteral("/api/device/orders/") + segment(order.id) + QStringLiteral("/status"),
                       std::move(body));
}

QList<Order> TablesState::collectedToday() const {
  // The start itself is excluded, and an order without a creation time is kept, as it cannot be
  // shown to belong to an earlier day.
  const QDateTime start = ready_.tradingDayStart();
  QList<Order> out;
  for (const Order& o : ready_.collected())
    if (!o.createdAt || *o.createdAt > start) out.push_back(o);
  return out;
}

QList<Order> TablesState::awaitingCollection() {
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
  // The active orders are taken first, so when an id is in both lists their copy is the one kept
  // and the pending local one is skipped.
  take(ready_.activeOrders());
  take(pendingLocalOrders());
  // Read once, so that undated orders compare alike throughout the sort. They count as made now
  // and come after those with an earlier time; equal times keep the order in which they were
  // taken.
  const QDateTime now = s_.clock.now();
  std::stable_sort(out.begin(), out.end(),
                   [&](const Order& a, const Order& b) { return a.createdAt.value_or(now) < b.createdAt.value_or(now); });
  return out;
}

}  // namespace tavrin
