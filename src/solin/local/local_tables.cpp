// The floor: the tables that exist, the sittings at them (open, move, merge, who works on one) and each sitting's
// bill (part payments, closing, the ledger, voiding a payment, taking lines off an order).

#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

#include <algorithm>

namespace tavrin::local::tables {

namespace {

const QString kDefs = QStringLiteral("tabledefs");
const QString kSessions = QStringLiteral("tablesessions");
const QString kOrders = QStringLiteral("orders");

// Gives the number under both names, as number and as tableNumber; the stored record keeps number
// alone.
Json defOut(const Json& doc) {
  Json out = doc;
  out["tableNumber"] = at(doc, "number");
  return out;
}

// Nothing for text that is not a whole number, such as "A1" or "".
std::optional<qlonglong> wholeText(const QString& text) {
  bool ok = false;
  const qlonglong v = text.toLongLong(&ok);
  return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

// Orders by sortOrder, then by number. Two whole numbers compare by value, so table 2 comes before
// table 10, though as text "10" would come first; otherwise the comparison is by text.
bool planBefore(const Json& a, const Json& b) {
  const double sa = n(a, "sortOrder"), sb = n(b, "sortOrder");
  if (sa != sb) return sa < sb;
  const QString na = s(a, "number"), nb = s(b, "number");
  const auto ia = wholeText(na), ib = wholeText(nb);
  if (ia && ib) return *ia < *ib;
  return na < nb;
}

Json inPlanOrder(std::vector<Json> defs) {
  // The stable sort leaves tables that compare equal in the order the store gave them.
  std::stable_sort(defs.begin(), defs.end(), planBefore);
  Json list = Json::array();
  for (const Json& d : defs) list.push_back(defOut(d));
  return list;
}

// Case is ignored, so "a1" clashes with "A1". A switched-off table gives its number free, and
// exceptId lets a table keep its own.
bool numberTaken(Core& c, const QString& number, const QString& exceptId) {
  for (const Json& d : c.db().all(kDefs))
    if (!isFalse(at(d, "isActive")) && s(d, "_id") != exceptId && s(d, "number").toLower() == number.toLower())
      return true;
  return false;
}

Res alreadyExists(const QString& number) {
  return Res::bad(QStringLiteral("Table ") + number + QStringLiteral(" already exists."), 409);
}

// Anything but a number, a missing value included, is kept as null: seats not known.
Json seatsOf(const Json& v) { return v.is_number() ? Json(whole(v.get<double>())) : Json(nullptr); }

// A closed sitting counts as missing here, so move and merge answer 404 for it.
std::optional<Json> openSession(Core& c, const QString& ref) {
  auto session = c.findSession(ref);
  if (!session || s(*session, "status") != QLatin1String("open")) return std::nullopt;
  return session;
}

Res sessionMissing() { return Res::bad(QStringLiteral("Table session not found."), 404); }

// The sitting's orders without the dead ones, as copies: a change to one reaches the store only
// when the order is saved.
std::vector<Json> liveOrders(Core& c, const Json& session) {
  std::vector<Json> out;
  for (Json& o : c.ordersOf(session))
    if (!Core::dead(o)) out.push_back(std::move(o));
  return out;
}

// Reads the order's status, not its payments. An order can owe nothing and still not be paid until
// markPaid is called.
bool paid(const Json& order) { return s(order, "paymentStatus") == QLatin1String("paid"); }

// A tip that came with no payment of its own goes on the newest live payment (not a refund) of the sitting's
// orders.
void addTipToLastPayment(Core& c, const Json& session, double tip) {
  std::vector<Json> orders = liveOrders(c, session);
  // Orders and their rows are both walked from the back, and the first row that fits ends the
  // search. A row with a tip of 1.50 that gets 2.00 more ends at 3.50; when no row fits, nothing
  // is saved.
  for (auto o = orders.rbegin(); o != orders.rend(); ++o) {
    if (!(*o)["payments"].is_array()) continue;
    Json& rows = (*o)["payments"];
    for (auto p = rows.rbegin(); p != rows.rend(); ++p) {
      if (!p->is_object() || !Core::live(*p) || s(*p, "method") == QLatin1String("refund")) continue;
      (*p)["tip"] = money(n(*p, "tip") + tip);
      c.saveOrder(*o);
      return;
    }
  }
}

}  // namespace

// --- table definitions -------------------------------------------------------------------------------------------

Res allDefs(Core& c, Req&) { return Res::json(200, inPlanOrder(c.db().all(kDefs))); }

// Leaves out the switched-off tables, which allDefs still lists.
Res deviceDefs(Core& c, Req&) {
  std::vector<Json> active;
  for (Json& d : c.db().all(kDefs))
    if (!isFalse(at(d, "isActive"))) active.push_back(std::move(d));
  return Res::json(200, inPlanOrder(std::move(active)));
}

Res createDef(Core& c, Req& req) {
  const Json body = req.map();
  // The number may come under either name; number wins when both are filled.
  QString number = s(body, "number");
  if (number.isEmpty()) number = s(body, "tableNumber");
  if (number.isEmpty()) return Res::bad(QStringLiteral("number is required."));
  if (numberTaken(c, number, QString())) return alreadyExists(number);
  std::int64_t sortOrder = 0;
  if (at(body, "sortOrder").is_number()) {
    sortOrder = whole(at(body, "sortOrder").get<double>());
  } else {
    // A table sent without a place goes to the end: with orders 1, 2 and 7 in the store it gets 8,
    // and the first table gets 1. Switched-off tables count too.
    double largest = 0;
    for (const Json& d : c.db().all(kDefs)) largest = std::max(largest, n(d, "sortOrder"));
    sortOrder = whole(largest) + 1;
  }
  Json doc = Json::object();
  doc["_id"] = u8(c.db().newId());
  doc["number"] = u8(number);
  doc["name"] = u8(s(body, "name"));
  doc["room"] = u8(s(body, "room"));
  doc["seats"] = seatsOf(at(body, "seats"));
  doc["sortOrder"] = sortOrder;
  doc["isActive"] = true;
  c.db().put(kDefs, doc);
  return Res::json(201, defOut(doc));
}

// Fields missing from the body keep their stored value, and an empty number counts as not sent, so
// a table cannot lose its number.
Res updateDef(Core& c, Req& req) {
  auto doc = c.db().get(kDefs, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Table not found."), 404);
  const Json body = req.map();
  QString number = s(body, "number");
  if (number.isEmpty()) number = s(body, "tableNumber");
  if (!number.isEmpty()) {
    if (numberTaken(c, number, s(*doc, "_id"))) return alreadyExists(number);
    (*doc)["number"] = u8(number);
  }
  // These two can be emptied: a key sent with "" overwrites the old text.
  for (const char* key : {"name", "room"})
    if (has(body, key)) (*doc)[key] = u8(s(body, key));
  // Sending seats as null clears it, while leaving the key out keeps it.
  if (has(body, "seats")) (*doc)["seats"] = seatsOf(at(body, "seats"));
  if (at(body, "sortOrder").is_number()) (*doc)["sortOrder"] = whole(at(body, "sortOrder").get<double>());
  if (isBool(at(body, "isActive"))) (*doc)["isActive"] = at(body, "isActive");
  c.db().put(kDefs, *doc);
  return Res::json(200, defOut(*doc));
}

Res deleteDef(Core& c, Req& req) {
  auto doc = c.db().get(kDefs, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Table not found."), 404);
  const QString number = s(*doc, "number");
  // A sitting refers to its table by number, not by the definition's id, so the open bill is
  // looked up by number.
  if (c.openSessionAt(number))
    return Res::bad(QStringLiteral("Table ") + number + QStringLiteral(" has an open bill. Close it first."), 409);
  c.db().remove(kDefs, s(*doc, "_id"));
  return Res::empty();
}

// --- sittings ----------------------------------------------------------------------------------------------------

Res open(Core& c, Req&) {
  Json list = Json::array();
  for (const Json& session : c.db().where(kSessions, QStringLiteral("status"), QStringLiteral("open")))
    list.push_back(c.sessionOut(session));
  return Res::json(200, list);
}

// Opens a sitting, or gives back the earlier one when the device repeats a request with the same
// clientSessionId.
Res openTable(Core& c, Req& req) {
  const Json body = req.map();
  const QString number = s(body, "tableNumber");
  if (number.isEmpty()) return Res::bad(QStringLiteral("tableNumber is required."));
  const QString client = s(body, "clientSessionId");
  if (!client.isEmpty()) {
    // Must come before the check for an open table: a repeated request would otherwise be refused
    // with 409 because of the sitting it opened itself. The earlier sitting is returned whatever
    // its status.
    auto known = c.db().where(kSessions, QStringLiteral("clientSessionId"), client);
    if (!known.empty()) return Res::json(200, c.sessionOut(known.back()));
  }
  // The refusal carries the open sitting, so the caller has it without asking again.
  if (auto open = c.openSessionAt(number))
    return Res::json(409, Json{{"message", u8(QStringLiteral("Table ") + number + QStringLiteral(" is already open."))},
                               {"session", c.sessionOut(*open)}});
  const Json now = c.isoJson();
  Json session = Json::object();
  session["_id"] = u8(c.db().newId());
  session["tableNumber"] = u8(number);
  if (!client.isEmpty()) session["clientSessionId"] = u8(client);
  session["status"] = "open";
  session["openedAt"] = now;
  // The name is stored only when given; the ledger falls back on the orders' takenBy when it is
  // missing.
  if (const QString staff = s(body, "staffName"); !staff.isEmpty()) session["staffName"] = u8(staff);
  session["payments"] = Json::array();
  session["paidAmount"] = 0;
  session["orderIds"] = Json::array();
  session["lockedByStaff"] = nullptr;
  session["createdAt"] = now;
  session["updatedAt"] = now;
  c.db().put(kSessions, session);
  return Res::json(201, c.sessionOut(session));
}

// Looks nothing up: a single sitting is not served here, and the answer sends the user to the bill
// on the till.
Res readOne(Core&, Req&) { return Res::bad(QStringLiteral("Use the bill on this till."), 404); }

Res move(Core& c, Req& req) {
  auto session = openSession(c, req.param("id"));
  if (!session) return sessionMissing();
  const QString target = s(req.map(), "tableNumber");
  if (target.isEmpty()) return Res::bad(QStringLiteral("tableNumber is required."));
  // Moving a sitting to the table it is already at passes, because the open sitting found there is
  // the same one.
  if (auto other = c.openSessionAt(target); other && s(*other, "_id") != s(*session, "_id"))
    return Res::bad(QStringLiteral("Table ") + target + QStringLiteral(" is already open."), 409);
  // A copy, taken before the transaction overwrites the number, for movedFrom in the answer.
  const Json from = at(*session, "tableNumber");
  c.db().tx([&] {
    const Json now = c.isoJson();
    (*session)["tableNumber"] = u8(target);
    (*session)["updatedAt"] = now;
    c.db().put(kSessions, *session);
    // Orders carry the table number themselves, so they move in the same transaction; otherwise
    // bill and orders could name different tables.
    for (Json& o : c.ordersOf(*session)) {
      o["tableNumber"] = u8(target);
      o["updatedAt"] = now;
      c.db().put(kOrders, o);
    }
  });
  return Res::json(200, Json{{"session", c.sessionOut(*session)}, {"movedFrom", from}});
}

// Moves the joining sitting's orders to the target and copies its order ids and payments there,
// then closes the joining one as "merged". Both must be open, and all of it happens in one
// transaction.
Res merge(Core& c, Req& req) {
  auto joining = openSession(c, req.param("id"));
  auto target = openSession(c, s(req.map(), "targetId"));
  if (!joining || !target) return sessionMissing();
  // Without this check both copies would be the same record, and the second put would leave it
  // closed and merged into itself.
  if (s(*joining, "_id") == s(*target, "_id")) return Res::bad(QStringLiteral("A table cannot join itself."));
  c.db().tx([&] {
    const Json now = c.isoJson();
    for (Json& o : c.ordersOf(*joining)) {
      o["sessionId"] = at(*target, "_id");
      o["tableNumber"] = at(*target, "tableNumber");
      // Keeps the table the order came from, since its own tableNumber now names the target.
      o["mergedFrom"] = at(*joining, "tableNumber");
      o["updatedAt"] = now;
      c.db().put(kOrders, o);
    }
    Json& ids = listAt(*target, "orderIds");
    // A missing or malformed list counts as empty. The joining sitting keeps its own entries as
    // well.
    for (const Json& id : at(*joining, "orderIds").is_array() ? at(*joining, "orderIds") : Json::array())
      ids.push_back(id);
    Json& payments = listAt(*target, "payments");
    for (const Json& p : at(*joining, "payments").is_array() ? at(*joining, "payments") : Json::array())
      payments.push_back(p);
    (*target)["paidAmount"] = money(n(*target, "paidAmount") + n(*joining, "paidAmount"));
    (*target)["updatedAt"] = now;
    (*joining)["status"] = "closed";
    (*joining)["payment"] = Json{{"method", "merged"}, {"at", now}};
    (*joining)["closedAt"] = now;
    (*joining)["mergedInto"] = at(*target, "_id");
    (*joining)["updatedAt"] = now;
    c.db().put(kSessions, *target);
    c.db().put(kSessions, *joining);
  });
  return Res::json(200, Json{{"ok", true}, {"session", c.sessionOut(*target)}});
}

// Notes who is working on the sitting. An unknown sitting is answered with a plain ok and nothing
// is written. Anything but a true locked takes the name off again.
Res lock(Core& c, Req& req) {
  auto session = c.findSession(req.param("id"));
  if (!session) return Res::ok();
  const Json body = req.map();
  if (isTrue(at(body, "locked"))) {
    const QString who = s(body, "staffName");
    (*session)["lockedByStaff"] = u8(who.isEmpty() ? QStringLiteral("Someone") : who);
  } else {
    (*session)["lockedByStaff"] = nullptr;
  }
  c.db().put(kSessions, *session);
  return Res::json(200, c.sessionOut(*session));
}

// --- the bill ----------------------------------------------------------------------------------------------------

Res partialPayment(Core& c, Req& req) {
  // Spreads one payment over the sitting's unpaid orders, oldest first. With orders owing 10 and
  // 20, a payment of 15 puts 10 on the first, which becomes paid, and 5 on the second, which still
  // owes 15. The sitting closes itself once nothing is owed.
  const Json body = req.map();
  const double amount = money(n(body, "amount"));
  if (amount <= 0) return Res::bad(QStringLiteral("Valid payment amount is required."));
  // Any text containing "card" in any case counts as card; everything else, an empty method
  // included, is cash.
  const QString method =
      s(body, "method").contains(QLatin1String("card"), Qt::CaseInsensitive) ? QStringLiteral("card") : QStringLiteral("cash");
  auto found = c.findSession(req.param("id"));
  if (!found) return sessionMissing();
  if (s(*found, "status") != QLatin1String("open"))
    return Res::bad(QStringLiteral("This table is already closed."), 409);
  Json session = *found;
  c.db().tx([&] {
    const Json now = c.isoJson();
    const double tip = std::max(0.0, n(body, "tip"));
    const QString takenBy = s(body, "takenBy");
    const std::vector<Json> live = liveOrders(c, session);
    std::vector<Json> toPay;
    for (const Json& o : live)
      if (!paid(o)) toPay.push_back(o);
    // When all live orders are paid already, the money still goes on the newest one, so that it
    // shows among the orders' payments.
    if (toPay.empty() && !live.empty()) toPay.push_back(live.back());

    double left = amount;
    // A remainder of 0.004 or less, under half a penny, counts as nothing, so leftovers of the
    // floating-point arithmetic do not make another row.
    for (std::size_t i = 0; i < toPay.size() && left > 0.004; ++i) {
      Json& order = toPay[i];
      const bool last = i + 1 == toPay.size();
      // The last order takes all that is left, even above what it owes, so the rows add up to the
      // amount paid. With 10 and 20 owed, a payment of 35 gives rows of 10 and 25.
      const double share = last ? left : std::min(Core::owedOf(order), left);
      if (share <= 0) continue;
      // The tip is passed along with the first order alone, so splitting the amount does not
      // repeat it.
      listAt(order, "payments")
          .push_back(c.payment(method, share, i == 0 ? tip : 0, takenBy, at(body, "person"), QString()));
      // Asked again after the row is added, so that this payment counts.
      if (Core::owedOf(order) <= 0.004) c.markPaid(order, method);
      c.saveOrder(order);
      left = money(left - share);
    }

    // The sitting notes the payment as one row with the whole amount, however many orders it was
    // split over.
    listAt(session, "payments").push_back(Json{{"amount", amount}, {"method", u8(method)}, {"at", now}});
    session["paidAmount"] = money(n(session, "paidAmount") + amount);
    session["updatedAt"] = now;
    // A sitting without live orders stays open: the payment is noted on the sitting, and there is
    // no order yet to measure it against.
    if (!live.empty()) {
      double owed = 0;
      // Read again from the store, because live still holds the orders as they were before this
      // payment. Each debt is floored at 0, so an order overpaid by 5 does not hide 5 owed on
      // another.
      for (const Json& o : liveOrders(c, session)) owed += std::max(0.0, Core::owedOf(o));
      if (owed <= 0.004) {
        // Closed as "split" and without settledAt, which is how close recognises that the till's
        // own close is still to come.
        session["status"] = "closed";
        session["payment"] = Json{{"method", "split"}, {"at", now}};
        session["closedAt"] = now;
      }
    }
    c.db().put(kSessions, session);
  });
  return Res::json(200, c.sessionOut(session));
}

// Closes the sitting first and then settles its orders: the bill's service charge and discount go
// on one order, and each order still owing gets a payment row for the rest.
Res close(Core& c, Req& req) {
  const Json body = req.map();
  const QString given = s(body, "method").toLower();
  // Cash is the fallback for an empty or unknown method. "manual_drop" and "admin_clear" become
  // "none", which closes the sitting without payment.
  QString method = QStringLiteral("cash");
  if (given.contains(QLatin1String("card")))
    method = QStringLiteral("card");
  else if (given == QLatin1String("split"))
    method = QStringLiteral("split");
  else if (given == QLatin1String("none") || given == QLatin1String("manual_drop") || given == QLatin1String("admin_clear"))
    method = QStringLiteral("none");
  else if (given == QLatin1String("merged"))
    method = QStringLiteral("merged");

  auto found = c.findSession(req.param("id"));
  // An unknown sitting is answered as already closed, so a till can repeat its close without
  // getting an error.
  if (!found) return Res::json(200, Json{{"status", "closed"}, {"message", "Table already closed."}});
  // A sitting whose part payments covered its orders closed itself ("split") before the till's close arrived: the
  // close still brings the bill's service charge, discount, tip and the last payment, once.
  const bool closedByParts = s(*found, "status") == QLatin1String("closed") &&
                             s(at(*found, "payment"), "method") == QLatin1String("split") &&
                             at(*found, "settledAt").is_null() && at(*found, "forcedBy").is_null();
  // Any other closed sitting is returned as it stands, so a repeated close adds no second charge,
  // tip or payment.
  if (s(*found, "status") != QLatin1String("open") && !closedByParts) return Res::json(200, c.sessionOut(*found));
  Json session = *found;
  const bool forced = isTrue(at(body, "force"));
  c.db().tx([&] {
    const Json now = c.isoJson();
    // A forced close records who did it and why, with fixed texts when the till sends none.
    if (forced) {
      const QString by = s(body, "by");
      const QString reason = s(body, "reason");
      session["forcedBy"] = u8(by.isEmpty() ? QStringLiteral("unknown") : by);
      session["forcedReason"] = u8(reason.isEmpty() ? QStringLiteral("No reason given") : reason);
    }
    // A sitting closed by its part payments keeps its "split" method and its first closing time.
    if (!closedByParts) {
      session["status"] = "closed";
      session["payment"] = Json{{"method", u8(method)}, {"at", now}};
      session["closedAt"] = now;
    }
    // Ends the exception for part payments: with this set, the next close returns the sitting
    // unchanged.
    session["settledAt"] = now;
    session["updatedAt"] = now;
    c.db().put(kSessions, session);
    // Leaves only the transaction body. The sitting has been put as closed by then, while its
    // orders stay as they are, unpaid ones included.
    if (forced || method == QLatin1String("none") || method == QLatin1String("merged")) return;

    std::vector<Json> live = liveOrders(c, session);
    std::vector<Json> unpaid;
    // Orders already paid by part payments are left out, so they get no further row.
    for (const Json& o : live)
      if (!paid(o)) unpaid.push_back(o);
    // The bill's terms go on its oldest unpaid order, or, when the part payments paid every order, its oldest one.
    if (unpaid.empty() && !live.empty()) unpaid.push_back(live.front());
    if (unpaid.empty()) return;
    const Json& service = at(body, "service");
    const Json& discount = at(body, "discount");
    Json& first = unpaid.front();
    // Only what is recorded on the order moves its total: a service charge or discount above 0.
    const double added = service.is_number() && n(service) > 0 ? keepable(n(service)) : 0;
    const double taken = discount.is_number() && n(discount) > 0 ? keepable(n(discount)) : 0;
    // Both add to what the order already carries instead of replacing it.
    if (added > 0) first["serviceCharge"] = n(first, "serviceCharge") + added;
    if (taken > 0) first["discountAmount"] = n(first, "discountAmount") + taken;
    // The total must move before the loop below asks what is owed. A total of 40 with a service
    // charge of 4 and a discount of 5 becomes 39, and 39 is what the order then has to cover.
    if (service.is_number() || discount.is_number()) first["totalAmount"] = money(n(first, "totalAmount") + added - taken);
    // "split" describes how the sitting was closed and is not written on a payment row; what
    // remains is recorded as cash.
    const QString onOrders = method == QLatin1String("split") ? QStringLiteral("cash") : method;
    // The tip came with the payment that settled the bill: on its row, or, when nothing was left to pay, on the
    // sitting's last payment.
    double tip = std::max(0.0, n(body, "tip"));
    // Each order is paid for what it still owes, and the tip goes with the first row written.
    // Orders owing 39 and 12 with a tip of 3 get a row of 39 with the tip and a row of 12 without.
    for (Json& order : unpaid) {
      if (const double owed = Core::owedOf(order); owed > 0) {
        listAt(order, "payments").push_back(c.payment(onOrders, owed, tip));
        tip = 0;
      }
      // An order that owes nothing gets no row but is still marked paid; one that was paid before
      // is not marked a second time.
      if (!paid(order)) c.markPaid(order, onOrders);
      c.saveOrder(order);
    }
    if (tip > 0) addTipToLastPayment(c, session, tip);
  });
  return Res::json(200, c.sessionOut(session));
}

// Builds the sitting's bill from its orders. The paid sum comes from the orders' payment rows, not
// from the sitting's own paidAmount.
Res ledger(Core& c, Req& req) {
  auto session = c.findSession(req.param("id"));
  if (!session) return sessionMissing();
  const std::vector<Json> orders = c.ordersOf(*session);
  Json payments = Json::array();
  double paidSum = 0;
  QString servedBy = s(*session, "staffName");
  Json lines = Json::array();
  // Every order filed under the sitting, by the id its device gave it: a till closing the bill can tell that each
  // round it billed has arrived.
  Json orderIds = Json::array();
  for (const Json& o : orders) {
    const QString cid = s(o, "clientOrderId");
    orderIds.push_back(u8(cid.isEmpty() ? s(o, "_id") : cid));
    for (const Json& p : mapsOf(at(o, "payments"))) {
      // A payment marked as failed is neither listed nor counted; one without the mark is taken as
      // successful.
      if (isFalse(at(p, "isSuccess"))) continue;
      Json row = Json{{"id", at(p, "_id")}, {"orderId", at(o, "_id")}, {"method", at(p, "method")},
                      {"amount", n(p, "amount")}, {"at", at(p, "at")}, {"tip", n(p, "tip")}};
      // These keys appear in the row only when the payment has them.
      for (const char* key : {"takenBy", "person", "voidedAt", "voidReason"})
        if (!at(p, key).is_null()) row[key] = at(p, key);
      // A voided payment stays in the list but not in the sum: rows of 20 and a voided 15 give 20
      // paid.
      if (at(p, "voidedAt").is_null()) paidSum += n(p, "amount");
      payments.push_back(std::move(row));
    }
    // With no name on the sitting, the first order that has a takenBy supplies it.
    if (servedBy.isEmpty()) servedBy = s(o, "takenBy");
    // Placed after the payments on purpose: a dead order shows no lines, but money taken on it
    // stays in the ledger.
    if (Core::dead(o)) continue;
    for (const Json& l : mapsOf(at(o, "items"))) {
      Json options = Json::array();
      for (const Json& opt : mapsOf(at(l, "selectedOptions"))) options.push_back(u8(s(opt, "value")));
      // A line without a quantity counts as one.
      lines.push_back(Json{{"name", at(l, "name")},
                           {"qty", at(l, "quantity").is_null() ? std::int64_t(1) : whole(n(l, "quantity"))},
                           {"subtotal", n(l, "subtotal")},
                           {"options", std::move(options)}});
    }
  }
  return Res::json(200, Json{{"payments", std::move(payments)},
                             {"paid", money(paidSum)},
                             {"servedBy", u8(servedBy)},
                             {"lines", std::move(lines)},
                             {"orderIds", std::move(orderIds)}});
}

// Marks the payment as voided and leaves its row on the order, so the ledger can still show it
// with its reason.
Res voidPayment(Core& c, Req& req) {
  auto order = c.findOrder(req.param("id"));
  if (!order) return Res::bad(QStringLiteral("Order not found."), 404);
  Json& doc = *order;
  const QString pid = req.param("pid");
  // Points into doc's own list, so the marks set through it are saved with the order. The list
  // must not grow or shrink while the pointer is in use.
  Json* row = nullptr;
  if (doc["payments"].is_array())
    for (Json& p : doc["payments"])
      if (p.is_object() && s(p, "_id") == pid) {
        row = &p;
        break;
      }
  if (!row) return Res::bad(QStringLiteral("Payment not found."), 404);
  // A second void of the same row changes nothing and keeps the first time and reason.
  if (!at(*row, "voidedAt").is_null()) return Res::json(200, doc);
  const Json body = req.map();
  (*row)["voidedAt"] = c.isoJson();
  (*row)["voidReason"] = u8(s(body, "reason"));
  if (const QString by = s(body, "by"); !by.isEmpty()) (*row)["voidedBy"] = u8(by);
  // Comes after the row is marked, so the debt is worked out without it. If an order of 30 paid by
  // 20 and 10 loses the 10, it owes 10 and is unpaid again.
  if (Core::owedOf(doc) > 0.005 && paid(doc)) {
    doc["paymentStatus"] = "unpaid";
    doc.erase("paidAt");
  }
  c.saveOrder(doc);
  return Res::json(200, doc);
}

// Takes quantities off an order's lines and notes each removal in removedLines. The request is
// checked as a whole first, so one bad entry refuses it before anything has changed.
Res removeLines(Core& c, Req& req) {
  auto order = c.findOrder(req.param("id"));
  if (!order) return Res::bad(QStringLiteral("Order not found."), 404);
  const Json body = req.map();
  const Json& remove = at(body, "remove");
  if (!remove.is_array() || remove.empty()) return Res::bad(QStringLiteral("Nothing to take off."));
  Json& doc = *order;
  std::vector<Json> lines = mapsOf(at(doc, "items"));
  for (const Json& e : remove) {
    // A missing index becomes -1 and a missing quantity 0, and the test below refuses both.
    const std::int64_t index = at(e, "index").is_null() ? -1 : whole(n(e, "index"));
    const std::int64_t qty = at(e, "qty").is_null() ? 0 : whole(n(e, "qty"));
    if (index < 0 || index >= std::int64_t(lines.size()) || qty < 1)
      return Res::bad(QStringLiteral("That line is not on this order."));
  }
  const Json now = c.isoJson();
  const QString reason = s(body, "reason");
  const QString by = s(body, "by");
  Json& removed = listAt(doc, "removedLines");
  for (const Json& e : remove) {
    // The index is the line's place in the list as it was read. Lines that reach 0 stay in it
    // until the end, so later entries still find theirs.
    Json& l = lines[std::size_t(whole(n(e, "index")))];
    const std::int64_t had = at(l, "quantity").is_null() ? 1 : whole(n(l, "quantity"));
    // Taking more than is left takes what is there: 5 off a line of 3 removes 3, and the note says
    // 3.
    const std::int64_t taken = std::min(whole(n(e, "qty")), had);
    // The price of one comes from the line's subtotal. With 3 for 13.50 it is 4.50, so taking 1
    // off leaves 2 for 9.00. A line already at 0 would divide by zero, hence the test.
    const double unit = had < 1 ? 0 : n(l, "subtotal") / double(had);
    l["quantity"] = had - taken;
    l["subtotal"] = money(unit * double(had - taken));
    Json note = Json{{"name", at(l, "name")}, {"qty", taken}, {"reason", u8(reason)}};
    if (!by.isEmpty()) note["by"] = u8(by);
    note["station"] = at(l, "station");
    note["at"] = now;
    removed.push_back(std::move(note));
  }
  Json kept = Json::array();
  // Lines brought down to 0 leave the order here; their notes remain in removedLines.
  for (Json& l : lines)
    if (n(l, "quantity") > 0) kept.push_back(std::move(l));
  doc["items"] = std::move(kept);
  // Must follow the new items list, since recount is given nothing but the order itself.
  Core::recount(doc);
  c.saveOrder(doc);
  return Res::json(200, doc);
}

}  // namespace tavrin::local::tables
