// The room's order work: taking an order (journalled, numbered and queued for the cloud in one transaction before
// anyone is told), repeats, the kitchen stations old screens leave out, the list every screen is shown, the
// status ladder and the rebuild after a restart.

#include "core/platform/clock.h"
#include "lan/lan_callout.h"
#include "lan/lan_menu.h"
#include "lan/lan_room.h"
#include "lan/lan_room_p.h"
#include "lan/lan_store.h"

#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>
#include <QWebSocket>

namespace tavrin::lan {

using jr::ss;

namespace {

std::string dumpOf(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

QString idOf(const Json& order) { return jr::textOr(order, {"clientOrderId"}); }

// An order whose look-up for an earlier copy failed is not taken: taken as new, it might be taken twice. Its screen
// has no acknowledgement and sends it again.
QString notLookedUp(const QString& id, const QString& why) {
  return QStringLiteral("could not look ") + id + QStringLiteral(" up in the journal (") + why +
         QStringLiteral(") — not taken, so that it is not taken twice; it is taken when it comes again");
}

}  // namespace

Json LanRoom::entryOf(const Json& payload, const QString& id, const QString& callout, const QString& from) const {
  Json entry = payload.is_object() ? payload : Json::object();
  entry["_id"] = ss(id);
  entry["orderNumber"] = ss(callout);
  entry["clientOrderId"] = ss(id);
  entry["callout"] = ss(callout);
  entry["status"] = "received";
  entry["paymentStatus"] = ss(paidOf(payload));
  entry["createdAt"] = ss(isoUtc(clock_.nowMs()));
  entry["from"] = ss(from);
  return entry;
}

QString LanRoom::calloutOf(const QString& id) const {
  const auto pos = takenIndex_.constFind(id);
  return pos == takenIndex_.cend() ? QString() : jr::textOr(taken_[*pos], {"callout"});
}

Json LanRoom::againOf(const QString& id) const {
  Json again = Json::object();
  again["type"] = "ack";
  again["clientOrderId"] = ss(id);
  const auto pos = takenIndex_.constFind(id);
  // An order of an earlier trading day has no callout today.
  again["callout"] = pos != takenIndex_.cend() ? Json(ss(jr::textOr(taken_[*pos], {"callout"}))) : Json(nullptr);
  again["again"] = true;
  return again;
}

QString LanRoom::journalNew(const QString& id, const Json& payload) {
  const QString callout = callouts_->issue();
  store_.writeOrder(id, payload, Json{{"callout", ss(callout)}});
  store_.queueCreate(id);
  return callout;
}

void LanRoom::order(Link& link, Json& m) {
  QWebSocket* socket = link.socket;
  const QString id = jr::textOr(m, {"clientOrderId", "cid"});
  if (id.isEmpty()) {
    send(socket, Json{{"type", "nack"}, {"reason", "no order id"}});
    return;
  }
  // An order of an earlier trading day is looked for in the journal inside the transaction that writes the new ones
  // (commitOrders): a look-up of its own here would cost every new order a read of the file before its write.
  if (seen_.contains(id)) {
    send(socket, againOf(id));
    return;
  }
  Json payload = Json::object();
  if (m.contains("payload") && !m["payload"].is_null()) {
    if (!m["payload"].is_object()) throw JsonError("\"payload\" is not a map");
    payload = std::move(m["payload"]);
  } else if (m.contains("order") && !m["order"].is_null()) {
    if (!m["order"].is_object()) throw JsonError("\"order\" is not a map");
    payload = std::move(m["order"]);
  }
  stationise(payload);
  const bool repeat = std::any_of(incoming_.begin(), incoming_.end(), [&](const Incoming& i) { return i.id == id; });
  incoming_.push_back(Incoming{socket, id, std::move(payload), link.name.isEmpty() ? link.address : link.name, repeat});
  link.waiting = true;
  turnSoon();
}

void LanRoom::turnSoon() {
  if (!stopped_ && !turnTimer_->isActive()) turnTimer_->start();
}

void LanRoom::commitOrders() {
  std::vector<Incoming> batch = std::move(incoming_);
  incoming_.clear();
  if (!batch.empty()) answer(batch);
  nextTurn();
}

void LanRoom::answer(std::vector<Incoming>& batch) {
  std::vector<QString> callouts(batch.size());
  std::vector<char> earlier(batch.size(), 0);  // taken on an earlier trading day: a repeat, nothing is written
  std::vector<char> unread(batch.size(), 0);   // the look-up for an earlier copy failed
  std::vector<std::function<void()>> actions;
  std::vector<std::size_t> actionOf(batch.size(), SIZE_MAX);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (batch[i].repeat) continue;
    actionOf[i] = actions.size();
    actions.push_back([this, &batch, &callouts, &earlier, &unread, i] {
      if (takenBefore(batch[i].id, unread[i]))
        earlier[i] = 1;
      else
        callouts[i] = journalNew(batch[i].id, batch[i].payload);
    });
  }
  std::vector<std::optional<QString>> failures;
  try {
    store_.inOneEach(actions, failures);
  } catch (const std::exception& e) {
    failures.assign(actions.size(), QString::fromUtf8(e.what()));
  }

  // Every answer first (each before its order's entry is made), then the list, then the rest of each order's road.
  std::vector<std::size_t> taken;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    Incoming& in = batch[i];
    QWebSocket* socket = in.socket && linkOf(in.socket) ? in.socket.data() : nullptr;
    if (in.repeat) {
      if (!seen_.contains(in.id)) {
        if (socket) send(socket, Json{{"type", "nack"}, {"reason", "not written down"}});
        continue;
      }
      if (socket) send(socket, againOf(in.id));
      continue;
    }
    if (const auto& failure = failures[actionOf[i]]) {
      say(unread[i] ? notLookedUp(in.id, *failure)
                    : QStringLiteral("could not write ") + in.id + QStringLiteral(" down: ") + *failure);
      if (socket) send(socket, Json{{"type", "nack"}, {"reason", "not written down"}});
      continue;
    }
    if (earlier[i]) {
      seen_.insert(in.id);
      if (socket) send(socket, againOf(in.id));
      continue;
    }
    Json ack = Json::object();
    ack["type"] = "ack";
    ack["clientOrderId"] = ss(in.id);
    ack["callout"] = ss(callouts[i]);
    if (socket) {
      send(socket, ack);
      if (socket->isValid()) socket->flush();
    }
    takeCommitted(in.id, in.payload, callouts[i], in.from, {});
    taken.push_back(i);
  }
  if (!taken.empty()) scheduleOrders();
  for (std::size_t i : taken) {
    const Incoming& in = batch[i];
    try {
      tieSale(jr::field(in.payload, "saleRef"), in.id);
    } catch (const std::exception& e) {
      say(QStringLiteral("could not tie the sale of ") + in.id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    say(QStringLiteral("order ") + in.id + QStringLiteral(" taken from ") + in.from + QStringLiteral(" — called ") +
        callouts[i]);
    if (onTook_) {
      try {
        onTook_(in.payload, in.id, in.from);
      } catch (const std::exception& e) {
        say(QStringLiteral("the owner could not take ") + in.id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
      }
    }
  }
}

void LanRoom::nextTurn() {
  if (stopped_) return;
  // Every order of the turn has been answered: the links that waited go on with the messages they sent meanwhile,
  // each link at most its share of the new turn, so that a long backlog of one is taken over many turns while the
  // others' new messages are taken in each.
  std::vector<QPointer<QWebSocket>> queued;
  for (const auto& link : links_) {
    link->waiting = false;
    link->handled = 0;
    if (!link->held.empty()) queued.emplace_back(link->socket);
  }
  bool more = false;
  for (const auto& socket : queued) {
    Link* link = socket ? linkOf(socket) : nullptr;
    while (link && !link->held.empty() && link->handled < settings_.framesPerTurn) {
      const QByteArray text = link->held.front();
      if (!onMessage(socket, text, true)) break;  // it waits for an order taken from before it
      link = socket ? linkOf(socket) : nullptr;
      if (link) link->held.pop_front();
    }
    if (link && !link->held.empty()) more = true;
  }
  if (more || !incoming_.empty()) turnSoon();
}

void LanRoom::takeCommitted(const QString& id, const Json& payload, const QString& callout, const QString& from,
                            const QString& source) {
  seen_.insert(id);
  Json entry = entryOf(payload, id, callout, from);
  if (!source.isEmpty()) entry["source"] = ss(source);
  takenIndex_.insert(id, taken_.size());
  // A long day holds many entries: each keeps only the room its members need.
  if (entry.is_object()) entry.get_ref<Json::object_t&>().shrink_to_fit();
  taken_.push_back(std::move(entry));
  takenIds_.push_back(id);
}

bool LanRoom::takenBefore(const QString& id, char& unread) {
  try {
    return store_.hasOrder(id);
  } catch (...) {
    unread = 1;
    throw;
  }
}

bool LanRoom::takeLocal(Json payload, const QString& id) {
  if (id.isEmpty()) return false;
  if (seen_.contains(id)) return true;
  if (std::any_of(incoming_.begin(), incoming_.end(), [&](const Incoming& i) { return i.id == id; })) return true;
  if (!payload.is_object()) payload = Json::object();
  // The look-up of an earlier copy and the write in one transaction, as for the orders of the links.
  QString callout;
  bool earlier = false;
  char unread = 0;
  try {
    store_.inOne([&] {
      earlier = takenBefore(id, unread);
      if (!earlier) callout = journalNew(id, payload);
    });
  } catch (const std::exception& e) {
    const QString why = QString::fromUtf8(e.what());
    say(unread ? notLookedUp(id, why) : QStringLiteral("could not write ") + id + QStringLiteral(" down: ") + why);
    return false;
  }
  if (earlier) {
    seen_.insert(id);
    return true;
  }
  takeCommitted(id, payload, callout, QStringLiteral("this till"), QStringLiteral("pos"));
  scheduleOrders();
  say(QStringLiteral("order ") + id + QStringLiteral(" rung here — called ") + callout);
  tieSale(jr::field(payload, "saleRef"), id);
  if (onTook_) onTook_(payload, id, QStringLiteral("this till"));
  return true;
}

void LanRoom::stationise(Json& payload) {
  if (!menu_->hasMenu()) return;
  int count = 0;
  QString example;
  try {
    Json* items = payload.contains("items") ? &payload["items"] : nullptr;
    if (!items || !items->is_array()) return;
    for (Json& item : *items) {
      if (!item.is_object()) continue;
      if (!trimmedText(item, {"station"}).isEmpty()) continue;
      const QString key = jr::textOr(item, {"foodItemId", "itemId"});
      const QString station = key.isEmpty() ? QString() : menu_->stationOf(key);
      if (station.isEmpty()) continue;
      item["station"] = ss(station);
      if (++count == 1) example = jr::textOr(item, {"name"}, key) + QStringLiteral(" → ") + station;
    }
  } catch (const std::exception& e) {
    say(QStringLiteral("could not read the stations on this order (") + QString::fromUtf8(e.what()) +
        QStringLiteral(") — passing it on as it was rung"));
  }
  if (count > 0)
    say(QStringLiteral("filled in %1 station(s) the ringing screen did not say — ").arg(count) + example +
        QStringLiteral(". That screen is on a build from before it did."));
}

void LanRoom::scheduleOrders() {
  // Orders taken in one pass of the event loop share one broadcast, sent after their acknowledgements; and a list
  // goes out at most every `ordersEveryMs` (the first at once), so that a steady stream of orders is not slowed
  // by a whole list made and sent for each.
  // A day so long that its list takes a while to make and hand out waits a few times as long, so that lists never
  // take more than a small share of the hub's time.
  if (making_) {
    remake_ = true;  // the list on its way may have missed it: another follows
    return;
  }
  if (ordersTimer_->isActive()) return;
  const qint64 every = std::max<qint64>(settings_.ordersEveryMs, 4 * (listNs_ / 1'000'000));
  const qint64 since = ordersSentAt_.isValid() ? ordersSentAt_.elapsed() : std::numeric_limits<qint64>::max();
  ordersTimer_->start(since >= every ? 0 : int(every - since));
}

void LanRoom::flushOrders() {
  if (stopped_) return;
  // A long day's list is written out a slice per turn, so that the orders that arrive meanwhile are taken and
  // answered between the slices; it goes out once it is whole.
  constexpr std::size_t kSliceBytes = 512 * 1024;
  QElapsedTimer slice;
  slice.start();
  if (!making_) {
    making_ = std::make_unique<ListMaking>(startList());
    ordersSentAt_.start();
    listNs_ = 0;
  }
  const bool whole = writeSlice(*making_, kSliceBytes);
  listNs_ += slice.nsecsElapsed();
  if (!whole) {
    ordersTimer_->start(0);
    return;
  }
  const std::unique_ptr<ListMaking> made = std::move(making_);
  lastFrameBytes_ = made->text.size();
  slice.restart();
  const QString text = QString::fromStdString(made->text);
  listNs_ += slice.nsecsElapsed();
  broadcastText(text, true);  // the links it is handed to add their time
  if (std::exchange(remake_, false)) scheduleOrders();
}

LanRoom::ListMaking LanRoom::startList() const {
  // The published orders first, each replaced in its place by the taken order of the same key; then the taken
  // orders no published one stands for. Written out afresh each time: a long day keeps no second copy as text.
  ListMaking m;
  m.places.reserve(published_.size() + taken_.size());
  if (published_.empty()) {
    for (std::size_t i = 0; i < taken_.size(); ++i) m.places.push_back({nullptr, i});
  } else {
    QHash<QString, std::size_t> at;
    for (const auto& [key, order] : published_) {
      at.insert(key, m.places.size());
      m.places.push_back({order, 0});
    }
    for (std::size_t i = 0; i < taken_.size(); ++i) {
      if (auto it = at.constFind(takenIds_[i]); it != at.cend()) {
        m.places[*it] = {nullptr, i};
      } else {
        at.insert(takenIds_[i], m.places.size());
        m.places.push_back({nullptr, i});
      }
    }
  }
  m.text.reserve(lastFrameBytes_ + lastFrameBytes_ / 8 + 64);
  m.text += R"({"type":"orders","orders":[)";
  return m;
}

bool LanRoom::writeSlice(ListMaking& m, std::size_t bytes) const {
  // Each entry as it is now: one that changes after its slice is written goes out in the list that follows.
  const std::size_t stop = bytes > std::numeric_limits<std::size_t>::max() - m.text.size()
                               ? std::numeric_limits<std::size_t>::max()
                               : m.text.size() + bytes;
  while (m.next < m.places.size() && m.text.size() < stop) {
    const ListMaking::Place& p = m.places[m.next];
    if (m.next++ > 0) m.text += ',';
    m.text += dumpOf(p.published ? *p.published : taken_[p.taken]);
  }
  if (m.next < m.places.size()) return false;
  m.text += "]}";
  return true;
}

std::string LanRoom::ordersFrame() {
  ListMaking m = startList();
  writeSlice(m, std::numeric_limits<std::size_t>::max());
  lastFrameBytes_ = m.text.size();
  return std::move(m.text);
}

Json LanRoom::everything() const {
  std::vector<const Json*> places;
  QHash<QString, std::size_t> at;
  for (const auto& [key, order] : published_) {
    at.insert(key, places.size());
    places.push_back(order.get());
  }
  for (const Json& e : taken_) {
    const QString key = idOf(e);
    if (auto it = at.constFind(key); it != at.cend())
      places[*it] = &e;
    else {
      at.insert(key, places.size());
      places.push_back(&e);
    }
  }
  Json list = Json::array();
  for (const Json* j : places) list.push_back(*j);
  return list;
}

void LanRoom::publishOrders(const std::vector<std::shared_ptr<Json>>& list) {
  for (const auto& order : list) {
    if (!order) continue;
    QString key = jr::textOr(*order, {"clientOrderId"});
    if (key.isEmpty()) key = jr::textOr(*order, {"_id"});
    if (key.isEmpty()) continue;
    auto it = std::find_if(published_.begin(), published_.end(), [&](const auto& p) { return p.first == key; });
    if (it != published_.end())
      it->second = order;
    else
      published_.emplace_back(key, order);
  }
  scheduleOrders();
}

void LanRoom::statusMessage(const Json& m) {
  setStatus(jr::textOr(m, {"clientOrderId", "cid", "orderId"}), jr::textOr(m, {"status"}).toLower(),
            jr::trueOnly(m, {"inferred"}));
}

void LanRoom::setStatus(const QString& id, const QString& status, bool inferred) {
  if (id.isEmpty() || status.isEmpty()) return;
  const QString current = statuses_.value(id).toLower();
  if (ladderRank(status) < ladderRank(current) && !inferred_.contains(id)) {
    say(id + QStringLiteral(" stays ") + current + QStringLiteral(" — a screen asked for ") + status +
        QStringLiteral(", which is behind it"));
    return;
  }
  // The store first: when it fails, the room's memory stays as it was. Only an order the hub took gets a journal
  // row: a row for any other id would later make that order look like one the hub had taken.
  const bool ours = seen_.contains(id);
  try {
    store_.inOne([&] {
      store_.queueStatus(id, status);
      if (ours) {
        Json meta = Json::object();
        meta["status"] = ss(status);
        if (status == QLatin1String("ready")) meta["readyAt"] = ss(isoUtc(clock_.nowMs()));
        store_.writeMeta(id, meta);
      }
    });
  } catch (const std::exception& e) {
    say(QStringLiteral("could not write the status of ") + id + QStringLiteral(" down: ") +
        QString::fromUtf8(e.what()));
    return;
  }
  statuses_.insert(id, status);
  if (inferred)
    inferred_.insert(id);
  else
    inferred_.remove(id);
  for (std::size_t i = 0; i < taken_.size(); ++i) {
    if (takenIds_[i] == id || jr::textOr(taken_[i], {"_id"}) == id) {
      taken_[i]["status"] = ss(status);
    }
  }
  for (auto& [key, order] : published_) {
    if (jr::textOr(*order, {"clientOrderId"}) == id || jr::textOr(*order, {"_id"}) == id)
      (*order)["status"] = ss(status);
  }
  scheduleOrders();
  emit statusSet(id, status);
}

void LanRoom::restore() {
  const std::int64_t start = callouts_->tradingDayStart();
  const std::vector<JournalRow> rows = store_.since(start);
  for (const JournalRow& row : rows) {
    if (!row.payload || !row.payload->is_object()) continue;
    seen_.insert(row.cid);
    Json entry = *row.payload;
    entry["clientOrderId"] = ss(row.cid);
    entry["paymentStatus"] = ss(paidOf(*row.payload));
    if (!takenIndex_.contains(row.cid)) takenIndex_.insert(row.cid, taken_.size());
    taken_.push_back(std::move(entry));
    takenIds_.push_back(row.cid);
  }
  QHash<QString, std::vector<std::size_t>> byId;
  for (std::size_t i = 0; i < takenIds_.size(); ++i) byId[takenIds_[i]].push_back(i);
  for (const JournalRow& row : rows) {
    if (!row.meta || !row.meta->is_object()) continue;
    const Json& meta = *row.meta;
    if (const Json* s = jr::field(meta, "status")) statuses_.insert(row.cid, jr::textOf(*s).toLower());
    const auto found = byId.constFind(row.cid);
    if (found == byId.cend()) continue;
    for (std::size_t i : *found) {
      if (const Json* s = jr::field(meta, "status")) taken_[i]["status"] = ss(jr::textOf(*s).toLower());
      if (const Json* c = jr::field(meta, "callout")) taken_[i]["callout"] = ss(jr::textOf(*c));
      if (const Json* p = jr::field(meta, "paymentStatus")) taken_[i]["paymentStatus"] = ss(jr::textOf(*p));
      if (const Json* c = jr::field(meta, "tabClosed")) taken_[i]["tabClosed"] = ss(jr::textOf(*c));
    }
  }
  for (auto& [id, doc] : store_.allTabs()) {
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& t) { return t.first == id; });
    if (it != tabs_.end())
      it->second = std::move(doc);
    else
      tabs_.emplace_back(id, std::move(doc));
  }
}

void LanRoom::tieSale(const Json* saleRef, const QString& id) {
  const QString ref = saleRef ? jr::textOf(*saleRef).trimmed() : QString();
  if (ref.isEmpty()) return;
  auto it = std::find_if(sales_.begin(), sales_.end(), [&](const auto& s) { return s.first == ref; });
  if (it != sales_.end())
    it->second = id;
  else
    sales_.emplace_back(ref, id);
  if (sales_.size() > static_cast<std::size_t>(kMaxSales)) sales_.erase(sales_.begin());
  const std::int64_t start = callouts_->tradingDayStart();
  bool changed = false;
  for (Json& t : store_.takings(start, start + kDayMs)) {
    if (!jr::textOr(t, {"id"}).startsWith(ref + u'-')) continue;
    const Json* orders = jr::field(t, "orders");
    if (orders && orders->is_array() && !orders->empty()) continue;
    if (!trimmedText(t, {"table"}).isEmpty()) continue;
    t["orders"] = Json::array({ss(id)});
    writeLine(t);
    changed = true;
  }
  if (changed) bookChanged();
}

QStringList LanRoom::tableOrders(const QString& table) {
  QStringList ids;
  for (const auto& [key, tab] : tabs_) {
    if (!tab.is_object()) continue;
    if (trimmedText(tab, {"tableNumber", "table"}).toUpper() != table) continue;
    const Json* rounds = jr::field(tab, "rounds");
    if (!rounds || !rounds->is_array()) continue;
    for (const Json& r : *rounds) {
      if (!r.is_object()) continue;
      const QString cid = jr::textOr(r, {"clientOrderId"});
      if (!cid.isEmpty() && !ids.contains(cid)) ids << cid;
    }
  }
  if (!ids.isEmpty()) return ids;
  QSet<QString> named;
  const std::int64_t start = callouts_->tradingDayStart();
  for (const Json& t : store_.takings(start, start + kDayMs)) {
    const Json* orders = jr::field(t, "orders");
    if (!orders || !orders->is_array()) continue;
    for (const Json& o : *orders) named.insert(jr::textOf(o));
  }
  for (const Json& e : taken_) {
    if (trimmedText(e, {"tableNumber", "table"}).toUpper() != table) continue;
    if (jr::textOr(e, {"status"}) == QLatin1String("cancelled")) continue;
    // A sitting let go still owing took nothing: a later payment at that table is the next party's.
    if (e.contains("tabClosed")) continue;
    const QString cid = idOf(e);
    if (!named.contains(cid)) ids << cid;
  }
  return ids;
}

}  // namespace tavrin::lan
