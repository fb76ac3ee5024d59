// A table's bill: the records' tab and orders with the rounds only this till knows, the amount due with the
// service charge, what it learnt written back into the local document, and what the till knows when the records
// cannot answer (for a tab only the records list, the day's orders of its sitting; for a tab it holds, its rounds
// and the day's orders of its sitting that none of them names). Beside it, the terms the bill screen hands to the
// checkout, the table discount, taking lines off a sent round, the tab's ledger and the due a floor tile shows.

#include "tables/tables_bill.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "session/json_of.h"
#include "tables/domain/day_orders.h"
#include "tables/domain/tab_rules.h"
#include "tables/ready_orders.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_floor.h"
#include "tables/tables_outbox.h"
#include "tables/tables_records.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace tavrin {

namespace {

// Passes 24 hex digits or anything starting with "tab-". `bill` uses it to notice a session id
// sitting where a table number belongs; a number such as "12" fails both tests.
bool looksLikeId(const QString& text) {
  static const QRegularExpression hex24(QStringLiteral("^[0-9a-fA-F]{24}$"));
  return hex24.match(text).hasMatch() || text.startsWith(QLatin1String("tab-"));
}

// Narrower than `looksLikeId`: an id starting with "tab-" fails here, which keeps such an id from
// being written as a document's `serverId`.
bool is24Hex(const QString& text) {
  static const QRegularExpression hex24(QStringLiteral("^[0-9a-fA-F]{24}$"));
  return hex24.match(text).hasMatch();
}

// The item's note goes into `person`, the field `lineOfRoundItem` fills from a round item's
// comment, so both sources give lines of the same form.
BillLine lineOfOrderItem(const OrderItem& it) {
  BillLine l;
  l.eatIn = it.eatIn;
  l.name = it.name;
  l.options = it.pricedLabels();
  l.person = it.note.value_or(QString());
  l.qty = jr::clampToInt(double(it.quantity));
  l.removed = it.removedLabels;
  l.seat = jr::clampToInt(double(it.seat));
  l.subtotal = it.subtotal;
  return l;
}

// Builds the same line from a document's round, where options are stored as name and value pairs.
// A pair No/onion puts "onion" among the removed, Extra/cheese becomes "+ cheese", and a pair with
// another name shows its bare value.
BillLine lineOfRoundItem(const Json& item) {
  BillLine l;
  l.name = jr::textOr(item, {"name"});
  l.qty = jr::clampToInt(double(jr::integerOr(item, {"quantity"}, 0)));
  l.subtotal = jr::numberOr(item, {"unitPrice"}, 0) * l.qty;
  if (const Json* options = jr::field(item, "selectedOptions"); options && options->is_array())
    for (const Json& o : *options) {
      if (!o.is_object()) continue;
      const QString name = jr::textOr(o, {"optionName"}).toLower();
      const QString value = jr::textOr(o, {"value"});
      // The `continue` keeps a "no" option out of the labels even when its value is empty; it is
      // either a removal or nothing.
      if (name == QLatin1String("no")) {
        if (!value.isEmpty()) l.removed.push_back(value);
        continue;
      }
      QString label = value;
      if (name == QLatin1String("extra")) label = QStringLiteral("+ ") + value;
      else if (name == QLatin1String("note")) label = QStringLiteral("✎ ") + value;
      // The test is on the raw value, since a label with a prefix is never empty: an "extra"
      // without a value would otherwise show as a lone plus sign.
      if (!value.isEmpty()) l.options.push_back(label);
    }
  l.person = jr::textOr(item, {"comment"});
  l.seat = jr::clampToInt(double(jr::integerOr(item, {"seat"}, 0)));
  // A line that does not say counts as eaten in, so the service charge applies to it.
  l.eatIn = jr::boolean(item, {"eatIn"}).value_or(true);
  return l;
}

// What the rounds come to with the service charge at `rate`: charged on the eaten-in lines only, unless a rate that
// is not a whole half percent meets lines taken away, when it is charged on everything.
double totalWithService(const QList<RoundView>& rounds, double rate) {
  // Two sums are kept because the charge may fall on part of the bill: `food` takes the rounds'
  // own totals, `eatIn` the subtotals of the eaten-in lines.
  double food = 0;
  double eatIn = 0;
  for (const RoundView& r : rounds) {
    food += r.total();
    for (const BillLine& l : r.lines)
      if (l.eatIn) eatIn += l.subtotal;
  }
  // The floor at zero covers eaten-in subtotals that come to more than the rounds' totals, so the
  // part taken away never lowers the bill.
  const double plain = std::max(food - eatIn, 0.0);
  if (rate <= 0) return food;
  // The 0.001 margin keeps floating-point residue from passing for a line taken away. With 40
  // eaten in and 10 taken away, a rate of 0.123 charges everything: 50 × 1.123 = 56.15.
  if (plain > 0.001 && !tabs::wholeHalfPercent(rate)) return tabs::roundToPence(food * (1 + rate));
  // With the same 40 and 10, a rate of 0.125 leaves the 10 uncharged: 40 × 1.125 + 10 = 55.00.
  return tabs::roundToPence(eatIn * (1 + rate) + plain);
}

}  // namespace

TableBills::TableBills(TablesContext& context, TableBook& book, TableFloor& floor, TablesOutbox& outbox,
                       TablesRecords& records, ReadyOrders& ready)
    : TablesPart(context), book_(book), floor_(floor), outbox_(outbox), records_(records), ready_(ready) {}

// Turns a stored round into what the screen shows. A round without `atMs` gets the epoch as its
// time, which puts it first when the rounds are sorted.
RoundView TableBills::roundViewFromDoc(const Json& round) const {
  RoundView r;
  r.at = QDateTime::fromMSecsSinceEpoch(jr::integerOr(round, {"atMs"}, 0));
  r.mergedFrom = jr::textOr(round, {"mergedFrom"}).trimmed();
  r.staff = jr::textOr(round, {"staff"});
  // The order the round was rung as: what taking a line off or splitting plates out names.
  r.clientOrderId = jr::textOr(round, {"clientOrderId"});
  r.synced = jr::trueOnly(round, {"synced"});
  // The wording follows from the `synced` flag alone; a document's round has no order status to
  // show, unlike one built by `roundOfOrder`.
  r.status = r.synced ? QStringLiteral("sent") : QStringLiteral("queued (offline)");
  if (const Json* items = jr::field(round, "items"); items && items->is_array())
    for (const Json& it : *items)
      if (it.is_object()) r.lines.push_back(lineOfRoundItem(it));
  return r;
}

// The caller passes `synced` because it depends on which list the order was found in, not on the
// order itself.
RoundView TableBills::roundOfOrder(const Order& o, bool synced) const {
  RoundView r;
  r.at = o.createdAt;
  r.status = o.status;
  for (const OrderItem& it : o.items) r.lines.push_back(lineOfOrderItem(it));
  r.staff = o.takenBy.value_or(QString());
  // The order's own id stands in when it has no client order id, so the round can still be named;
  // the matching of rounds against orders uses the same fallback.
  r.clientOrderId = o.clientOrderId && !o.clientOrderId->isEmpty() ? *o.clientOrderId : o.id;
  r.mergedFrom = o.details->mergedFrom.value_or(QString());
  for (const RemovedLine& gone : o.details->removedLines)
    r.removed.push_back(RemovedBillLine{gone.name, jr::clampToInt(double(gone.qty)), gone.reason});
  r.synced = synced;
  return r;
}

// --- the table's documents -------------------------------------------------------------------------------------------

std::optional<Json> TableBills::tableDocOf(const TableTab& tab) const {
  // The id is tried before the table number because a number can match a document of another
  // sitting at that table. Local documents come before the room's, and the result is a copy, so
  // changing it does not change the book.
  if (TableBook::Doc d = book_.find(tab.id)) return *d;
  if (TableBook::Doc d = book_.find(tab.tableNumber)) return *d;
  if (auto r = book_.findLan(tab.id)) return r;
  return book_.findLan(tab.tableNumber);
}

// Skips the local book on purpose of its callers: the split terms, the paid plates and the table
// discount are read from the room's document even when a local one exists.
std::optional<Json> TableBills::roomDocOfTab(const TableTab& tab) const {
  if (auto r = book_.findLan(tab.id)) return r;
  return book_.findLan(tab.tableNumber);
}

// Has three answers. A share of 0 means off, a positive one means on, and a missing document or a
// share that is no number means unknown. Callers compare with an explicit false, so unknown does
// not switch the charge off.
std::optional<bool> TableBills::serviceStillOn(const TableTab& tab) const {
  const std::optional<Json> doc = tableDocOf(tab);
  if (!doc) return std::nullopt;
  const Json* share = jr::field(*doc, "serviceShare");
  if (!share || !share->is_number()) return std::nullopt;
  return share->get<double>() > 0;
}

// Without a room document the default terms are returned. Each field is checked for its type, so a
// discount whose amount is not a number counts as 0 while its reason is still read.
SplitTerms TableBills::splitTermsOf(const TableTab& tab) const {
  SplitTerms t;
  const std::optional<Json> room = roomDocOfTab(tab);
  if (!room) return t;
  if (const Json* split = jr::field(*room, "splitDiscount"); split && split->is_object()) {
    const Json* amount = jr::field(*split, "amount");
    t.discount = amount && amount->is_number() ? amount->get<double>() : 0;
    t.reason = jr::text(*split, {"reason"});
  }
  const Json* off = jr::field(*room, "splitServiceOff");
  t.serviceOff = off && off->is_boolean() && off->get<bool>();
  return t;
}

// The amount is read from its own field and not summed from the plates, so either can be present
// without the other. Entries that are not objects are left out.
PaidPlates TableBills::paidPlatesOf(const TableTab& tab) const {
  PaidPlates p;
  const std::optional<Json> room = roomDocOfTab(tab);
  if (!room) return p;
  if (const Json* plates = jr::field(*room, "paidPlates"); plates && plates->is_array())
    for (const Json& plate : *plates)
      if (plate.is_object()) p.plates.push_back(plate);
  const Json* amount = jr::field(*room, "paidPlatesAmount");
  p.amount = amount && amount->is_number() ? amount->get<double>() : 0;
  return p;
}

// Returns 0 both when nothing was waived and when no document says, so a caller cannot tell the
// two apart.
double TableBills::serviceWaivedOf(const TableTab& tab) const {
  const std::optional<Json> doc = tableDocOf(tab);
  if (!doc) return 0;
  const Json* waived = jr::field(*doc, "serviceWaived");
  return waived && waived->is_number() ? waived->get<double>() : 0;
}

// A null discount reads as none, which matches the null that `setTableDiscount` posts to take a
// discount off.
std::optional<Json> TableBills::tableDiscountOf(const TableTab& tab) const {
  const std::optional<Json> room = roomDocOfTab(tab);
  if (!room) return std::nullopt;
  const Json* discount = jr::field(*room, "tableDiscount");
  if (!discount || !discount->is_object()) return std::nullopt;
  return *discount;
}

// --- the bill ----------------------------------------------------------------------------------------------------------

QCoro::Task<TableBill> TableBills::bill(QString key) {
  // `local` points at the document inside the book, so writing through it changes the book. `doc`
  // is a copy taken now, and later steps rely on it still holding the values from before those
  // writes.
  TableBook::Doc local = book_.find(key);
  std::optional<Json> doc = local ? std::optional<Json>(*local) : book_.findLan(key);
  const bool hub = book_.hubIsSource();
  // The records are asked by `serverId` when the document has one, else by its table number, else
  // by the key as given, which is also what happens when no document is found.
  QString ref = doc ? jr::textOr(*doc, {"serverId"}) : QString();
  if (ref.isEmpty() && doc) ref = jr::textOr(*doc, {"tableNumber"});
  if (ref.isEmpty()) ref = key;

  std::optional<TableBill> fromRecords;
  // Whatever goes wrong in this block, from a failed request or a status other than 200 to an
  // answer that cannot be read, ends in the one catch below and leads to the bill from what the
  // till knows.
  try {
    const HttpResponse response = co_await c_.scope(c_.s.http.send(c_.request(
        "GET", c_.apiBase() + QStringLiteral("/api/device/tables/") + c_.segment(ref), std::nullopt, c_.options.billTimeoutMs)));
    if (response.status != 200) throw TablesError(QStringLiteral("HTTP ") + QString::number(response.status));
    const Json body = jsonOf(response);
    const Json* session = jr::field(body, "session");
    if (!session || !session->is_object()) throw JsonError("the answer has no session");
    // The plates already paid are kept in the room's document, where `paidPlatesOf` reads them. A
    // document already held gets just these two fields replaced, so its split terms and discount
    // survive; an unknown session is stored whole.
    if (const Json* plates = jr::field(*session, "paidPlates"); plates && plates->is_array()) {
      const QString sid = jr::textOr(*session, {"clientSessionId", "_id"});
      if (!sid.isEmpty()) {
        if (Json* held = book_.room().find(sid)) {
          (*held)["paidPlates"] = *plates;
          (*held)["paidPlatesAmount"] = jr::numberOr(*session, {"paidPlatesAmount"}, 0.0);
        } else {
          book_.room().put(sid, *session);
        }
      }
    }
    TableTab tab = TableTab::fromJson(*session);
    // A session id in place of the table number would be shown as the table's name and would match
    // no order by table. The document's own number replaces it when there is one; without a tab id
    // either, the answer is rejected.
    if (looksLikeId(tab.tableNumber)) {
      if (tab.id.isEmpty()) throw JsonError("Bogus session-id tableNumber in bill response");
      if (doc)
        if (const QString own = jr::textOr(*doc, {"tableNumber"}).trimmed(); !own.isEmpty()) tab.tableNumber = own;
    }
    QList<Order> serverOrders;
    if (const Json* orders = jr::field(body, "orders"); orders && orders->is_array())
      for (const Json& o : *orders)
        if (o.is_object()) serverOrders.push_back(Order::fromJson(o));
    QSet<QString> serverCids;
    for (const Order& o : serverOrders)
      if (o.clientOrderId && !o.clientOrderId->isEmpty()) serverCids.insert(*o.clientOrderId);
    // An opening time of 0 means unknown, and the test by time below then lets in all orders of
    // the table that name no sitting.
    const std::int64_t opened = doc ? jr::integerOr(*doc, {"openedAtMs"}, 0) : 0;
    QStringList ids;
    QSet<QString> docCids;
    if (doc) {
      for (const QString& id : {jr::textOr(*doc, {"serverId"}), jr::textOr(*doc, {"clientSessionId"})})
        if (!id.isEmpty()) ids.push_back(id);
      // A round in the document ties its order to this tab by client order id, whatever table or
      // sitting the order itself names.
      if (const Json* rounds = jr::field(*doc, "rounds"); rounds && rounds->is_array())
        for (const Json& r : *rounds)
          if (r.is_object())
            if (const QString cid = jr::textOr(r, {"clientOrderId"}); !cid.isEmpty()) docCids.insert(cid);
    }
    // With the hub as source the active orders are not added, just the till's own pending ones;
    // otherwise both lists are searched.
    QList<Order> candidates = hub ? QList<Order>{} : ready_.activeOrders();
    candidates += outbox_.pendingLocalOrders();
    QList<Order> extra;
    for (const Order& o : candidates) {
      // An order without a client order id cannot be compared with what the records sent and might
      // be billed twice, so it is passed over, as are those already listed, paid or of a closed
      // tab.
      if (!o.clientOrderId || o.clientOrderId->isEmpty() || serverCids.contains(*o.clientOrderId) || !o.isUnpaid() ||
          ready_.ofClosedTab(o))
        continue;
      bool belongs = docCids.contains(*o.clientOrderId);
      if (!belongs && o.tableNumber && *o.tableNumber == tab.tableNumber) {
        // A named sitting decides alone, even at the right table. Otherwise the order may be up to
        // 60 seconds older than the tab: for a tab opened at 10:00:00 one taken at 9:59:10 counts
        // and one at 9:58:30 does not. An order without a time fails unless the opening is
        // unknown.
        if (o.details->sessionId && !o.details->sessionId->isEmpty()) belongs = ids.contains(*o.details->sessionId);
        else belongs = opened == 0 || (o.createdAt ? o.createdAt->toMSecsSinceEpoch() : 0) >= opened - 60'000;
      }
      if (belongs) extra.push_back(o);
    }
    // `known` holds what the records listed and `all` adds the extra orders. Both ids of an order
    // go in, because a document's round may carry either as its client order id.
    QSet<QString> known;
    QSet<QString> all;
    for (const Order& o : serverOrders) {
      if (o.clientOrderId && !o.clientOrderId->isEmpty()) known.insert(*o.clientOrderId);
      if (!o.id.isEmpty()) known.insert(o.id);
    }
    all = known;
    for (const Order& o : extra) {
      if (o.clientOrderId && !o.clientOrderId->isEmpty()) all.insert(*o.clientOrderId);
      if (!o.id.isEmpty()) all.insert(o.id);
    }
    QList<RoundView> rounds;
    for (const Order& o : serverOrders + extra) {
      const QString cid = o.clientOrderId && !o.clientOrderId->isEmpty() ? *o.clientOrderId : o.id;
      // Without the hub, rounds built from orders count as sent. With it, just those the records
      // listed do, so a pending order still shows as waiting.
      rounds.push_back(roundOfOrder(o, !hub || known.contains(cid)));
    }
    // Marks where the rounds from orders end. It has to be taken before the document's rounds are
    // appended, as the sort below uses it to tell the two kinds apart.
    const int fromOrders = int(rounds.size());
    Json localOnly = Json::array();
    QSet<QString> seen;
    if (doc)
      if (const Json* docRounds = jr::field(*doc, "rounds"); docRounds && docRounds->is_array())
        for (const Json& r : *docRounds) {
          if (!r.is_object()) continue;
          const QString cid = jr::textOr(r, {"clientOrderId"});
          // A round an order already stands for is skipped so it is not charged twice, and `seen`
          // stops a repeat within the document. A round without a client order id cannot be
          // matched and stays off this bill.
          if (cid.isEmpty() || all.contains(cid) || seen.contains(cid)) continue;
          seen.insert(cid);
          RoundView v = roundViewFromDoc(r);
          // With the hub as source, a round that no order answers for counts as not sent, whatever
          // its stored flag says.
          if (hub) v.synced = false;
          rounds.push_back(std::move(v));
          localOnly.push_back(r);
        }
    // Only the rounds from orders become documents; keep which those are through the sort.
    std::vector<std::pair<RoundView, bool>> sorted;
    for (int i = 0; i < int(rounds.size()); ++i) sorted.emplace_back(rounds[i], i < fromOrders);
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    // A stable sort keeps rounds of equal time in the order they were gathered, those from orders
    // before those from the document. Rounds without a time sort as the epoch, so they come first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return a.first.at.value_or(epoch) < b.first.at.value_or(epoch); });
    rounds.clear();
    for (const auto& [r, fromOrder] : sorted) rounds.push_back(r);

    if (local) {
      Json& d = *local;
      d["paidAmount"] = tab.paidAmount;
      // A `serverId` is written only as 24 hex digits; a stored string of another form is removed,
      // so it cannot be used as the reference for the next request.
      if (is24Hex(tab.id)) d["serverId"] = jr::ss(tab.id);
      else if (const Json* sid = jr::field(d, "serverId"); sid && sid->is_string() && !is24Hex(jr::textOf(*sid)))
        d.erase("serverId");
      Json serverRounds = Json::array();
      for (const auto& [r, fromOrder] : sorted) {
        // Rounds from the document are passed over here because they go in through `localOnly`, in
        // their full stored form; this reduced form would lose their items.
        if (!fromOrder) continue;
        Json rd = Json::object();
        if (!r.clientOrderId.isEmpty()) rd["clientOrderId"] = jr::ss(r.clientOrderId);
        rd["total"] = r.total();
        rd["synced"] = r.synced;
        if (!r.mergedFrom.isEmpty()) rd["mergedFrom"] = jr::ss(r.mergedFrom);
        Json lines = Json::array();
        for (const BillLine& l : r.lines)
          lines.push_back(Json{{"name", jr::ss(l.name)}, {"qty", l.qty}, {"subtotal", l.subtotal}, {"eatIn", l.eatIn}});
        rd["lines"] = std::move(lines);
        serverRounds.push_back(std::move(rd));
      }
      // The old rounds are copied before the field is replaced, since the merge needs them beside
      // the records' rounds and the ones only this till has.
      const Json before = jr::field(d, "rounds") ? d["rounds"] : Json::array();
      d["rounds"] = tabs::roundsAfterBill(before, serverRounds, localOnly);
      // The old amount no longer fits the new rounds. Erasing it before the first save means that
      // nothing reads it as current while that save is awaited; the new one is written further
      // down.
      d.erase("totalAmount");
      co_await c_.scope(book_.save());
      outbox_.refreshHubAlert();
    }

    // Without the hub the larger sum wins, so a payment the records have not counted yet is not
    // asked for again: 20 in the records and 35 in the document gives 35. This works because `doc`
    // was copied before `paidAmount` was overwritten.
    const double paid = hub ? tab.paidAmount : std::max(tab.paidAmount, doc ? jr::numberOr(*doc, {"paidAmount"}, 0) : 0.0);
    // Either source can switch the charge off: the room's split terms or a documented share of 0.
    // This is read before the new share is stored below.
    const bool serviceOff = splitTermsOf(tab).serviceOff || serviceStillOn(tab) == std::optional<bool>(false);
    double rate = floor_.serviceRule().rate(serviceOff);
    std::optional<double> share = jr::number(*session, {"serviceShare"});
    if (!share && doc) share = jr::number(*doc, {"serviceShare"});
    // A share strictly between 0 and 1 replaces the rule's rate, even when the charge was found to
    // be off. The session's own share comes before the document's; 0, or 1 and above, leaves the
    // rule's rate.
    if (share && *share > 0 && *share < 1) rate = *share;
    const double total = totalWithService(rounds, rate);
    // Paying more than the total leaves nothing due instead of a negative sum: 55.00 with 20 paid
    // gives 35.00, and with 60 paid gives 0.
    const double due = std::max(tabs::roundToPence(total - paid), 0.0);
    TableTab result;
    result.currency = tab.currency;
    result.id = tab.id;
    result.status = tab.status;
    result.tableNumber = tab.tableNumber;
    result.openedAt = tab.openedAt;
    result.payments = tab.payments;
    // `total` carries what is still due after payments, not what the rounds come to; `paidAmount`
    // beside it gives the rest.
    result.total = due;
    result.paidAmount = paid;
    // The stored share is what `serviceStillOn` reads next time, so a rate of 0 written here is
    // later taken as the charge being off.
    if (local) {
      (*local)["totalAmount"] = due;
      (*local)["serviceShare"] = rate;
      co_await c_.scope(book_.save());
    }
    // Set as the last step of the block, so a failure at any earlier point leaves it empty and the
    // fallback below runs.
    fromRecords = TableBill{rounds, result};
  } catch (const std::exception&) {
    // The records could not say: what the till knows follows.
  }
  if (fromRecords) {
    TableBill answer = std::move(*fromRecords);
    co_return answer;
  }

  // What the till knows.
  local = book_.find(key);
  // Looked up again because the book may have changed while the request was awaited, and the
  // earlier copy would miss that.
  doc = local ? std::optional<Json>(*local) : book_.findLan(key);
  TableBill fallback;
  // Without a document the sources are tried in turn: the records' open tabs when the hub is not
  // the source, then orders that match the key, then an error with the hub or an empty bill
  // without it.
  if (!doc) {
    if (!hub)
      if (std::optional<TableBill> listed = billOfListedTab(key)) co_return std::move(*listed);
    QList<Order> orders;
    // The key may be a table number, a client order id or an order id. The closed-tab test applies
    // to the table match alone, so an order asked for by its own id is found even after its tab
    // closed.
    for (const Order& o : ready_.activeOrders() + outbox_.pendingLocalOrders())
      if ((o.tableNumber == key && !ready_.ofClosedTab(o)) || o.clientOrderId == key || o.id == key) orders.push_back(o);
    if (!orders.isEmpty()) {
      double total = 0;
      for (const Order& o : orders) {
        RoundView r = roundOfOrder(o, false);
        // These rounds are shown without an order name, a merge mark or removed lines, unlike the
        // ones the records confirm.
        r.clientOrderId.clear();
        r.mergedFrom.clear();
        r.removed.clear();
        fallback.rounds.push_back(std::move(r));
        // The orders' own totals are added as they are; no service charge is worked out on this
        // path.
        total += o.total;
      }
      fallback.tab.currency = c_.s.session.currency();
      fallback.tab.id = key;
      fallback.tab.tableNumber = orders.front().tableNumber.value_or(key);
      fallback.tab.total = total;
      fallback.tab.isLocal = true;
      co_return fallback;
    }
    // With the hub as source, knowing nothing is reported as an error; an empty bill would look
    // like a table that owes nothing.
    if (hub) throw HubBillMissing();
    fallback.tab.currency = c_.s.session.currency();
    fallback.tab.id = key;
    // A key of up to six characters is taken for a table number and shown; a longer one, such as a
    // 24-digit id, shows as "Table".
    fallback.tab.tableNumber = key.size() <= 6 ? key : QStringLiteral("Table");
    fallback.tab.isLocal = true;
    co_return fallback;
  }
  QSet<QString> named;
  if (const Json* rounds = jr::field(*doc, "rounds"); rounds && rounds->is_array())
    for (const Json& r : *rounds)
      if (r.is_object()) {
        fallback.rounds.push_back(roundViewFromDoc(r));
        if (const QString cid = jr::textOr(r, {"clientOrderId"}); !cid.isEmpty()) named.insert(cid);
      }
  // Sorted only when orders were added; otherwise the rounds keep the order they have in the
  // document.
  if (const QList<RoundView> more = sittingOrdersBeyond(*doc, named); !more.isEmpty()) {
    fallback.rounds += more;
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
    std::stable_sort(fallback.rounds.begin(), fallback.rounds.end(), [&](const RoundView& a, const RoundView& b) {
      return a.at.value_or(epoch) < b.at.value_or(epoch);
    });
  }
  fallback.tab = local ? floor_.view(*local) : floor_.lanView(*doc);
  co_return fallback;
}

// The day's unpaid orders of the document's sitting that none of its rounds names, by the rule the floor counts them
// with (its table's orders naming the sitting, or naming none and taken since it opened): rung on another device under
// another tab of the same sitting, as when a table the records had open was opened again here and took their sitting.
// The orders the records or the hub list have landed; only the till's own not listed yet wait to be sent.
QList<RoundView> TableBills::sittingOrdersBeyond(const Json& doc, const QSet<QString>& named) const {
  const QString table = tabs::tableKeyOf(doc);
  QStringList ids;
  for (const QString& id : {jr::textOr(doc, {"serverId"}), jr::textOr(doc, {"clientSessionId"})})
    if (!id.isEmpty()) ids.push_back(id);
  const std::int64_t opened = jr::integerOr(doc, {"openedAtMs"}, 0);
  // Starts from the ids the document's rounds name and grows with each order taken, so an order
  // present in both lists below is counted once.
  QSet<QString> taken = named;
  QList<RoundView> out;
  auto take = [&](const Order& o, bool landed) {
    const QString cid = o.clientOrderId && !o.clientOrderId->isEmpty() ? *o.clientOrderId : o.id;
    // Both ids are checked because a round may have been stored under either. An order with
    // neither could not be told from a repeat, so it is left out.
    if (cid.isEmpty() || taken.contains(cid) || (!o.id.isEmpty() && taken.contains(o.id))) return;
    if (table.isEmpty() || !o.isUnpaid() || ready_.ofClosedTab(o) || !tabs::belongsToTab(o, table, ids, opened)) return;
    taken.insert(cid);
    out.push_back(roundOfOrder(o, landed));
  };
  // The listed orders go first: one that is also still pending is then shown as landed, and the
  // second pass skips it.
  for (const Order& o : ready_.activeOrders()) take(o, true);
  for (const Order& o : outbox_.pendingLocalOrders()) take(o, false);
  return out;
}

// A tab the till knows only from the records' open tabs (it never heard the room the tab was opened in): its
// rounds are the day's orders that name its sitting and those of its table that name no sitting, under the
// records' tab. The orders the records list have landed; only the till's own not listed yet wait to be sent.
std::optional<TableBill> TableBills::billOfListedTab(const QString& key) {
  const QList<TableTab>& listed = book_.cloudTabs();
  const auto at = std::find_if(listed.begin(), listed.end(), [&](const TableTab& t) {
    // Just the two ids are compared, so a table number as key does not find the tab through that
    // number and falls to the search by orders in `bill`.
    return !key.isEmpty() && (t.id == key || t.clientSessionId == std::optional<QString>(key));
  });
  if (at == listed.end()) return std::nullopt;
  const TableTab tab = *at;
  QStringList sittings{tab.id};
  if (tab.clientSessionId && !tab.clientSessionId->isEmpty()) sittings.push_back(*tab.clientSessionId);
  const QString table = tabs::tableKey(tab.tableNumber);
  auto belongs = [&](const Order& o) {
    if (!o.isUnpaid() || ready_.ofClosedTab(o)) return false;
    // An order that names a sitting is judged by that alone; one of an earlier party at the same
    // table is refused even though the table matches.
    if (o.details->sessionId && !o.details->sessionId->isEmpty()) return sittings.contains(*o.details->sessionId);
    return !table.isEmpty() && o.tableNumber && tabs::tableKey(*o.tableNumber) == table;
  };
  QList<RoundView> rounds;
  QSet<QString> taken;
  auto take = [&](const Order& o, bool landed) {
    const QString cid = o.clientOrderId && !o.clientOrderId->isEmpty() ? *o.clientOrderId : o.id;
    // Unlike `sittingOrdersBeyond`, an order without any id is still taken, since it fails no test
    // of belonging and has nothing to compare.
    if (!belongs(o) || (!cid.isEmpty() && taken.contains(cid))) return;
    if (!cid.isEmpty()) taken.insert(cid);
    rounds.push_back(roundOfOrder(o, landed));
  };
  for (const Order& o : ready_.activeOrders()) take(o, true);
  for (const Order& o : outbox_.pendingLocalOrders()) take(o, false);
  const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
  std::stable_sort(rounds.begin(), rounds.end(),
                   [&](const RoundView& a, const RoundView& b) { return a.at.value_or(epoch) < b.at.value_or(epoch); });

  TableBill bill;
  bill.rounds = rounds;
  bill.tab.currency = tab.currency;
  bill.tab.id = tab.id;
  bill.tab.status = tab.status;
  bill.tab.tableNumber = tab.tableNumber;
  bill.tab.openedAt = tab.openedAt;
  bill.tab.payments = tab.payments;
  bill.tab.paidAmount = tab.paidAmount;
  // With no orders to add up, the records' own total stands as it is; working it out from an empty
  // list would show nothing due.
  if (rounds.isEmpty()) {
    bill.tab.total = tab.total;
    return bill;
  }
  const bool serviceOff = splitTermsOf(tab).serviceOff || serviceStillOn(tab) == std::optional<bool>(false);
  const double total = totalWithService(rounds, floor_.serviceRule().rate(serviceOff));
  // As in `bill`, the total is what remains after payments, never below zero.
  bill.tab.total = std::max(tabs::roundToPence(total - tab.paidAmount), 0.0);
  return bill;
}

// --- requests ------------------------------------------------------------------------------------------------------------

QCoro::Task<> TableBills::setTableDiscount(TableTab tab, std::optional<Json> discount) {
  Json body = Json::object();
  // Taking the discount off sends an explicit null, so the field is present in both cases.
  body["tableDiscount"] = discount ? *discount : Json(nullptr);
  const HttpResponse response = co_await c_.s.http.send(
      c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(tab.id) + QStringLiteral("/discount"),
              body, c_.options.discountTimeoutMs));
  if (response.status != 200) throw TablesError(QStringLiteral("HTTP ") + QString::number(response.status));
}

QCoro::Task<> TableBills::removeLines(QString orderId, QList<LineRemoval> removals, QString by, QString reason) {
  Json remove = Json::array();
  QStringList said;
  for (const LineRemoval& r : removals) {
    remove.push_back(Json{{"index", r.index}, {"qty", r.qty}});
    said.push_back(QString::number(r.qty) + QStringLiteral(" of line ") + QString::number(r.index + 1));
  }
  Json body = Json::object();
  body["remove"] = std::move(remove);
  body["reason"] = jr::ss(reason);
  // The name is left out of the body when it is empty, while the reason is sent even when blank.
  if (!by.isEmpty()) body["by"] = jr::ss(by);
  const HttpResponse response = co_await c_.scope(c_.s.http.send(
      c_.request("PATCH", c_.writeBase() + QStringLiteral("/api/device/orders/") + c_.segment(orderId) + QStringLiteral("/lines"),
              body, c_.options.removeLinesTimeoutMs)));
  if (response.status != 200)
    throw TablesError(
        messageOf(response, QStringLiteral("Could not take it off (") + QString::number(response.status) + QLatin1Char(')')));
  c_.s.log.add(QStringLiteral("till"), QStringLiteral("taken off an order"),
             said.join(QStringLiteral(", ")) + QStringLiteral(" — ") + reason);
  // Reached only after the records accepted the change, so a refusal leaves the tables as they
  // were last read and writes no log entry.
  co_await records_.refresh();
}

// --- what the floor and the checkout ask ------------------------------------------------------------------------------

double TableBills::effectiveDueOf(const std::optional<TableTab>& tab) {
  if (!tab) return 0;
  const bool serviceOff = splitTermsOf(*tab).serviceOff || serviceStillOn(*tab) == std::optional<bool>(false);
  // Asks just whether one of the four lookups of `tableDocOf` finds a document; its content plays
  // no part in this flag.
  const bool hasDocument =
      book_.find(tab->id) || book_.find(tab->tableNumber) || book_.findLan(tab->id) || book_.findLan(tab->tableNumber);
  return tabs::effectiveDue(*tab, floor_.serviceRule(), serviceOff, hasDocument,
                            floor_.ordersOfTable(tabs::tableKey(tab->tableNumber)));
}

QCoro::Task<Json> TableBills::tableLedger(TableTab tab) {
  const HttpResponse response = co_await c_.s.http.send(
      c_.request("GET", c_.apiBase() + QStringLiteral("/api/device/tables/") + c_.segment(tab.id) + QStringLiteral("/payments"),
              std::nullopt, c_.options.ledgerTimeoutMs));
  if (response.status != 200) throw TablesError(messageOf(response, QStringLiteral("Could not read the ledger.")));
  Json ledger = jsonOf(response);
  co_return ledger;
}

// Joins the listed orders, the till's pending ones and the day's records, so that a chain can be
// followed across all three.
QList<Order> TableBills::payTogether(const Order& order) {
  QList<Order> known = ready_.activeOrders();
  known += outbox_.pendingLocalOrders();
  for (const day_orders::DayRecord& r : ready_.dayOrders()) known.push_back(*r);
  return day_orders::payTogether(order, known, c_.s.addOns, c_.s.clock.now());
}

}  // namespace tavrin
