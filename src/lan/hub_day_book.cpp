// The day's tabs and day book: open tabs relayed between the screens (a closed
// tab that was paid marks its orders paid), payments ("taken"), refunds and
// receipt marks, and the answers to a day's takings and a day's orders.

#include "lan/hub_day.h"

#include "core/platform/clock.h"
#include "lan/lan_callout.h"
#include "lan/lan_menu.h"
#include "lan/lan_store.h"

#include <algorithm>
#include <cmath>

namespace tavrin::lan {

using jr::ss;

namespace {

std::string dumpOf(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool emptyList(const Json& obj, const char* key) {
  const Json* v = jr::field(obj, key);
  return !v || !v->is_array() || v->empty();
}

// The orders a payment names, each once and sorted, so that two payments of the same orders name the same list.
QStringList orderSet(const Json& payment) {
  QStringList ids;
  for (const Json& o : payment["orders"]) ids << jr::textOf(o);
  ids.removeDuplicates();
  ids.sort();
  return ids;
}

// What the payments among `takings` made at a table (`atTable`) or at the counter that name exactly the orders
// `ids` came to, less what was refunded of them.
double paidFor(const std::vector<Json>& takings, bool atTable, const QStringList& ids) {
  double paid = 0;
  for (const Json& t : takings) {
    if (trimmedText(t, {"table"}).isEmpty() == atTable || emptyList(t, "orders") || orderSet(t) != ids) continue;
    double refunded = 0;
    if (const Json* r = jr::field(t, "refunds"); r && r->is_array())
      for (const Json& back : *r) refunded += jr::numberOr(back, {"amount"}, 0);
    paid += jr::numberOr(t, {"amount"}, 0) - refunded;
  }
  return paid;
}

}  // namespace

// ---- tabs
// --------------------------------------------------------------------------------------------------------

void HubDay::pushTab(const Json& tabDoc) {
  Json m = Json::object();
  m["tab"] = tabDoc;
  try {
    tab(m);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not take this till's tab: ") + QString::fromUtf8(e.what()));
  }
}

std::vector<Json> HubDay::roomTabs() const {
  std::vector<Json> out;
  for (const auto& [key, doc] : tabs_)
    if (doc.is_object()) out.push_back(doc);
  return out;
}

Json HubDay::tabsMessage() const {
  Json list = Json::array();
  for (const auto& [key, doc] : tabs_) list.push_back(doc);
  Json m = Json::object();
  m["type"] = "tabs";
  m["tabs"] = std::move(list);
  return m;
}

void HubDay::tab(const Json& m) {
  const Json* given = jr::field(m, "tab");
  if (!given || !given->is_object()) return;
  const QString key = jr::textOr(*given, {"clientSessionId", "serverId"});
  if (key.isEmpty()) return;
  auto find = [&] { return std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& t) { return t.first == key; }); };
  auto it = find();
  const Json* stored = it != tabs_.end() ? &it->second : nullptr;
  const std::string noted = stored ? dumpOf(*stored) : std::string("null");

  if (jr::textOr(*given, {"status"}, QStringLiteral("open")) == QLatin1String("closed")) {
    // The sitting's orders in the order their rounds were sent.
    QStringList ids;
    auto collect = [&](const Json* rounds) {
      if (!rounds || !rounds->is_array()) return;
      for (const Json& r : *rounds)
        if (r.is_object())
          if (const QString cid = jr::textOr(r, {"clientOrderId"}); !cid.isEmpty() && !ids.contains(cid)) ids << cid;
    };
    collect(jr::field(*given, "rounds"));
    if (stored) collect(jr::field(*stored, "rounds"));
    double paid = 0;
    if (const Json* p = jr::field(*given, "paidAmount"))
      paid = p->is_number() ? p->get<double>() : 0;
    else if (stored)
      if (const Json* sp = jr::field(*stored, "paidAmount")) paid = sp->is_number() ? sp->get<double>() : 0;
    if (!std::isfinite(paid)) paid = 0;
    store_.dropTab(key);  // the store first: a failure leaves the tab where it was
    it = find();
    if (it != tabs_.end()) tabs_.erase(it);
    closedTabs_.insert(key);
    const bool letGo = jr::trueOnly(*given, {"force"}) ||
                       jr::textOr(*given, {"method", "payment"}) == QLatin1String("none");
    if (!letGo) {
      if (paid > 0) markPaid(QSet<QString>(ids.begin(), ids.end()));
    } else {
      // A table let go whose document named no rounds: the table's open orders are that sitting's, unless another
      // tab of that table is still open.
      const QString table = trimmedText(*given, {"tableNumber", "table"}).toUpper();
      const bool stillSeated = std::any_of(tabs_.begin(), tabs_.end(), [&](const auto& t) {
        return t.second.is_object() && trimmedText(t.second, {"tableNumber", "table"}).toUpper() == table;
      });
      if (ids.isEmpty() && !table.isEmpty() && !stillSeated) ids = tableOrders(table);
      // What was paid before the table was let go pays its orders off in the order they were sent; the rest
      // stays owed.
      QSet<QString> settled;
      QSet<QString> owed;
      double left = paid;
      for (const QString& cid : ids) {
        const auto order = std::find_if(taken_.begin(), taken_.end(),
                                        [&](const Json& e) { return jr::textOr(e, {"clientOrderId"}) == cid; });
        if (order != taken_.end() && jr::textOr(*order, {"status"}) == QLatin1String("cancelled")) continue;
        const Json* amount = order != taken_.end() ? jr::field(*order, "totalAmount") : nullptr;
        const double total = amount && amount->is_number() ? amount->get<double>() : 0;
        const bool covered = order != taken_.end() && std::isfinite(total) && total >= 0 && total <= left + 0.005;
        if (paid > 0 && owed.isEmpty() && covered) {
          settled.insert(cid);
          left -= total;
        } else {
          owed.insert(cid);
        }
      }
      markPaid(settled);
      markTabClosed(owed);
    }
  } else if (closedTabs_.contains(key)) {
    // An old copy of a sitting closed today (a till that was away tells the room what it held): it stays closed.
    say(QStringLiteral("table ") + trimmedText(*given, {"tableNumber", "table"}) +
        QStringLiteral(" was closed already — an old copy of it is not seated again"));
    return;
  } else {
    Json doc = *given;
    if (stored) {
      if (const Json* linked = jr::field(*stored, "linked"); linked && linked->is_array() && !doc.contains("linked"))
        doc["linked"] = *linked;
      if (const Json* storedRounds = jr::field(*stored, "rounds"); storedRounds && storedRounds->is_array()) {
        QSet<QString> own;
        const Json* rounds = jr::field(doc, "rounds");
        if (rounds && rounds->is_array())
          for (const Json& r : *rounds)
            if (r.is_object())
              if (const Json* cid = jr::field(r, "clientOrderId")) own.insert(jr::textOf(*cid));
        Json extra = Json::array();
        for (const Json& r : *storedRounds) {
          if (!r.is_object() || !jr::field(r, "mergedFrom")) continue;
          const Json* cid = jr::field(r, "clientOrderId");
          if (cid && own.contains(jr::textOf(*cid))) continue;
          extra.push_back(r);
        }
        if (!extra.empty()) {
          Json merged = rounds && rounds->is_array() ? *rounds : Json::array();
          for (Json& r : extra) merged.push_back(std::move(r));
          doc["rounds"] = std::move(merged);
          const Json* sp = jr::field(*stored, "paidAmount");
          const Json* tp = jr::field(doc, "paidAmount");
          const double storedPaid = sp && sp->is_number() ? sp->get<double>() : 0;
          const double tabPaid = tp && tp->is_number() ? tp->get<double>() : 0;
          if (storedPaid > tabPaid) doc["paidAmount"] = storedPaid;
        }
      }
    }
    store_.saveTab(key, doc);
    it = find();
    if (it != tabs_.end())
      it->second = std::move(doc);
    else
      tabs_.emplace_back(key, std::move(doc));
  }
  it = find();
  const std::string now = it != tabs_.end() ? dumpOf(it->second) : std::string("null");
  if (now != noted) broadcast(tabsMessage());
}

void HubDay::followTabs(const Json& list) {
  if (!list.is_array()) return;
  std::vector<std::pair<QString, Json>> next;
  for (const Json& d : list) {
    if (!d.is_object()) continue;
    const QString key = jr::textOr(d, {"clientSessionId", "serverId"});
    if (key.isEmpty()) continue;
    auto it = std::find_if(next.begin(), next.end(), [&](const auto& t) { return t.first == key; });
    if (it != next.end())
      it->second = d;
    else
      next.emplace_back(key, d);
  }
  const std::string before = dumpOf(tabsMessage());
  // A sitting the acting hub listed and lists no more was closed there.
  QSet<QString> keys;
  for (const auto& [key, doc] : next) keys.insert(key);
  for (const QString& key : std::as_const(followed_))
    if (!keys.contains(key)) closedTabs_.insert(key);
  for (const QString& key : std::as_const(keys)) closedTabs_.remove(key);
  followed_ = keys;
  QHash<QString, std::string> held;
  for (const auto& [key, doc] : tabs_) held.insert(key, dumpOf(doc));
  store_.inOne([&] {
    for (const auto& [key, doc] : tabs_)
      if (std::none_of(next.begin(), next.end(), [&](const auto& t) { return t.first == key; })) store_.dropTab(key);
    for (const auto& [key, doc] : next)
      if (!held.contains(key) || held.value(key) != dumpOf(doc)) store_.saveTab(key, doc);
  });
  tabs_ = std::move(next);
  // The screens that fell back to this hub (this till's own among them) see the shop's tables.
  if (dumpOf(tabsMessage()) != before) broadcast(tabsMessage());
}

void HubDay::followOrders(const Json& list) {
  if (!list.is_array()) return;
  std::vector<std::shared_ptr<Json>> orders;
  for (const Json& o : list)
    if (o.is_object()) orders.push_back(std::make_shared<Json>(o));
  if (orders.empty()) return;
  try {
    followNumbers(orders);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not keep the acting hub's numbers: ") + QString::fromUtf8(e.what()));
  }
  try {
    followStatuses(orders);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not keep the acting hub's statuses: ") + QString::fromUtf8(e.what()));
  }
  publishOrders(orders);
  // An order the acting hub lists as paid was paid there: it stays paid here as if this hub had seen the payment
  // itself, until the records list it paid too. Their list may show it unpaid for a while yet (the payment reaches
  // them after the acting hub's word, later still when that hub goes down first), and a table's order leaves their
  // list once it is paid there, so without the mark the last copy they gave, unpaid, would stand for the rest of
  // the day.
  for (const auto& order : orders) {
    const QString key = listedKeyOf(*order);
    if (key.isEmpty() || takenIndex_.contains(key) ||
        jr::textOr(*order, {"paymentStatus"}) != QLatin1String("paid"))
      continue;
    Json& marks = publishedMarks_[key];
    if (!marks.is_object()) marks = Json::object();
    marks["paymentStatus"] = "paid";
  }
}

void HubDay::followStatuses(const std::vector<std::shared_ptr<Json>>& list) {
  // An order this hub took that the acting hub lists further along (its screens moved it there while this hub
  // stood by): the entry here, which this hub's lists show in its place, moves with it, journalled for a restart.
  std::vector<std::pair<QString, QString>> moves;
  for (const auto& order : list) {
    const QString id = jr::textOr(*order, {"clientOrderId"});
    if (id.isEmpty() || !takenIndex_.contains(id)) continue;
    const QString there = jr::textOr(*order, {"status"}).toLower();
    if (ladderRank(there) > ladderRank(statuses_.value(id).toLower())) moves.emplace_back(id, there);
  }
  if (moves.empty()) return;
  store_.inOne([&] {
    for (const auto& [id, status] : moves) store_.writeMeta(id, Json{{"status", ss(status)}});
  });
  for (const auto& [id, status] : moves) {
    statuses_.insert(id, status);
    applyStatus(id, status, nullptr);
  }
}

void HubDay::followNumbers(const std::vector<std::shared_ptr<Json>>& list) {
  // The numbers go on after the newest order of the day, here or there: the acting hub's orders move the counter,
  // in the order they were taken there, from the newest this hub took itself or followed last on, so that a list
  // that holds the numbers of a day gone round past 999 never takes the counter back to one of its old numbers.
  // Orders taken in one moment (one turn) are each followed.
  std::int64_t floorMs = std::max(numbersHeardToMs_, callouts_->tradingDayStart());
  if (!taken_.empty())
    if (const auto own = jr::time(taken_.back(), {"createdAt"}))
      floorMs = std::max<std::int64_t>(floorMs, own->toMSecsSinceEpoch());
  std::vector<std::pair<std::int64_t, int>> newer;  // the moment each was taken, and its number
  for (const auto& order : list) {
    bool whole = false;
    const int callout = jr::textOr(*order, {"callout"}).toInt(&whole);
    if (!whole || callout < LanCallout::kFirst || callout > LanCallout::kLast) continue;
    const auto created = jr::time(*order, {"createdAt"});
    if (created && created->toMSecsSinceEpoch() >= floorMs) newer.emplace_back(created->toMSecsSinceEpoch(), callout);
  }
  if (newer.empty()) return;
  std::stable_sort(newer.begin(), newer.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  store_.inOne([&] {
    for (const auto& [ms, callout] : newer) callouts_->follow(callout);
  });
  numbersHeardToMs_ = newer.back().first;
}

std::vector<Json> HubDay::followTakings(const Json& list) {
  if (!list.is_array()) return {};
  bool changed = false;
  QSet<QString> listed;
  store_.inOne([&] {
    for (const Json& t : list) {
      if (!t.is_object()) continue;
      const QString id = jr::textOr(t, {"id"});
      const auto at = jr::time(t, {"at"});
      if (id.isEmpty() || !at) continue;
      listed.insert(id);
      if (const auto stored = store_.taking(id); stored && dumpOf(*stored) == dumpOf(t)) continue;
      store_.writeTaking(id, at->toMSecsSinceEpoch(), t);
      changed = true;
    }
  });
  if (changed) bookChanged();
  std::vector<Json> missing;
  for (Json& t : takingsOf(callouts_->tradingDayStart()))
    if (!listed.contains(jr::textOr(t, {"id"}))) missing.push_back(std::move(t));
  return missing;
}

void HubDay::markPaid(const QSet<QString>& ids) {
  markOrders(ids, "paymentStatus", "paid", QStringLiteral("could not write down that %1 is paid: "));
}

void HubDay::markTabClosed(const QSet<QString>& ids) {
  markOrders(ids, "tabClosed", "none", QStringLiteral("could not write down that the table of %1 was let go: "));
}

void HubDay::markOrders(const QSet<QString>& ids, const char* field, const char* value, const QString& what) {
  if (ids.isEmpty()) return;
  const QLatin1String mark(value);
  bool changed = false;
  for (std::size_t i = 0; i < taken_.size(); ++i) {
    Json& e = taken_[i];
    const QString cid = jr::textOr(e, {"clientOrderId"});
    if (!ids.contains(cid) || jr::textOr(e, {"paymentStatus"}) == QLatin1String("paid") ||
        jr::textOr(e, {field}) == mark)
      continue;
    try {
      store_.writeMeta(cid, Json{{field, value}});
    } catch (const std::exception& ex) {
      say(what.arg(cid) + QString::fromUtf8(ex.what()));
      continue;
    }
    takenChanged(i);
    e[field] = value;
    changed = true;
  }
  // The orders this hub holds as the records (or the acting hub it stood by for) listed them: one that hub took and
  // this one saw paid is paid here too, though no later list may name it again. The copy is changed, not the list
  // given, which its owner still reads.
  for (auto& [cid, order] : published_) {
    if (!order || !ids.contains(cid) || takenIndex_.contains(cid) ||
        jr::textOr(*order, {"paymentStatus"}) == QLatin1String("paid") || jr::textOr(*order, {field}) == mark)
      continue;
    Json& marks = publishedMarks_[cid];
    if (!marks.is_object()) marks = Json::object();
    marks[field] = value;
    auto marked = std::make_shared<Json>(*order);
    (*marked)[field] = value;
    order = std::move(marked);
    changed = true;
  }
  if (changed) ordersChanged();
}

// ---- day book
// ----------------------------------------------------------------------------------------------------

Json HubDay::takingsOf(std::int64_t startMs) const {
  Json list = Json::array();
  for (Json& t : store_.takings(startMs, startMs + kDayMs)) list.push_back(std::move(t));
  return list;
}

void HubDay::writeLine(const Json& t) {
  const auto at = jr::time(t, {"at"});
  const std::int64_t ms = at ? at->toMSecsSinceEpoch() : clock_.nowMs();
  try {
    store_.writeTaking(jr::textOr(t, {"id"}), ms, t);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not write payment ") + jr::textOr(t, {"id"}) + QStringLiteral(" down: ") +
        QString::fromUtf8(e.what()));
  }
}

void HubDay::bookChanged() {
  Json m = Json::object();
  m["type"] = "takings";
  m["takings"] = takingsOf(callouts_->tradingDayStart());
  m["at"] = ss(isoLocal(clock_.now()));
  broadcast(m);
}

void HubDay::taken(const Json& payment) {
  if (!payment.is_object()) return;
  const QString id = jr::textOr(payment, {"id"});
  if (id.isEmpty()) return;
  const auto parsed = jr::time(payment, {"at"});
  const QDateTime at = parsed ? *parsed : clock_.now();
  Json entry = payment;
  const Json* kind = jr::field(payment, "kind");
  entry["kind"] = kind ? *kind : Json("taken");
  entry["at"] = ss(parsed ? isoOf(*parsed) : isoLocal(at));
  if (emptyList(entry, "orders") && trimmedText(entry, {"table"}).isEmpty()) {
    for (const auto& [ref, cid] : sales_)
      if (id.startsWith(ref + u'-')) entry["orders"] = Json::array({ss(cid)});
  }
  const QString table = trimmedText(entry, {"table"}).toUpper();
  if (emptyList(entry, "orders") && !table.isEmpty()) {
    const QStringList ids = tableOrders(table);
    if (!ids.isEmpty()) {
      Json list = Json::array();
      for (const QString& cid : ids) list.push_back(ss(cid));
      entry["orders"] = std::move(list);
    }
  }
  try {
    // A payment sent again keeps the refunds and receipt marks the hub has
    // already recorded for it.
    if (auto stored = store_.taking(id)) {
      for (const char* key : {"refunds", "receipts"}) {
        const Json* kept = jr::field(*stored, key);
        if (kept && kept->is_array() && !kept->empty()) entry[key] = *kept;
      }
    }
    store_.writeTaking(id, at.toMSecsSinceEpoch(), entry);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not write payment ") + id + QStringLiteral(" down: ") + QString::fromUtf8(e.what()));
    return;
  }
  try {
    markCovered(entry);
    // A table's payment names the orders of the sitting it paid. Those this hub holds only from another hub's list
    // (the sitting was seated there before a takeover, and no close of it may come here with their rounds) are paid
    // once the table's payments for them cover them; this hub's own are paid as their tab closes.
    if (!trimmedText(entry, {"table"}).isEmpty() && !emptyList(entry, "orders")) {
      const QStringList ids = orderSet(entry);
      double total = 0;
      bool listed = true;
      for (const QString& cid : ids) {
        const auto at = publishedAt_.constFind(cid);
        const Json* order = at != publishedAt_.cend() ? published_[*at].second.get() : nullptr;
        const Json* amount = order ? jr::field(*order, "totalAmount") : nullptr;
        if (takenIndex_.contains(cid) || !amount || !amount->is_number()) {
          listed = false;
          break;
        }
        total += amount->get<double>();
      }
      if (listed && std::isfinite(total) && total > 0) {
        const std::int64_t start = callouts_->tradingDayStart();
        if (paidFor(store_.takings(start, start + kDayMs), true, ids) >= total - 0.005) markPaid(QSet<QString>(ids.begin(), ids.end()));
      }
    }
  } catch (const std::exception& e) {
    say(QStringLiteral("could not tell whether payment ") + id + QStringLiteral(" pays its orders: ") +
        QString::fromUtf8(e.what()));
  }
  bookChanged();
}

void HubDay::markCovered(const Json& payment) {
  // A table's orders are paid when its tab closes; a payment at the counter names the orders it pays.
  if (!trimmedText(payment, {"table"}).isEmpty() || emptyList(payment, "orders")) return;
  const QStringList ids = orderSet(payment);
  double total = 0;
  bool priced = true;
  for (const QString& cid : ids) {
    const auto pos = takenIndex_.constFind(cid);
    if (pos == takenIndex_.cend()) return;  // not an order of this day's
    const Json* amount = jr::field(taken_[*pos], "totalAmount");
    if (!amount || !amount->is_number()) priced = false;
    else total += amount->get<double>();
  }
  if (!priced || !std::isfinite(total) || total <= 0) return;
  const std::int64_t start = callouts_->tradingDayStart();
  if (paidFor(store_.takings(start, start + kDayMs), false, ids) >= total - 0.005) markPaid(QSet<QString>(ids.begin(), ids.end()));
}

void HubDay::takingRefunded(const Json& m) {
  const double amount = jr::numberOr(m, {"amount"}, 0);
  if (!(amount > 0)) return;
  const QString id = jr::textOr(m, {"id"});
  const QString zettleRef = jr::textOr(m, {"zettleRef"});
  const QString providerRef = jr::textOr(m, {"providerRef"});
  const std::int64_t now = clock_.nowMs();
  for (Json& t : store_.takings(now - kRefundWindowBackMs, now + kDayMs)) {
    const bool match = (!id.isEmpty() && jr::textOr(t, {"id"}) == id) ||
                       (!zettleRef.isEmpty() && jr::textOr(t, {"zettleRef"}) == zettleRef) ||
                       (!providerRef.isEmpty() && jr::textOr(t, {"providerRef"}) == providerRef);
    if (!match) continue;
    Json refunds = t.contains("refunds") && t["refunds"].is_array() ? t["refunds"] : Json::array();
    // A refund sent again (its till did not see it booked) is booked once: its refund id is already here.
    const QString refundId = jr::textOr(m, {"refundId"});
    if (!refundId.isEmpty())
      for (const Json& r : refunds)
        if (r.is_object() && jr::textOr(r, {"refundId"}) == refundId) return;
    Json refund = Json::object();
    refund["amount"] = amount;
    refund["at"] = ss(isoUtc(now));
    if (const Json* r = jr::field(m, "reason")) refund["reason"] = *r;
    if (const Json* b = jr::field(m, "by")) refund["by"] = *b;
    if (!refundId.isEmpty()) refund["refundId"] = ss(refundId);
    refunds.push_back(std::move(refund));
    t["refunds"] = std::move(refunds);
    writeLine(t);
    bookChanged();
    return;
  }
}

void HubDay::receiptPrinted(const Json& m, const QString& device) {
  const QString saleRef = trimmedText(m, {"saleRef"});
  QSet<QString> ids;
  if (const Json* list = jr::list(m, {"orderIds"}))
    for (const Json& o : *list) ids.insert(jr::textOf(o));
  if (saleRef.isEmpty() && ids.isEmpty()) return;
  const std::int64_t start = callouts_->tradingDayStart();
  bool any = false;
  for (Json& t : store_.takings(start, start + kDayMs)) {
    bool match = !saleRef.isEmpty() && jr::textOr(t, {"id"}).startsWith(saleRef + u'-');
    if (!match)
      if (const Json* orders = jr::field(t, "orders"); orders && orders->is_array())
        for (const Json& o : *orders)
          if (ids.contains(jr::textOf(o))) match = true;
    if (!match) continue;
    Json mark = Json::object();
    mark["at"] = ss(isoUtc(clock_.nowMs()));
    mark["device"] = ss(device);
    mark["reprint"] = jr::trueOnly(m, {"reprint"});
    Json receipts = t.contains("receipts") && t["receipts"].is_array() ? t["receipts"] : Json::array();
    receipts.push_back(std::move(mark));
    t["receipts"] = std::move(receipts);
    writeLine(t);
    any = true;
  }
  if (any) bookChanged();
}

Json HubDay::takingsAnswer(const std::optional<QString>& day) const {
  const auto asked = day ? dayStartOf(*day) : std::nullopt;
  const std::int64_t start = asked ? asked->toMSecsSinceEpoch() : callouts_->tradingDayStart();
  Json m = Json::object();
  m["type"] = "takings";
  if (asked) m["day"] = ss(*day);
  m["takings"] = takingsOf(start);
  m["at"] = ss(isoLocal(clock_.now()));
  return m;
}

Json HubDay::dayOrdersAnswer(const std::optional<QString>& day) const {
  const std::int64_t today = callouts_->tradingDayStart();
  const auto asked = day ? dayStartOf(*day) : std::nullopt;
  const std::int64_t start = asked ? asked->toMSecsSinceEpoch() : today;
  Json m = Json::object();
  m["type"] = "dayOrders";
  m["day"] = ss(dayKeyOfMs(start));
  if (start >= today) {
    m["orders"] = everything();
    return m;
  }
  std::vector<std::pair<QString, Json>> orders;
  auto find = [&](const QString& cid) {
    return std::find_if(orders.begin(), orders.end(), [&](const auto& o) { return o.first == cid; });
  };
  for (const JournalRow& row : store_.since(start)) {
    if (row.payload && row.payload->is_object()) {
      if (row.ms >= start + kDayMs) continue;
      Json order = *row.payload;
      order["clientOrderId"] = ss(row.cid);
      if (auto it = find(row.cid); it != orders.end())
        it->second = std::move(order);
      else
        orders.emplace_back(row.cid, std::move(order));
    }
    // An order's first facts share its row.
    if (row.meta && row.meta->is_object()) {
      auto it = find(row.cid);
      if (it == orders.end()) continue;
      if (const Json* s = jr::field(*row.meta, "status")) it->second["status"] = ss(jr::textOf(*s).toLower());
      if (const Json* c = jr::field(*row.meta, "callout")) it->second["callout"] = ss(jr::textOf(*c));
    }
  }
  Json list = Json::array();
  for (auto& [cid, order] : orders) list.push_back(std::move(order));
  m["orders"] = std::move(list);
  return m;
}

void HubDay::linkUpTakings() {
  for (const Json& e : taken_) {
    const QString ref = trimmedText(e, {"saleRef"});
    if (ref.isEmpty()) continue;
    const QString cid = jr::textOr(e, {"clientOrderId"});
    auto it = std::find_if(sales_.begin(), sales_.end(), [&](const auto& s) { return s.first == ref; });
    if (it != sales_.end())
      it->second = cid;
    else
      sales_.emplace_back(ref, cid);
    if (sales_.size() > static_cast<std::size_t>(kMaxSales)) sales_.erase(sales_.begin());
  }
  const std::int64_t start = callouts_->tradingDayStart();
  // The takings filled in are written in one transaction (one sync, not one per
  // payment).
  store_.inOne([&] {
    for (Json& t : store_.takings(start, start + kDayMs)) {
      if (!emptyList(t, "orders")) continue;
      const QString table = trimmedText(t, {"table"}).toUpper();
      if (!table.isEmpty()) {
        const QStringList ids = tableOrders(table);
        if (ids.isEmpty()) continue;
        Json list = Json::array();
        for (const QString& cid : ids) list.push_back(ss(cid));
        t["orders"] = std::move(list);
        writeLine(t);
      } else {
        bool set = false;
        const QString id = jr::textOr(t, {"id"});
        for (const auto& [ref, cid] : sales_)
          if (id.startsWith(ref + u'-')) {
            t["orders"] = Json::array({ss(cid)});
            set = true;
          }
        if (set) writeLine(t);
      }
    }
  });
  QHash<QString, double> amounts;
  QStringList keys;
  for (const Json& t : store_.takings(start, start + kDayMs)) {
    if (trimmedText(t, {"table"}).isEmpty() || emptyList(t, "orders")) continue;
    QStringList ids;
    for (const Json& o : t["orders"]) ids << jr::textOf(o);
    ids.sort();
    const QString key = ids.join(u',');
    if (!amounts.contains(key)) keys << key;
    amounts[key] += jr::numberOr(t, {"amount"}, 0);
  }
  for (const QString& key : keys) {
    const QStringList ids = key.split(u',');
    double total = 0;
    for (const Json& e : taken_)
      if (ids.contains(jr::textOr(e, {"clientOrderId"}))) total += jr::numberOr(e, {"totalAmount"}, 0);
    if (total > 0 && amounts.value(key) >= total - 0.005) markPaid(QSet<QString>(ids.begin(), ids.end()));
  }
}

// ---- menu
// --------------------------------------------------------------------------------------------------------

bool HubDay::markSoldOut(const QString& itemId, bool off) {
  if (!menu_->mark(itemId, off)) return false;
  say(itemId + QStringLiteral(" is ") + (off ? QStringLiteral("off") : QStringLiteral("back on")) +
      QStringLiteral(" — told %1 screen(s)").arg(outlets_.attached ? outlets_.attached() : 0));
  broadcast(menu_->disabledMessage());
  return true;
}

}  // namespace tavrin::lan
