// Orders: taking one in (once per client id, numbered, joined to its table's sitting, or paid already), the list
// of active orders and the staff's list, status changes with each station's progress, paying, the service type
// and print reports.

#include "core/platform/clock.h"
#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

namespace tavrin::local::orders {

namespace {

const QString kOrders = QStringLiteral("orders");
const QString kSessions = QStringLiteral("tablesessions");

// How far along an order is: received, accepted, preparing, ready, delivered; -1 for a status off that road
// (cancelled, refunded), which no ladder orders.
int ladderRank(const QString& status) {
  static const QStringList road{QStringLiteral("received"), QStringLiteral("accepted"), QStringLiteral("preparing"),
                                QStringLiteral("ready"), QStringLiteral("delivered")};
  return int(road.indexOf(status));
}

const QStringList& statuses() {
  static const QStringList all{QStringLiteral("received"),  QStringLiteral("accepted"), QStringLiteral("preparing"),
                               QStringLiteral("ready"),     QStringLiteral("delivered"), QStringLiteral("cancelled"),
                               QStringLiteral("refunded")};
  return all;
}

std::optional<Json> sessionFor(Core& c, const Json& body) {
  if (const QString id = s(body, "sessionId"); !id.isEmpty()) {
    auto session = c.db().get(kSessions, id);
    if (session && s(*session, "status") == QLatin1String("open")) return session;
  }
  if (const QString client = s(body, "clientSessionId"); !client.isEmpty()) {
    for (Json& session : c.db().where(kSessions, QStringLiteral("clientSessionId"), client))
      if (s(session, "status") == QLatin1String("open")) return std::move(session);
  }
  const QString table = s(body, "tableNumber");
  if (s(body, "orderType") == QLatin1String("table") && !table.isEmpty() && table != QLatin1String("Counter") &&
      table != QLatin1String("?"))
    return c.openSessionAt(table);
  return std::nullopt;
}

// How far back an order may have been written and still be on the list (a day and two hours).
constexpr std::int64_t kListWindowMs = 93600 * 1000LL;

bool isActive(const Json& order, const QDateTime& now, const QDateTime& dayStart) {
  const QDateTime created = Core::instant(at(order, "createdAt")).value_or(now);
  const QDateTime last = Core::instant(at(order, "updatedAt")).value_or(created);
  const qint64 age = last.msecsTo(now);
  const QString status = s(order, "status");
  if (status == QLatin1String("received") || status == QLatin1String("accepted") ||
      status == QLatin1String("preparing") || status == QLatin1String("ready"))
    return created >= dayStart || age < 2 * 3600 * 1000LL;
  if (status == QLatin1String("cancelled")) return age < 15 * 60 * 1000LL;
  if (status == QLatin1String("delivered")) {
    if (s(order, "orderType") == QLatin1String("table")) return s(order, "paymentStatus") != QLatin1String("paid");
    return age < 18 * 3600 * 1000LL;
  }
  return false;
}

// The payments of a sale paid at the till ("paidWith": {"method", "amount", "tip"} each) when every one names its
// tender and an amount of 0 or more (and a tip of 0 or more) and together they make up `total` to the penny;
// otherwise none. Throws NotMoney for an amount, a tip or a sum whose pence are not finite.
std::vector<Json> paidParts(const Json& body, double total) {
  std::vector<Json> parts;
  double sum = 0;
  for (const Json& p : mapsOf(at(body, "paidWith"))) {
    const Json& amount = at(p, "amount");
    const Json& tip = at(p, "tip");
    if (s(p, "method").isEmpty() || !amount.is_number() || !(tip.is_null() || tip.is_number())) return {};
    if (!(keepable(n(amount)) >= 0) || !(keepable(p, "tip") >= 0)) return {};
    sum += n(amount);
    parts.push_back(p);
  }
  // A sum too large to keep in pence is refused by `money`; written so that no NaN could pass either.
  if (parts.empty() || !(std::abs(money(sum) - money(total)) <= 0.005)) return {};
  return parts;
}

Json newestFirst(std::vector<Json> orders, std::size_t most = std::size_t(-1)) {
  std::stable_sort(orders.begin(), orders.end(), [](const Json& a, const Json& b) {
    return jr::textOf(at(a, "createdAt")) > jr::textOf(at(b, "createdAt"));
  });
  Json list = Json::array();
  for (Json& o : orders) {
    if (list.size() >= most) break;
    list.push_back(std::move(o));
  }
  return list;
}

}  // namespace

Res create(Core& c, Req& req) {
  const Json body = req.map();
  if (body.empty()) return Res::bad(QStringLiteral("No order was sent."));
  Json items = Json::array();
  for (const Json& l : mapsOf(at(body, "items"))) items.push_back(Core::line(l));
  if (items.empty()) return Res::bad(QStringLiteral("An order needs at least one item."));

  QString id = s(body, "clientOrderId");
  if (id.isEmpty()) id = QStringLiteral("pos-") + QString::number(c.clock().nowMs()) + QLatin1Char('-') + c.db().randomHex(3);
  if (auto known = c.findOrder(id)) {
    return Res::json(200, Json{{"order", *known},
                               {"_id", at(*known, "_id")},
                               {"orderNumber", at(*known, "orderNumber")},
                               {"deduplicated", true}});
  }

  Json order = c.db().tx([&] {
    QString number = s(body, "callout");
    if (number.isEmpty()) number = s(body, "orderNumber");
    if (number.isEmpty()) number = c.nextNumber();
    const Json now = c.isoJson();
    Json doc = body;
    doc.erase("alreadyPaid");
    doc["_id"] = u8(id);
    doc["clientOrderId"] = u8(id);
    doc["orderNumber"] = u8(number);
    doc["items"] = items;
    doc["status"] = "received";
    const QString source = s(body, "source");
    doc["source"] = u8(source.isEmpty() ? QStringLiteral("pos") : source);
    doc["deviceName"] = "Till";
    doc["currency"] = "GBP";
    doc["createdAt"] = now;
    doc["statusHistory"] = Json::array({Json{{"status", "received"}, {"at", now}}});
    doc["payments"] = Json::array();
    doc["paymentStatus"] = "unpaid";
    for (const char* key : {"discountAmount", "serviceCharge"})
      if (!at(body, key).is_null()) doc[key] = keepable(body, key);
    if (at(body, "totalAmount").is_number())
      doc["totalAmount"] = money(n(body, "totalAmount"));
    else
      Core::recount(doc);

    if (isTrue(at(body, "alreadyPaid"))) {
      QString method = s(body, "paymentMethod");
      if (method.isEmpty()) method = QStringLiteral("cash");
      const QString cardRef = s(body, "cardRef");
      const QString takenBy = s(body, "takenBy");
      Json rows = Json::array();
      // The payments as the till took them, when it says and they make up the order's total; else one payment of
      // the whole total.
      for (const Json& part : paidParts(body, n(doc, "totalAmount"))) {
        const QString partMethod = s(part, "method");
        const bool card = partMethod.contains(QLatin1String("card"), Qt::CaseInsensitive);
        Json row = c.payment(partMethod, n(part, "amount"), n(part, "tip"), takenBy, Json(), card ? cardRef : QString());
        if (card) c.tieToCard(row, cardRef, id);
        rows.push_back(std::move(row));
      }
      if (rows.empty()) {
        Json row = c.payment(method, n(doc, "totalAmount"), n(body, "tipAmount"), takenBy, Json(), cardRef);
        if (method != QLatin1String("cash")) c.tieToCard(row, cardRef, id);
        rows.push_back(std::move(row));
      }
      doc["payments"] = std::move(rows);
      c.markPaid(doc, method);
    } else if (auto session = sessionFor(c, body)) {
      doc["sessionId"] = at(*session, "_id");
      listAt(*session, "orderIds").push_back(u8(id));
      (*session)["updatedAt"] = now;
      c.db().put(kSessions, *session);
    }
    c.saveOrder(doc);
    return doc;
  });
  const Json number = at(order, "orderNumber");
  return Res::json(201, Json{{"order", std::move(order)}, {"_id", u8(id)}, {"orderNumber", number}});
}

// The cursor of a list read: the moment (epoch ms) its orders were read at, given back as "since" by the next read.
// A cursor later than now (the clock went back) or older than the window an order stays on the list asks for the
// whole list again.
std::optional<std::int64_t> cursorOf(const QString& text, std::int64_t nowMs) {
  bool ok = false;
  const qlonglong since = text.trimmed().toLongLong(&ok);
  if (!ok || since <= 0 || since > nowMs || nowMs - since > kListWindowMs) return std::nullopt;
  return since;
}

// The orders of a list read as the answer needs them, each order once (the first read of an id counts): the id as
// the answer writes it, the id as text and the creation time as stored, one after another in blocks of texts, and
// each order's document only when the answer carries the documents. The blocks are filled one after another and
// never moved: a busy day's listing is written once, not copied again each time a buffer doubles.
class Listing {
 public:
  explicit Listing(bool withDocs) : withDocs_(withDocs) {}

  // `rowid` is the order's place in insertion order, for the orders read by write time; once `thenAsTheyCome` is
  // called, the orders added after are placed as they come, after all of those.
  void add(const std::string& idText, const std::string& key, const std::string& createdAt, std::string&& doc,
           std::int64_t rowid) {
    if (lists(key)) return;
    const auto i = std::uint32_t(entries_.size());
    const std::size_t size = idText.size() + key.size() + createdAt.size();
    char* at = room(size);
    std::memcpy(at, idText.data(), idText.size());
    std::memcpy(at + idText.size(), key.data(), key.size());
    std::memcpy(at + idText.size() + key.size(), createdAt.data(), createdAt.size());
    entries_.push_back(Entry{at, std::uint32_t(idText.size()), std::uint32_t(key.size()),
                             std::uint32_t(createdAt.size()), asTheyCome_, asTheyCome_ ? std::int64_t(i) : rowid});
    if (withDocs_) docs_.push_back(std::move(doc));
    remember(i);
  }
  void thenAsTheyCome() { asTheyCome_ = true; }
  // Whether an order of this id (as text) is on the list.
  bool lists(std::string_view key) const {
    if (slots_.empty()) return false;
    for (std::size_t at = hashOf(key) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] < 0) return false;
      if (this->key(std::uint32_t(slots_[at])) == key) return true;
    }
  }
  std::uint32_t size() const { return std::uint32_t(entries_.size()); }
  std::string_view idText(std::uint32_t i) const { return {entries_[i].at, entries_[i].idSize}; }
  std::string& doc(std::uint32_t i) { return withDocs_ ? docs_[i] : noDoc_; }
  // The orders newest first by their creation time as stored (as texts); orders of the same time in insertion
  // order, those placed as they came after the others.
  std::vector<std::uint32_t> newestFirst() const {
    std::vector<std::uint32_t> order(entries_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      const int c = createdAt(a).compare(createdAt(b));
      if (c != 0) return c > 0;
      const Entry& x = entries_[a];
      const Entry& y = entries_[b];
      return x.late != y.late ? y.late : x.place < y.place;
    });
    return order;
  }

 private:
  struct Entry {
    const char* at;  // where its texts start
    std::uint32_t idSize, keySize, createdSize;
    bool late;           // added after `thenAsTheyCome`
    std::int64_t place;  // the rowid, or the order it came in when late
  };
  static constexpr std::size_t kBlock = 32 * 1024;
  static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  std::string_view key(std::uint32_t i) const { return {entries_[i].at + entries_[i].idSize, entries_[i].keySize}; }
  std::string_view createdAt(std::uint32_t i) const {
    const Entry& e = entries_[i];
    return {e.at + e.idSize + e.keySize, e.createdSize};
  }
  // `size` bytes at the end of the last block, or in a new one (of their own when larger than a block).
  char* room(std::size_t size) {
    if (blocks_.empty() || kBlock - used_ < size) {
      blocks_.push_back(std::make_unique<char[]>(std::max(kBlock, size)));
      used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    used_ += size;
    return at;
  }
  // An open-addressed table of the entries by id, kept at most half full.
  void remember(std::uint32_t i) {
    if ((entries_.size()) * 2 > slots_.size()) {
      std::vector<std::int32_t> grown(std::max<std::size_t>(64, slots_.size() * 2), -1);
      slots_.swap(grown);
      for (std::uint32_t k = 0; k < i; ++k) place(k);
    }
    place(i);
  }
  void place(std::uint32_t i) {
    std::size_t at = hashOf(key(i)) & (slots_.size() - 1);
    while (slots_[at] >= 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = std::int32_t(i);
  }

  bool withDocs_;
  bool asTheyCome_ = false;
  std::deque<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
  std::deque<std::string> docs_;
  std::string noDoc_;
  std::vector<std::int32_t> slots_;
};

Res list(Core& c, Req& req) {
  if (req.q("view") == QLatin1String("all")) {
    bool ok = false;
    const qlonglong asked = req.q("limit").trimmed().toLongLong(&ok);
    const qlonglong limit = ok ? std::clamp<qlonglong>(asked, 1, 300) : 100;
    return Res::json(200, newestFirst(c.db().latest(limit)));
  }
  // The list is polled by the till's feed: the orders go out as they are stored, judged by a few fields that
  // SQLite reads, so a busy day is not decoded and encoded again at every poll.
  //
  // A read that asks with "since" is answered as {"version", "full", "ids", "orders"}: "ids" every order on the list
  // now, in the list's order, and "orders" only those written since its cursor (all of them when "full"); "version"
  // is the cursor of the next read. A read without "since" is answered with the plain list, as before.
  static const std::vector<const char*> fields{"_id", "status", "createdAt", "updatedAt", "orderType",
                                               "paymentStatus"};
  const bool cursorRead = req.hasQ("since");
  const std::int64_t nowMs = c.clock().nowMs();
  const std::optional<std::int64_t> since = cursorRead ? cursorOf(req.q("since"), nowMs) : std::nullopt;
  // Only a whole answer needs the documents of every order here; the others are read once the list is known.
  const bool withJson = !since;
  // Compared as UTC moments: a local time would look up the time zone at every comparison.
  const QDateTime now = c.now().toUTC();
  const QDateTime dayStart = Core::dayStart(now, c.dayStartHour()).toUTC();
  // Each order on the list as little as the answer needs: a busy day's rows are read one at a time, and what is kept
  // of each (the id as the answer writes it, the id as text and the creation time as stored) is written into one
  // buffer of texts; a busy day's read then stands in memory as those few texts, not as an object of each order.
  Listing listing(withJson);
  const ShopDb::EachStored take = [&](ShopDb::Stored& o) {
    if (!isActive(o.fields, now, dayStart)) return;
    const Json& created = at(o.fields, "createdAt");
    listing.add(at(o.fields, "_id").dump(), s(o.fields, "_id").toStdString(),
                created.is_string() ? created.get_ref<const std::string&>() : jr::textOf(created).toStdString(),
                std::move(o.json), o.rowid);
  };
  // Read by write time, as the index holds them (SQLite keeps none of the rows for a sort); the listing puts the
  // orders of one moment back in insertion order. The open sittings' orders come after, as they are read.
  c.db().storedTouchedSinceByTime(kOrders, nowMs - kListWindowMs, fields, withJson, take);
  listing.thenAsTheyCome();
  for (const Json& session : c.db().where(kSessions, QStringLiteral("status"), QStringLiteral("open"))) {
    const QString sid = s(session, "_id");
    if (sid.isEmpty()) continue;
    c.db().storedWhere(kOrders, "sessionId", sid, fields, withJson, take);
  }
  const std::vector<std::uint32_t> order = listing.newestFirst();
  // What changed since the cursor and is on the list now, by id.
  std::unordered_map<std::string, std::string> changed;
  if (since)
    c.db().storedTouchedSinceByTime(kOrders, *since, {"_id"}, true, [&](ShopDb::Stored& o) {
      if (listing.lists(s(o.fields, "_id").toStdString())) changed.insert_or_assign(at(o.fields, "_id").dump(), std::move(o.json));
    });
  // The answer is written into one buffer sized for it, each order's text let go once it is in: a busy day's list
  // stands in memory once, not as the rows, a list of them and the answer around it.
  qsizetype size = 64;
  for (std::uint32_t i = 0; i < listing.size(); ++i)
    size += qsizetype(since ? listing.idText(i).size() : listing.doc(i).size()) + 1;
  for (const auto& [id, json] : changed) size += qsizetype(json.size()) + 1;
  QByteArray body;
  body.reserve(size);
  if (cursorRead) {
    // The ids are written as they stand: a busy day's ids as a JSON list would take several times their text.
    body += "{\"version\":" + QByteArray::number(qint64(nowMs)) + ",\"full\":" +
            QByteArray(since ? "false" : "true") + ",\"ids\":[";
    if (since)
      for (std::size_t k = 0; k < order.size(); ++k) {
        if (k) body += ',';
        const std::string_view id = listing.idText(order[k]);
        body.append(id.data(), qsizetype(id.size()));
      }
    body += "],\"orders\":";
  }
  body += '[';
  bool first = true;
  auto add = [&](std::string& json) {
    if (!first) body += ',';
    first = false;
    body.append(json.data(), qsizetype(json.size()));
    std::string().swap(json);
  };
  // In the list's order: every order of a whole answer, else those that changed.
  for (const std::uint32_t i : order) {
    if (!since) {
      add(listing.doc(i));
    } else if (!changed.empty()) {
      if (const auto it = changed.find(std::string(listing.idText(i))); it != changed.end()) add(it->second);
    }
  }
  body += ']';
  if (cursorRead) body += '}';
  return Res::jsonText(200, std::move(body));
}

Res staffOrders(Core& c, Req&) {
  const QDateTime now = c.now().toUTC();
  const QDateTime dayStart = Core::dayStart(now, c.dayStartHour()).toUTC();
  std::vector<Json> today;
  for (Json& o : c.db().touchedSince(kOrders, dayStart.toMSecsSinceEpoch()))
    if (Core::instant(at(o, "createdAt")).value_or(now) >= dayStart) today.push_back(std::move(o));
  return Res::json(200, newestFirst(std::move(today), 30));
}

Res setStatus(Core& c, Req& req) {
  auto order = c.findOrder(req.param("id"));
  if (!order) return Res::bad(QStringLiteral("Order not found."), 404);
  const Json body = req.map();
  const QString status = s(body, "status");
  if (!statuses().contains(status))
    return Res::bad(QStringLiteral("Unknown status \"") + status + QStringLiteral("\"."));
  const QString present = s(*order, "status");
  if (Core::dead(*order) && status != present && !isTrue(at(body, "undo")))
    return Res::bad(QStringLiteral("This order is already ") + present + QLatin1Char('.'), 409);

  Json& doc = *order;
  const QString station = s(body, "station");
  const bool byStation =
      !station.isEmpty() && status != QLatin1String("cancelled") && status != QLatin1String("refunded");
  // Two screens can send the same step and their changes arrive in either order (a kitchen's own "ready" and a hub's
  // "preparing" passed on late): a status behind where the order (or its station) stands is not taken, unless it is
  // a take-back someone made on purpose. The order is answered as it stands.
  if (!isTrue(at(body, "undo"))) {
    QString standing = present;
    if (byStation)
      if (const QString own = s(at(doc, "stationStatus"), u8(station)); !own.isEmpty()) standing = own;
    if (ladderRank(status) >= 0 && ladderRank(status) < ladderRank(standing)) return Res::json(200, doc);
  }
  const Json now = c.isoJson();
  const QString by = s(body, "by");
  if (byStation) {
    Json& progress = mapAt(doc, "stationStatus");
    progress[u8(station)] = u8(status);
    bool everyStation = true;
    for (const Json& l : mapsOf(at(doc, "items"))) {
      QString st = s(l, "station");
      if (st.isEmpty()) st = QStringLiteral("kitchen");
      if (s(progress, u8(st)) != status) everyStation = false;
    }
    if (everyStation) doc["status"] = u8(status);
  } else {
    doc["status"] = u8(status);
  }
  Json step = Json{{"status", u8(status)}, {"at", now}};
  if (!by.isEmpty()) step["byStaffId"] = u8(by);
  listAt(doc, "statusHistory").push_back(std::move(step));
  Json reached = Json{{"at", now}};
  if (!by.isEmpty()) reached["by"] = u8(by);
  mapAt(doc, "steps")[u8(status)] = std::move(reached);
  if (status == QLatin1String("ready")) doc["readyAt"] = now;
  if (status == QLatin1String("delivered")) doc["deliveredAt"] = now;
  if (const QString reason = s(body, "reason"); status == QLatin1String("cancelled") && !reason.isEmpty())
    doc["cancelReason"] = u8(reason);
  if (const QString note = s(body, "note"); !note.isEmpty()) doc["statusNote"] = u8(note);
  c.saveOrder(doc);
  return Res::json(200, doc);
}

Res pay(Core& c, Req& req) {
  auto order = c.findOrder(req.param("id"));
  if (!order) return Res::bad(QStringLiteral("Order not found."), 404);
  Json& doc = *order;
  if (s(doc, "paymentStatus") == QLatin1String("paid"))
    return Res::bad(QStringLiteral("This order has already been paid."), 409);
  const Json body = req.map();
  QString method = s(body, "paymentMethod");
  if (method.isEmpty()) method = QStringLiteral("cash");
  const bool service = at(body, "serviceCharge").is_number();
  const bool discount = at(body, "discount").is_number();
  if (service) doc["serviceCharge"] = keepable(body, "serviceCharge");
  if (discount) {
    doc["discountAmount"] = keepable(body, "discount");
    if (const QString reason = s(body, "discountReason"); !reason.isEmpty()) doc["discountReason"] = u8(reason);
  }
  if (service || discount) Core::recount(doc);
  if (const double owed = Core::owedOf(doc); owed > 0) listAt(doc, "payments").push_back(c.payment(method, owed));
  c.markPaid(doc, method);
  c.saveOrder(doc);
  return Res::json(200, doc);
}

Res serviceType(Core& c, Req& req) {
  auto order = c.findOrder(req.param("id"));
  if (!order) return Res::bad(QStringLiteral("Order not found."), 404);
  const Json body = req.map();
  const QString type = s(body, "orderType");
  if (type != QLatin1String("table") && type != QLatin1String("collection"))
    return Res::bad(QStringLiteral("orderType must be table or collection."));
  Json& doc = *order;
  doc["orderType"] = u8(type);
  if (has(body, "tableNumber")) doc["tableNumber"] = at(body, "tableNumber");
  const bool eatIn = type == QLatin1String("table");
  Json lines = Json::array();
  for (Json l : mapsOf(at(doc, "items"))) {
    l["eatIn"] = eatIn;
    if (const QString itemId = s(l, "foodItemId"); !itemId.isEmpty()) {
      if (auto item = c.db().get(QStringLiteral("fooditems"), itemId)) {
        const double price = eatIn || !at(*item, "takeawayPrice").is_number() ? n(*item, "price")
                                                                              : n(*item, "takeawayPrice");
        if (price > 0) l["unitPrice"] = price;
      }
    }
    lines.push_back(Core::line(l));
  }
  doc["items"] = std::move(lines);
  if (s(doc, "paymentStatus") != QLatin1String("paid")) Core::recount(doc);
  c.saveOrder(doc);
  return Res::json(200, doc);
}

Res printed(Core& c, Req& req) {
  if (auto order = c.findOrder(req.param("id"))) {
    const Json body = req.map();
    QString station = s(body, "station");
    if (station.isEmpty()) station = QStringLiteral("kitchen");
    mapAt(*order, "prints")[u8(station)] = Json{{"status", u8(jr::textOf(at(body, "status")))}, {"at", c.isoJson()}};
    c.saveOrder(*order);
  }
  return Res::ok();
}

}  // namespace tavrin::local::orders
