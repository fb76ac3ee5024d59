// Taking money against a table and ending it: part payments, closing a paid table, letting a table go while it
// still owes, voiding a payment, the paying lock, and moving plates out to a tab of their own and back. Each
// records what happened on the local document first, tells the hub over the hub link and the records over the
// device API, then lets the store refresh itself.

#include "tables/tables_pay.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "session/json_of.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/tab_rules.h"
#include "tables/ready_orders.h"
#include "tables/table_drafts.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_groups.h"
#include "tables/tables_link.h"
#include "tables/tables_outbox.h"
#include "tables/tables_records.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

const QString kTill = QStringLiteral("till");

// A fault that means no network answered (the request could not be made, or timed out).
bool noNetwork(const std::exception& e) {
  if (dynamic_cast<const HttpError*>(&e)) return true;
  return QString::fromUtf8(e.what()).contains(QLatin1String("Failed host lookup"));
}

// The room's word that a table was let go still owing: its document closed with nothing more taken.
Json letGo(const std::optional<Json>& doc, const TableTab& tab, const QString& reason, const QString& by) {
  Json t = doc ? *doc : Json::object();
  t["clientSessionId"] = jr::ss(doc ? jr::textOr(*doc, {"clientSessionId"}, tab.id) : tab.id);
  t["serverId"] = jr::ss(doc ? jr::textOr(*doc, {"serverId"}, tab.id) : tab.id);
  t["tableNumber"] = jr::ss(tab.tableNumber);
  t["status"] = "closed";
  t["method"] = "none";
  t["payment"] = "none";
  t["force"] = true;
  t["reason"] = jr::ss(reason);
  t["by"] = jr::ss(by);
  return t;
}

}  // namespace

TablePay::TablePay(TablesContext& context, TableBook& book, TablesLink& link, TablesOutbox& outbox,
                   TablesRecords& records, TableGroups& groups, TableDrafts& drafts, ReadyOrders& ready)
    : TablesPart(context),
      book_(book),
      link_(link),
      outbox_(outbox),
      records_(records),
      groups_(groups),
      drafts_(drafts),
      ready_(ready) {}

// --- part payments ---------------------------------------------------------------------------------------------------

QCoro::Task<> TablePay::payPartial(TableTab tab, QString method, std::optional<QString> person, double amount,
                                      double serviceShare, PartialOptions options) {
  const QString currency = tab.currency;
  const QString table = tab.tableNumber;
  QString said = QStringLiteral("Took ") + format::money(amount, currency) + QStringLiteral(" by ") + method +
                 QStringLiteral(" towards table ") + table;
  if (person) said += QStringLiteral(" from person ") + *person;
  if (options.tip > 0.001) said += QStringLiteral(", including a ") + format::money(options.tip, currency) + QStringLiteral(" tip");
  c_.s.log.add(kTill, said);

  TableBook::Doc doc = book_.find(tab.id);
  if (!doc) doc = book_.find(table);
  if (!doc) {
    // A table only the room holds (seated on another till) stays the room's sitting: its document keeps the room's
    // keys, rounds and the rest of what it holds, so the hub goes on keeping one entry for the table with its rounds.
    std::optional<Json> room = book_.findLan(tab.id);
    if (!room || !room->is_object()) room = book_.findLan(table);
    if (room && !room->is_object()) room.reset();
    Json made = room ? *room : Json::object();
    const QString roomSession = room ? jr::textOr(*room, {"clientSessionId"}).trimmed() : QString();
    const QString roomServer = room ? jr::textOr(*room, {"serverId"}).trimmed() : QString();
    made["clientSessionId"] = jr::ss(roomSession.isEmpty() ? tab.id : roomSession);
    made["serverId"] = jr::ss(roomServer.isEmpty() ? tab.id : roomServer);
    made["tableNumber"] = jr::ss(table);
    made["status"] = "open";
    made["paidAmount"] = tab.paidAmount;
    made["totalAmount"] = tab.total;
    Json payments = Json::array();
    for (const TablePayment& p : tab.payments) {
      Json pj = Json::object();
      pj["amount"] = p.amount;
      pj["method"] = jr::ss(p.method);
      pj["at"] = p.at ? Json(jr::ss(payload::isoLocal(*p.at))) : Json(nullptr);
      payments.push_back(std::move(pj));
    }
    made["payments"] = std::move(payments);
    // The room's rounds were sent by the till that took them: none is this till's to deliver.
    Json rounds = Json::array();
    if (const Json* theirs = room ? jr::field(*room, "rounds") : nullptr; theirs && theirs->is_array())
      for (const Json& r : *theirs)
        if (r.is_object()) {
          Json kept = r;
          kept["synced"] = true;
          rounds.push_back(std::move(kept));
        }
    made["rounds"] = std::move(rounds);
    const std::int64_t roomOpened = room ? jr::integerOr(*room, {"openedAtMs"}, 0) : 0;
    made["openedAtMs"] = roomOpened > 0                ? roomOpened
                         : tab.openedAt ? tab.openedAt->toMSecsSinceEpoch()
                                        : c_.s.clock.nowMs();
    doc = std::make_shared<Json>(std::move(made));
    book_.add(doc);
  }
  Json& d = *doc;
  const double paid = jr::numberOr(d, {"paidAmount"}, 0) + amount;
  d["paidAmount"] = paid;
  d["serviceShare"] = serviceShare;
  if (options.serviceWaived > 0.004) d["serviceWaived"] = options.serviceWaived;
  double total = jr::numberOr(d, {"totalAmount"}, 0);
  if (total <= 0.001 || total < paid) {
    total = tab.total;
    if (total <= 0) total = paid + 0.01;
  }
  if (const Json* rounds = jr::field(d, "rounds"); rounds && rounds->is_array() && !rounds->empty()) {
    double lines = 0;
    for (const Json& r : *rounds)
      if (const Json* ls = jr::field(r, "lines"); ls && ls->is_array())
        for (const Json& l : *ls) lines += jr::numberOr(l, {"subtotal"}, 0);
    total = std::max(total, lines);
  }
  d["totalAmount"] = total;
  if (!d.contains("payments") || !d["payments"].is_array()) d["payments"] = Json::array();
  Json payment = Json::object();
  payment["amount"] = amount;
  payment["method"] = jr::ss(method);
  payment["at"] = jr::ss(payload::isoLocal(c_.s.clock.now()));
  d["payments"].push_back(std::move(payment));
  // Within a penny, and no closer than the sums of binary amounts can say (49.98 + 0.01 is a hair below 49.99).
  d["status"] = total > 0.001 && paid >= total - 0.01 - 1e-9 ? "closed" : "open";
  co_await c_.scope(book_.save());
  notify();

  Json body = Json::object();
  body["amount"] = amount;
  body["method"] = jr::ss(method);
  if (person) body["person"] = jr::ss(*person);
  if (options.tip > 0) body["tip"] = options.tip;
  if (const auto staff = drafts_.currentStaff()) body["takenBy"] = jr::ss(*staff);
  QString key = jr::textOr(*doc, {"serverId"});
  if (key.isEmpty()) key = tab.id;

  // Tries the path under the tab's id, then under its table number; true when either answered 200.
  auto post = [this, key, table, body](QString base) -> QCoro::Task<bool> {
    int firstStatus = 0;
    for (const QString& which : {key, table}) {
      const HttpResponse r = co_await c_.scope(c_.s.http.send(c_.request(
          "POST", base + QStringLiteral("/api/device/tables/") + c_.segment(which) + QStringLiteral("/partial-payment"),
          body, c_.options.partialTimeoutMs)));
      if (r.status == 200) co_return true;
      if (firstStatus == 0) firstStatus = r.status;
    }
    c_.s.log.add(kTill, QStringLiteral("The records refused a part payment on table ") + table,
               QStringLiteral("HTTP ") + QString::number(firstStatus), LogLevel::warn);
    co_return false;
  };

  bool told = false;
  if (c_.hubServerInUse()) {
    try {
      const bool answered = co_await c_.scope(post(c_.writeBase()));
      told = answered;
    } catch (const std::exception& e) {
      c_.s.log.add(kTill, QStringLiteral("The hub did not answer a part payment on table ") + table,
                 QString::fromUtf8(e.what()), LogLevel::warn);
    }
  }
  const bool linkUp = link_.senderUp();
  if (!linkUp && !told) {
    try {
      const bool answered = co_await c_.scope(post(c_.cloudBase()));
      told = answered;
    } catch (const std::exception& e) {
      c_.s.log.add(kTill,
                 QStringLiteral("Part payment of ") + format::money(amount, currency) + QStringLiteral(" on table ") +
                     table + QStringLiteral(" fallback to cloud failed: ") + QString::fromUtf8(e.what()),
                 std::nullopt, LogLevel::error);
    }
  }
  if (linkUp && !options.inRoomBook) {
    Json taken = Json::object();
    taken["id"] = jr::ss(QStringLiteral("part-") + tab.id + QLatin1Char('-') + QString::number(c_.s.clock.nowMicros()));
    taken["at"] = jr::ss(c_.s.clock.now().toUTC().toString(Qt::ISODateWithMs));
    taken["amount"] = amount;
    taken["method"] = jr::ss(method);
    taken["label"] = jr::ss(QStringLiteral("Table ") + table);
    taken["table"] = jr::ss(table);
    taken["staff"] = jr::ss(drafts_.currentStaff().value_or(QString()));
    taken["alone"] = true;
    link_.send(Json{{"type", "taken"}, {"payment", std::move(taken)}});
  }
  if (!told && !linkUp) {
    // The money is on the till's own record only: staff must know it reached nobody else.
    outbox_.setAlert(QStringLiteral("A part payment of ") + format::money(amount, currency) + QStringLiteral(" on table ") +
                   table + QStringLiteral(" reached neither the hub nor the records — it is kept on this till only"));
    notify();
  }
  co_await records_.refresh();
}

// --- closing -----------------------------------------------------------------------------------------------------------

QCoro::Task<CloseResult> TablePay::closeTable(TableTab tab, QString method, CloseOptions options) {
  const bool discountCounts = std::fabs(options.discount) > 0.004;
  const QString reason =
      options.discount > 0.004 ? options.discountReason.value_or(QString()).trimmed() : QString();
  const bool serviceCounts = options.service > 0.004;
  const bool tipCounts = options.tip > 0.004;
  c_.s.log.add(kTill, QStringLiteral("Table ") + tab.tableNumber + QStringLiteral(" paid up and closed — ") +
                        format::money(tab.total, tab.currency) + QStringLiteral(" by ") + method);
  drafts_.forgetDraft(tab.id);
  drafts_.forgetDraft(tab.tableNumber);
  const std::int64_t closedAt = c_.s.clock.nowMs();
  book_.noteJustClosed(tab);
  groups_.unlinkTable(tab.tableNumber);
  auto ofTab = [&](const Order& o) {
    return o.tableNumber == tab.tableNumber || o.clientOrderId == tab.id || o.id == tab.id;
  };
  ready_.activeOrders().removeIf(ofTab);
  ready_.mine().removeIf(ofTab);

  TableBook::Doc doc = book_.find(tab.id);
  if (!doc) doc = book_.find(tab.tableNumber);
  Json closing = Json::object();
  // A table only the room holds (seated on another till, or this till's copy gone) is known here by the records'
  // id: the hub keeps it under the sitting's own id, which its document names.
  const std::optional<Json> room = doc ? std::nullopt : book_.findLan(tab.id);
  const Json* known = doc ? doc.get() : room ? &*room : nullptr;
  const QString docSession = known ? jr::textOr(*known, {"clientSessionId"}).trimmed() : QString();
  const QString docServer = known ? jr::textOr(*known, {"serverId"}).trimmed() : QString();
  closing["clientSessionId"] = jr::ss(docSession.startsWith(QLatin1String("tab-")) ? docSession : tab.id);
  closing["serverId"] = jr::ss(docServer.size() == 24 ? docServer : tab.id);
  closing["id"] = jr::ss(tab.id);
  closing["tableNumber"] = jr::ss(tab.tableNumber);
  closing["status"] = "closed";
  closing["method"] = jr::ss(method);
  closing["payment"] = jr::ss(method);
  if (serviceCounts) closing["service"] = options.service;
  if (tipCounts) closing["tip"] = options.tip;
  if (discountCounts) closing["discount"] = options.discount;
  if (!reason.isEmpty()) closing["discountReason"] = jr::ss(reason);
  closing["closedAtMs"] = closedAt;
  // What the sitting paid, its part payments and what this close settled: the hub marks the sitting's orders paid
  // by it, so that no till counts them for the next party at the table.
  double paidBefore = tab.paidAmount;
  if (known) paidBefore = std::max(paidBefore, jr::numberOr(*known, {"paidAmount"}, 0));
  if (!std::isfinite(paidBefore) || paidBefore < 0) paidBefore = 0;
  double settled = 0;
  if (method != QLatin1String("none") && std::isfinite(tab.total))
    settled = std::max(tab.total - (discountCounts ? options.discount : 0.0), 0.0);
  const double paid = paidBefore + settled;
  closing["paidAmount"] = paid;
  const bool linkUp = link_.senderUp();

  Json body = Json::object();
  body["method"] = jr::ss(method);
  if (serviceCounts) body["service"] = options.service;
  if (tipCounts) body["tip"] = options.tip;
  if (discountCounts) body["discount"] = options.discount;
  if (!reason.isEmpty()) body["discountReason"] = jr::ss(reason);

  if (!doc) {
    // The close is on this till's disk before anyone is told: a till that stops now still knows the table is paid,
    // and the next synchronisation tells the records (a close told twice is taken once).
    Json pending = Json::object();
    pending["serverId"] = jr::ss(tab.id);
    pending["tableNumber"] = jr::ss(tab.tableNumber);
    pending["method"] = jr::ss(method);
    if (serviceCounts) pending["service"] = options.service;
    if (tipCounts) pending["tip"] = options.tip;
    if (discountCounts) pending["discount"] = options.discount;
    if (!reason.isEmpty()) pending["discountReason"] = jr::ss(reason);
    pending["atMs"] = closedAt;
    // The rounds of the bill, rung on other devices: the records are told of the close once they list them all.
    if (const Json* rounds = room ? jr::field(*room, "rounds") : nullptr; rounds && rounds->is_array())
      pending["rounds"] = *rounds;
    const TableBook::Doc held = std::make_shared<Json>(std::move(pending));
    book_.addClose(held);
    co_await c_.scope(book_.save());
    book_.room().remove(tab.id);
    if (!docSession.isEmpty()) book_.room().remove(docSession);
    const QString key = tabs::tableKey(tab.tableNumber);
    book_.cloudTabs().removeIf([&](const TableTab& t) { return t.id == tab.id || tabs::tableKey(t.tableNumber) == key; });
    notify();
    if (linkUp) {
      link_.send(Json{{"type", "tab"}, {"tab", closing}});
      co_return CloseResult::closed;
    }
    std::optional<HttpResponse> first;
    std::optional<QString> unreachable;  // no network answered: the close waits on this till
    bool accepted = false;
    try {
      for (const QString& which : {tab.id, tab.tableNumber}) {
        const HttpResponse r = co_await c_.scope(c_.s.http.send(c_.request(
            "POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(which) + QStringLiteral("/close"), body,
            c_.options.closeTimeoutMs)));
        if (r.status == 200) {
          accepted = true;
          break;
        }
        if (!first) first = r;
      }
    } catch (const std::exception& e) {
      if (!noNetwork(e)) throw;
      unreachable = QString::fromUtf8(e.what());
    }
    if (unreachable) {
      c_.s.log.add(kTill, QStringLiteral("Table ") + tab.tableNumber +
                            QStringLiteral(" closed while the records could not be reached — the close waits on this till"),
                 *unreachable, LogLevel::warn);
      notify();
      co_return CloseResult::queued;
    }
    // Told, or refused for good: the close no longer waits on this till.
    book_.removeClose(held);
    co_await c_.scope(book_.save());
    if (accepted) {
      co_await records_.refresh();
      co_return CloseResult::closed;
    }
    // Both refused: the first answer says why.
    throw TablesError(
        messageOf(*first, QStringLiteral("Close failed (") + QString::number(first->status) + QLatin1Char(')')));
  }

  Json& d = *doc;
  d["status"] = "closed";
  d.erase("linked");
  d.erase("roomTold");
  d.erase("roomLetGo");
  d.erase("recordsTold");
  d.erase("closeSynced");
  d["payment"] = jr::ss(method);
  if (serviceCounts) d["service"] = options.service;
  if (tipCounts) d["tip"] = options.tip;
  if (discountCounts) d["discount"] = options.discount;
  if (!reason.isEmpty()) d["discountReason"] = jr::ss(reason);
  d["closedAtMs"] = closedAt;
  d["paidAmount"] = paid;
  d["payments"] = Json::array();
  d["totalAmount"] = 0;
  // On disk first (the save may tell the room itself); then the hub, and the records from the synchronisation. The
  // close stays in the book until the records have it and the room no longer lists the table: a till stopped before
  // its word reached either tells it again.
  co_await c_.scope(book_.save());
  if (linkUp) {
    if (!jr::trueOnly(d, {"roomTold"})) link_.send(Json{{"type", "tab"}, {"tab", closing}});
    d["roomTold"] = true;
    co_await c_.scope(book_.save());
  }
  notify();
  c_.spawn(records_.kickSync(), "synchronising the tables");
  co_return CloseResult::closed;
}

QCoro::Task<> TablePay::forceCloseTable(TableTab tab, QString by, QString reason) {
  c_.s.log.add(kTill,
             QStringLiteral("Table ") + tab.tableNumber + QStringLiteral(" let go still owing ") +
                 format::money(tab.total, tab.currency) + QStringLiteral(" — ") + reason + QStringLiteral(", allowed by ") + by,
             std::nullopt, LogLevel::error);
  book_.noteJustClosed(tab);
  notify();
  std::optional<Json> doc;
  if (TableBook::Doc local = book_.find(tab.id)) doc = *local;
  else doc = book_.findLan(tab.id);
  lan::MasterClient* link = link_.sender();
  if (link && link->greeted() && link->hubCapabilities().contains(QStringLiteral("forceClose"))) {
    link->send(Json{{"type", "tab"}, {"tab", letGo(doc, tab, reason, by)}});
  } else {
    Json body = Json::object();
    body["method"] = "none";
    body["force"] = true;
    body["reason"] = jr::ss(reason);
    body["by"] = jr::ss(by);
    const HttpResponse r = co_await c_.scope(c_.s.http.send(
        c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(tab.id) + QStringLiteral("/close"),
                body, c_.options.forceCloseTimeoutMs)));
    if (r.status != 200)
      throw TablesError(messageOf(r, QStringLiteral("Could not close the table (") + QString::number(r.status) + QLatin1Char(')')));
    // A hub that cannot close a table still owing itself still keeps the room: it hears the table has gone, else
    // every floor of the shop would go on showing it as owing.
    if (link && link->greeted()) link->send(Json{{"type", "tab"}, {"tab", letGo(doc, tab, reason, by)}});
  }
  book_.removeIf([&](const TableBook::Doc& d) {
    return jr::textOr(*d, {"clientSessionId"}) == tab.id || jr::textOr(*d, {"serverId"}) == tab.id;
  });
  co_await c_.scope(book_.save());
  outbox_.refreshHubAlert();
  co_await records_.refresh();
}

QCoro::Task<> TablePay::voidPayment(QString orderId, QString paymentId, QString reason) {
  c_.s.log.add(kTill, QStringLiteral("Cancelled a payment already taken — ") + reason,
             QStringLiteral("order ") + orderId + QStringLiteral(" payment ") + paymentId, LogLevel::warn);
  Json body = Json::object();
  body["reason"] = jr::ss(reason);
  body["by"] = jr::ss(drafts_.currentStaff().value_or(QStringLiteral("till")));
  const HttpResponse r = co_await c_.s.http.send(
      c_.request("POST",
              c_.writeBase() + QStringLiteral("/api/device/orders/") + c_.segment(orderId) + QStringLiteral("/payments/") +
                  c_.segment(paymentId) + QStringLiteral("/void"),
              body, c_.options.voidTimeoutMs));
  if (r.status >= 400) throw TablesError(messageOf(r, QStringLiteral("Could not void it.")));
}

QCoro::Task<> TablePay::lockTable(QString table, bool locked) {
  if (TableBook::Doc d = book_.find(table)) {
    if (locked) {
      const std::optional<QString> staff = drafts_.currentStaff();
      (*d)["lockedByStaff"] = staff ? Json(jr::ss(*staff)) : Json(nullptr);
      (*d)["lockedAtMs"] = c_.s.clock.nowMs();
    } else {
      (*d)["lockedByStaff"] = nullptr;
      (*d)["lockedAtMs"] = nullptr;
    }
    // Kept with the document and told to the room: the other tills' floors show who is paying, and the lock of a
    // till that stopped lapses by its time.
    co_await c_.scope(book_.save());
    notify();
  }
  Json body = Json::object();
  body["locked"] = locked;
  const std::optional<QString> staff = drafts_.currentStaff();
  body["staffName"] = staff ? Json(jr::ss(*staff)) : Json(nullptr);
  try {
    co_await c_.s.http.send(c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(table) +
                                              QStringLiteral("/lock"),
                                  body, c_.options.lockTimeoutMs));
  } catch (const std::exception&) {
    // The lock is a hint to the other tills; nothing waits on it.
  }
}

// --- splitting ---------------------------------------------------------------------------------------------------------

QCoro::Task<SplitOutcome> TablePay::splitOut(TableTab tab, Json plates, QString discountReason, bool serviceOff,
                                                std::optional<Json> tableDiscount, double discount) {
  Json body = Json::object();
  body["plates"] = std::move(plates);
  body["by"] = jr::ss(drafts_.currentStaff().value_or(QString()));
  body["discount"] = discount;
  body["discountReason"] = jr::ss(discountReason);
  body["serviceOff"] = serviceOff;
  body["tableDiscount"] = tableDiscount ? *tableDiscount : Json(nullptr);
  const HttpResponse r = co_await c_.s.http.send(
      c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(tab.id) + QStringLiteral("/split-out"),
              body, c_.options.splitOutTimeoutMs));
  Json answer = Json::object();
  if (auto decoded = jr::parse(std::string_view(r.body.constData(), std::size_t(r.body.size())), jr::kPeerLimits);
      decoded && decoded->is_object())
    answer = std::move(*decoded);
  if (r.status == 200 && jr::trueOnly(answer, {"ok"})) {
    SplitOutcome out{jr::textOr(answer, {"tabId"}), jr::textOr(answer, {"table"})};
    co_return out;
  }
  throw TablesError(jr::textOr(answer, {"error"}, QStringLiteral("The hub could not split the table.")));
}

QCoro::Task<bool> TablePay::splitBack(QString tabId) {
  try {
    const HttpResponse r = co_await c_.s.http.send(c_.request(
        "POST", c_.writeBase() + QStringLiteral("/api/device/tables/") + c_.segment(tabId) + QStringLiteral("/split-back"),
        std::nullopt, c_.options.splitBackTimeoutMs));
    co_return r.status == 200;
  } catch (const std::exception&) {
    co_return false;
  }
}

}  // namespace tavrin
