// The day's order work: taking an order (journalled, numbered and queued for the cloud in one transaction before
// anyone is told), repeats, the kitchen stations old screens leave out, the list every screen is shown, the
// status ladder of each order and each station, and the rebuild after a restart.

#include "lan/hub_day.h"

#include "core/platform/clock.h"
#include "lan/lan_callout.h"
#include "lan/lan_menu.h"
#include "lan/lan_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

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

HubDay::HubDay(Log log, OrderHook onTook, LanStore& store, const Clock& clock)
    : log_(std::move(log)), onTook_(std::move(onTook)), store_(store), clock_(clock) {
  menu_ = std::make_unique<LanMenu>(store_, clock_);
  callouts_ = std::make_unique<LanCallout>(store_, clock_);
}

HubDay::~HubDay() = default;

void HubDay::say(const QString& sentence) const {
  if (log_) log_(QStringLiteral("LAN: ") + sentence);
}

void HubDay::broadcast(const Json& message) const {
  if (outlets_.broadcast) outlets_.broadcast(message);
}

void HubDay::ordersChanged() const {
  if (outlets_.ordersChanged) outlets_.ordersChanged();
}

std::optional<Json> HubDay::handle(const QString& type, const Json& m, const QString& device, bool& known) {
  known = true;
  if (type == QLatin1String("status"))
    statusMessage(m);
  else if (type == QLatin1String("tab"))
    tab(m);
  else if (type == QLatin1String("getMenu")) {
    if (menu_->hasMenu()) return menu_->asMessage();
  } else if (type == QLatin1String("dayOrdersGet"))
    return dayOrdersAnswer(jr::text(m, {"day"}));
  else if (type == QLatin1String("taken")) {
    if (const Json* p = jr::field(m, "payment")) taken(*p);
  } else if (type == QLatin1String("takingRefunded"))
    takingRefunded(m);
  else if (type == QLatin1String("receiptPrinted"))
    receiptPrinted(m, device);
  else if (type == QLatin1String("takingsGet"))
    return takingsAnswer(jr::text(m, {"day"}));
  else if (type == QLatin1String("mirror") || type == QLatin1String("forwarded")) {
    // A standby's word of the orders its own hub took and delivered: the standby keeps the mirror, not the acting
    // hub. The number its hub gave (a screen fell back to it) is one this hub does not give again.
    if (type == QLatin1String("mirror")) followMirrored(m);
  } else if (type == QLatin1String("disableItem") || type == QLatin1String("enableItem"))
    markSoldOut(jr::textOr(m, {"id", "itemId"}), type == QLatin1String("disableItem"));
  else
    known = false;
  return std::nullopt;
}

void HubDay::followMirrored(const Json& m) {
  const Json* payload = jr::field(m, "payload");
  if (!payload || !payload->is_object()) return;
  bool whole = false;
  const int callout = jr::textOr(*payload, {"callout"}).toInt(&whole);
  if (!whole) return;
  try {
    callouts_->follow(callout);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not keep the number a standby gave: ") + QString::fromUtf8(e.what()));
  }
}

Json HubDay::entryOf(const Json& payload, const QString& id, const QString& callout, const QString& from) const {
  // A long day holds many entries: each is made with just the room its members need, the payload's members and
  // those added here that it does not have.
  static constexpr const char* kAdded[] = {"_id",    "orderNumber",   "clientOrderId", "callout",
                                           "status", "paymentStatus", "createdAt",     "from"};
  Json entry = Json::object();
  if (payload.is_object()) {
    const auto& members = payload.get_ref<const Json::object_t&>();
    std::size_t room = members.size();
    for (const char* key : kAdded) room += payload.contains(key) ? 0 : 1;
    auto& into = entry.get_ref<Json::object_t&>();
    into.reserve(room);
    for (const auto& member : members) into.emplace_back(member);
  }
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

QString HubDay::calloutOf(const QString& id) const {
  const auto pos = takenIndex_.constFind(id);
  return pos == takenIndex_.cend() ? QString() : jr::textOr(taken_[*pos], {"callout"});
}

Json HubDay::againOf(const QString& id) const {
  Json again = Json::object();
  again["type"] = "ack";
  again["clientOrderId"] = ss(id);
  const auto pos = takenIndex_.constFind(id);
  // An order of an earlier trading day has no callout today.
  again["callout"] = pos != takenIndex_.cend() ? Json(ss(jr::textOr(taken_[*pos], {"callout"}))) : Json(nullptr);
  again["again"] = true;
  return again;
}

QString HubDay::journalNew(const QString& id, const Json& payload, const QString& from) {
  const QString callout = callouts_->issue();
  store_.writeOrder(id, payload, Json{{"callout", ss(callout)}, {"ticket", "due"}, {"from", ss(from)}});
  store_.queueCreate(id);
  return callout;
}

namespace {

// The payment an order carries from a card machine of its screen's own: its provider reference and amount.
std::optional<std::pair<QString, double>> ownCardPayment(const Json& payload) {
  const Json* payment = jr::field(payload, "payment");
  if (!payment || !payment->is_object()) return std::nullopt;
  const QString ref = trimmedText(*payment, {"providerRef"});
  const Json* amount = jr::field(*payment, "amount");
  if (ref.isEmpty() || !amount || !amount->is_number()) return std::nullopt;
  const double money = amount->get<double>();
  if (!std::isfinite(money) || money <= 0.004) return std::nullopt;
  return std::make_pair(ref, money);
}

}  // namespace

bool HubDay::bookPaymentOf(const QString& id, const Json& payload, const QString& from) {
  if (!ownCardPayment(payload)) return false;
  const std::int64_t now = clock_.nowMs();
  // One booking per payment: a payment some till has already told the hub of is not booked again.
  QSet<QString> booked = bookedReferences(now - kDayMs, now + kDayMs);
  return bookPaymentOf(id, payload, from, now, booked);
}

QSet<QString> HubDay::bookedReferences(std::int64_t fromMs, std::int64_t toMs) const {
  QSet<QString> booked;
  for (const Json& t : store_.takings(fromMs, toMs))
    if (const QString ref = jr::textOr(t, {"providerRef"}); !ref.isEmpty()) booked.insert(ref);
  return booked;
}

bool HubDay::bookPaymentOf(const QString& id, const Json& payload, const QString& from, std::int64_t atMs,
                           QSet<QString>& booked) {
  const auto paid = ownCardPayment(payload);
  if (!paid || booked.contains(paid->first)) return false;
  const QString& ref = paid->first;
  const double money = paid->second;
  const Json& payment = *jr::field(payload, "payment");
  const std::int64_t now = atMs;
  Json line = Json::object();
  line["id"] = ss(QStringLiteral("order-") + id);
  line["kind"] = "taken";
  line["at"] = ss(isoUtc(now));
  line["amount"] = money;
  line["method"] = ss(jr::textOr(payment, {"method"}, QStringLiteral("card")));
  line["provider"] = ss(jr::textOr(payment, {"provider"}));
  line["providerRef"] = ss(ref);
  line["label"] = ss(jr::textOr(payload, {"deviceName"}, from));
  line["table"] = "";
  line["staff"] = "";
  line["device"] = ss(from);
  line["orders"] = Json::array({ss(id)});
  store_.writeTaking(jr::textOf(line["id"]), now, line);
  booked.insert(ref);
  return true;
}

void HubDay::bookListedPayments(const std::vector<std::shared_ptr<Json>>& list) {
  const std::int64_t start = callouts_->tradingDayStart();
  std::vector<std::pair<QString, const Json*>> fresh;
  for (const auto& order : list) {
    if (!order || !order->is_object()) continue;
    const QString id = listedKeyOf(*order);
    // An order the hub took booked its payment as it took it.
    if (id.isEmpty() || seen_.contains(id) || listedBooked_.contains(id) || !ownCardPayment(*order)) continue;
    // Only today's: an order of an earlier trading day belongs to that day's book.
    const auto created = jr::time(*order, {"createdAt"});
    if (!created || created->toMSecsSinceEpoch() < start) {
      listedBooked_.insert(id);
      continue;
    }
    fresh.emplace_back(id, order.get());
  }
  if (fresh.empty()) return;
  bool any = false;
  try {
    store_.inOne([&] {
      any = false;
      QSet<QString> booked = bookedReferences(start - kDayMs, start + 2 * kDayMs);
      for (const auto& [id, order] : fresh) {
        const QString from = jr::textOr(*order, {"deviceName", "source"});
        const std::int64_t at = jr::time(*order, {"createdAt"})->toMSecsSinceEpoch();
        any = bookPaymentOf(id, *order, from, at, booked) || any;
      }
    });
  } catch (const std::exception& e) {
    // Tried again with the next list.
    say(QStringLiteral("could not book the card payments of the orders the records hold: ") +
        QString::fromUtf8(e.what()));
    return;
  }
  for (const auto& [id, order] : fresh) listedBooked_.insert(id);
  if (any) bookChanged();
}

std::optional<Json> HubDay::takenAlready(const QString& id) const {
  if (seen_.contains(id)) return againOf(id);
  if (const auto at = publishedAt_.constFind(id); at != publishedAt_.cend())
    if (const auto& order = published_[*at].second) {
      QString callout = jr::textOr(*order, {"callout"});
      if (callout.isEmpty()) callout = jr::textOr(*order, {"orderNumber"});
      return heldOf(id, callout);
    }
  if (heldElsewhere_)
    if (const std::optional<QString> callout = heldElsewhere_(id)) return heldOf(id, *callout);
  return std::nullopt;
}

QString HubDay::listedKeyOf(const Json& order) {
  const QString cid = jr::textOr(order, {"clientOrderId"});
  return cid.isEmpty() ? jr::textOr(order, {"_id"}) : cid;
}

Json HubDay::heldOf(const QString& id, const QString& callout) {
  Json held = Json::object();
  held["type"] = "ack";
  held["clientOrderId"] = ss(id);
  held["callout"] = callout.isEmpty() ? Json(nullptr) : Json(ss(callout));
  held["again"] = true;
  return held;
}

void HubDay::take(std::vector<ArrivedOrder>& batch, const std::function<void(std::size_t, const Json&)>& answer) {
  std::vector<QString> callouts(batch.size());
  std::vector<char> booked(batch.size(), 0);   // the order brought its payment into the day book
  std::vector<char> earlier(batch.size(), 0);  // taken on an earlier trading day: a repeat, nothing is written
  std::vector<char> unread(batch.size(), 0);   // the look-up for an earlier copy failed
  std::vector<std::function<void()>> actions;
  std::vector<std::size_t> actionOf(batch.size(), SIZE_MAX);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (batch[i].repeat) continue;
    actionOf[i] = actions.size();
    actions.push_back([this, &batch, &callouts, &booked, &earlier, &unread, i] {
      booked[i] = 0;
      if (takenBefore(batch[i].id, unread[i])) {
        earlier[i] = 1;
      } else {
        callouts[i] = journalNew(batch[i].id, batch[i].payload, batch[i].from);
        booked[i] = bookPaymentOf(batch[i].id, batch[i].payload, batch[i].from) ? 1 : 0;
      }
    });
  }
  std::vector<std::optional<QString>> failures;
  try {
    store_.inOneEach(actions, failures);
  } catch (const std::exception& e) {
    failures.assign(actions.size(), QString::fromUtf8(e.what()));
  }

  // Every answer first, then the entries of the orders taken, then the list, then the rest of each order's road: the
  // last link of the turn hears of its order without waiting for the entries of all the others to be made. A repeat
  // of an order taken earlier in the turn is answered from its entry, so the entries waiting are made before it.
  const Json notWritten{{"type", "nack"}, {"reason", "not written down"}};
  std::vector<std::size_t> taken;
  std::size_t entered = 0;  // the orders of `taken` whose entries have been made
  const auto makeEntries = [&] {
    for (; entered < taken.size(); ++entered) {
      const ArrivedOrder& in = batch[taken[entered]];
      takeCommitted(in.id, in.payload, callouts[taken[entered]], in.from, {});
    }
  };
  for (std::size_t i = 0; i < batch.size(); ++i) {
    ArrivedOrder& in = batch[i];
    if (in.repeat) {
      makeEntries();
      answer(i, seen_.contains(in.id) ? againOf(in.id) : notWritten);
      continue;
    }
    if (const auto& failure = failures[actionOf[i]]) {
      say(unread[i] ? notLookedUp(in.id, *failure)
                    : QStringLiteral("could not write ") + in.id + QStringLiteral(" down: ") + *failure);
      answer(i, notWritten);
      continue;
    }
    if (earlier[i]) {
      seen_.insert(in.id);
      answer(i, againOf(in.id));
      continue;
    }
    Json ack = Json::object();
    ack["type"] = "ack";
    ack["clientOrderId"] = ss(in.id);
    ack["callout"] = ss(callouts[i]);
    answer(i, ack);
    taken.push_back(i);
  }
  makeEntries();
  if (!taken.empty()) ordersChanged();
  if (std::any_of(taken.begin(), taken.end(), [&](std::size_t i) { return booked[i] != 0; })) bookChanged();
  for (std::size_t i : taken) {
    const ArrivedOrder& in = batch[i];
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

void HubDay::takeCommitted(const QString& id, const Json& payload, const QString& callout, const QString& from,
                            const QString& source) {
  seen_.insert(id);
  Json entry = entryOf(payload, id, callout, from);
  if (!source.isEmpty()) entry["source"] = ss(source);
  takenIndex_.insert(id, taken_.size());
  taken_.push_back(std::move(entry));
  takenIds_.push_back(id);
}

bool HubDay::takenBefore(const QString& id, char& unread) {
  try {
    return store_.hasOrder(id);
  } catch (...) {
    unread = 1;
    throw;
  }
}

bool HubDay::takeLocal(Json payload, const QString& id) {
  if (id.isEmpty()) return false;
  if (seen_.contains(id)) return true;
  if (!payload.is_object()) payload = Json::object();
  // The look-up of an earlier copy and the write in one transaction, as for the orders of the links.
  QString callout;
  bool earlier = false;
  char unread = 0;
  try {
    store_.inOne([&] {
      earlier = takenBefore(id, unread);
      if (!earlier) callout = journalNew(id, payload, QStringLiteral("this till"));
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
  ordersChanged();
  say(QStringLiteral("order ") + id + QStringLiteral(" rung here — called ") + callout);
  tieSale(jr::field(payload, "saleRef"), id);
  if (onTook_) onTook_(payload, id, QStringLiteral("this till"));
  return true;
}

void HubDay::stationise(Json& payload) {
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

// The order list being written out: where each entry comes from and how far the writing has come.
class HubDay::ListMaking : public OrderListSlices {
 public:
  struct Place {
    std::shared_ptr<Json> published;  // null for a taken order
    std::size_t taken = 0;            // its index in the taken orders
  };
  explicit ListMaking(const HubDay& day) : day_(day) {}

  bool writeSlice(std::size_t bytes) override {
    // Each entry as it is now: one that changes after its slice is written goes out in the list that follows.
    const std::size_t stop = bytes > std::numeric_limits<std::size_t>::max() - text.size()
                                 ? std::numeric_limits<std::size_t>::max()
                                 : text.size() + bytes;
    while (next < places.size() && text.size() < stop) {
      const Place& p = places[next];
      if (next++ > 0) text += ',';
      if (p.published)
        text += dumpOf(*p.published);
      else
        text += day_.takenText(p.taken);
    }
    if (next < places.size()) return false;
    text += "]}";
    day_.lastFrameBytes_ = text.size();
    return true;
  }

  std::vector<Place> places;
  std::size_t next = 0;

 private:
  const HubDay& day_;
};

const std::string& HubDay::takenText(std::size_t i) const {
  if (takenText_.size() < taken_.size()) takenText_.resize(taken_.size());
  std::string& text = takenText_[i];
  if (text.empty()) text = dumpOf(taken_[i]);  // an entry's text is never empty ("{}" at the least)
  return text;
}

std::unique_ptr<OrderListSlices> HubDay::startList() const {
  // The published orders first, each replaced in its place by the taken order of the same key; then the taken
  // orders no published one stands for. Each taken entry's text is kept from the list before unless it changed.
  auto m = std::make_unique<ListMaking>(*this);
  m->places.reserve(published_.size() + taken_.size());
  if (published_.empty()) {
    for (std::size_t i = 0; i < taken_.size(); ++i) m->places.push_back({nullptr, i});
  } else {
    QHash<QString, std::size_t> at;
    for (const auto& [key, order] : published_) {
      at.insert(key, m->places.size());
      m->places.push_back({order, 0});
    }
    for (std::size_t i = 0; i < taken_.size(); ++i) {
      if (auto it = at.constFind(takenIds_[i]); it != at.cend()) {
        m->places[*it] = {nullptr, i};
      } else {
        at.insert(takenIds_[i], m->places.size());
        m->places.push_back({nullptr, i});
      }
    }
  }
  m->text.reserve(lastFrameBytes_ + lastFrameBytes_ / 8 + 64);
  m->text += R"({"type":"orders","orders":[)";
  return m;
}

Json HubDay::everything() const {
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

void HubDay::publishOrders(const std::vector<std::shared_ptr<Json>>& list) {
  for (const auto& order : list) {
    if (!order) continue;
    const QString key = listedKeyOf(*order);
    if (key.isEmpty()) continue;
    std::shared_ptr<Json> held = order;
    // A payment this hub saw stays on the order until a list says it is paid too.
    if (const auto marks = publishedMarks_.constFind(key); marks != publishedMarks_.cend()) {
      if (jr::textOr(*order, {"paymentStatus"}) == QLatin1String("paid")) {
        publishedMarks_.erase(marks);
      } else {
        held = std::make_shared<Json>(*order);
        for (auto mark = marks->begin(); mark != marks->end(); ++mark) (*held)[mark.key()] = mark.value();
      }
    }
    // So does a status this hub accepted until a list has caught up with it: the records answer a read made just
    // before the change with the order as it stood, and a collected order that then leaves their live list would
    // stay on the board as ready.
    if (const auto status = statuses_.constFind(key); status != statuses_.cend() && !inferred_.contains(key))
      if (ladderRank(*status) > ladderRank(jr::textOr(*held, {"status"}).toLower())) {
        if (held == order) held = std::make_shared<Json>(*order);
        (*held)["status"] = ss(*status);
        if (const auto stations = stations_.constFind(key); stations != stations_.cend())
          (*held)["stationStatus"] = *stations;
      }
    if (const auto at = publishedAt_.constFind(key); at != publishedAt_.cend()) {
      published_[*at].second = std::move(held);
    } else {
      publishedAt_.insert(key, published_.size());
      published_.emplace_back(key, std::move(held));
    }
  }
  try {
    bookListedPayments(list);
  } catch (const std::exception& e) {
    say(QStringLiteral("could not read the card payments of the orders the records hold: ") +
        QString::fromUtf8(e.what()));
  }
  ordersChanged();
}

void HubDay::statusMessage(const Json& m) {
  StatusAsk ask;
  ask.id = jr::textOr(m, {"clientOrderId", "cid", "orderId"});
  ask.status = jr::textOr(m, {"status"}).toLower();
  ask.station = jr::textOr(m, {"station"});
  ask.inferred = jr::trueOnly(m, {"inferred"});
  ask.undo = jr::trueOnly(m, {"undo"});
  setStatus(ask);
}

void HubDay::setStatus(const QString& id, const QString& status, bool inferred) {
  StatusAsk ask;
  ask.id = id;
  ask.status = status;
  ask.inferred = inferred;
  setStatus(ask);
}

namespace {

// The kitchen stations an order's lines belong to, in lower case: a line without one is the kitchen's, a line of
// the station "none" is nobody's.
QStringList stationsOf(const Json* order) {
  QStringList out;
  const Json* items = order ? jr::field(*order, "items") : nullptr;
  if (!items || !items->is_array()) return out;
  for (const Json& item : *items) {
    QString station = item.is_object() ? trimmedText(item, {"station"}).toLower() : QString();
    if (station.isEmpty()) station = QStringLiteral("kitchen");
    if (station == QLatin1String("none") || out.contains(station)) continue;
    out << station;
  }
  return out;
}

bool wholeOrderOnly(const QString& status) {
  return status == QLatin1String("cancelled") || status == QLatin1String("refunded");
}

}  // namespace

const Json* HubDay::shownOrder(const QString& id) const {
  if (const auto pos = takenIndex_.constFind(id); pos != takenIndex_.cend()) return &taken_[*pos];
  for (const auto& [key, order] : published_)
    if (key == id || jr::textOr(*order, {"_id"}) == id) return order.get();
  return nullptr;
}

void HubDay::applyStatus(const QString& id, const QString& status, const Json* stations) {
  auto apply = [&](Json& order) {
    if (!status.isEmpty()) order["status"] = ss(status);
    if (stations) order["stationStatus"] = *stations;
  };
  for (std::size_t i = 0; i < taken_.size(); ++i)
    if (takenIds_[i] == id || jr::textOr(taken_[i], {"_id"}) == id) {
      takenChanged(i);
      apply(taken_[i]);
    }
  for (auto& [key, order] : published_)
    if (jr::textOr(*order, {"clientOrderId"}) == id || jr::textOr(*order, {"_id"}) == id) apply(*order);
}

void HubDay::setStatus(const StatusAsk& ask) {
  const QString& id = ask.id;
  const QString& status = ask.status;
  if (id.isEmpty() || status.isEmpty()) return;
  if (!ask.station.trimmed().isEmpty() && !wholeOrderOnly(status)) {
    setStationStatus(ask);
    return;
  }
  const QString current = statuses_.value(id).toLower();
  if (ladderRank(status) < ladderRank(current) && !inferred_.contains(id) && !ask.undo) {
    say(id + QStringLiteral(" stays ") + current + QStringLiteral(" — a screen asked for ") + status +
        QStringLiteral(", which is behind it"));
    return;
  }
  // An order whose stations have moved on their own has them all moved with it.
  std::optional<Json> stations;
  if (const auto known = stations_.constFind(id); known != stations_.cend()) {
    Json map = *known;
    for (auto& [station, value] : map.items()) value = ss(status);
    for (const QString& station : stationsOf(shownOrder(id))) map[ss(station)] = ss(status);
    stations = std::move(map);
  }
  // The store first: when it fails, the day's memory stays as it was. Only an order the hub took gets a journal
  // row: a row for any other id would later make that order look like one the hub had taken.
  const bool ours = seen_.contains(id);
  try {
    store_.inOne([&] {
      store_.queueStatus(id, status);
      if (ours) {
        Json meta = Json::object();
        meta["status"] = ss(status);
        if (status == QLatin1String("ready")) meta["readyAt"] = ss(isoUtc(clock_.nowMs()));
        if (stations) meta["stationStatus"] = *stations;
        store_.writeMeta(id, meta);
      }
    });
  } catch (const std::exception& e) {
    say(QStringLiteral("could not write the status of ") + id + QStringLiteral(" down: ") +
        QString::fromUtf8(e.what()));
    return;
  }
  statuses_.insert(id, status);
  if (ask.inferred)
    inferred_.insert(id);
  else
    inferred_.remove(id);
  if (stations) stations_.insert(id, *stations);
  applyStatus(id, status, stations ? &*stations : nullptr);
  ordersChanged();
  if (outlets_.statusSet) outlets_.statusSet(id, status);
}

void HubDay::setStationStatus(const StatusAsk& ask) {
  const QString& id = ask.id;
  const QString& status = ask.status;
  const QString station = ask.station.trimmed().toLower();
  const Json* order = shownOrder(id);
  const QStringList stations = stationsOf(order);
  const QString overall = statuses_.contains(id) ? statuses_.value(id).toLower()
                                                 : (order ? jr::textOr(*order, {"status"}).toLower() : QString());
  Json map = Json::object();
  if (const auto known = stations_.constFind(id); known != stations_.cend())
    map = *known;
  else if (const Json* given = order ? jr::field(*order, "stationStatus") : nullptr; given && given->is_object())
    for (const auto& [key, value] : given->items()) map[ss(QString::fromStdString(key).toLower())] = ss(jr::textOf(value));
  // A station without an entry stands where the order does when it is the order's only one, else at "received".
  auto standing = [&](const QString& s) {
    if (const Json* v = jr::field(map, s.toStdString().c_str())) return jr::textOf(*v).toLower();
    return stations.size() > 1 ? QStringLiteral("received") : overall;
  };
  const QString current = standing(station);
  if (ladderRank(status) < ladderRank(current) && !ask.undo && !inferred_.contains(id)) {
    say(id + QStringLiteral(" stays ") + current + QStringLiteral(" at ") + station +
        QStringLiteral(" — a screen asked for ") + status + QStringLiteral(", which is behind it"));
    return;
  }
  map[ss(station)] = ss(status);
  // The order itself takes the status once every one of its stations has reached it (one without lines at once).
  const bool all = std::all_of(stations.begin(), stations.end(),
                               [&](const QString& s) { return ladderRank(standing(s)) >= ladderRank(status); });
  const QString next = all ? status : QString();
  const bool moves = !next.isEmpty() && next != overall;
  const bool ours = seen_.contains(id);
  try {
    store_.inOne([&] {
      if (moves) store_.queueStatus(id, next);
      if (ours) {
        Json meta = Json::object();
        if (moves) {
          meta["status"] = ss(next);
          if (next == QLatin1String("ready")) meta["readyAt"] = ss(isoUtc(clock_.nowMs()));
        }
        meta["stationStatus"] = map;
        store_.writeMeta(id, meta);
      }
    });
  } catch (const std::exception& e) {
    say(QStringLiteral("could not write the status of ") + id + QStringLiteral(" at ") + station +
        QStringLiteral(" down: ") + QString::fromUtf8(e.what()));
    return;
  }
  stations_.insert(id, map);
  if (moves) {
    statuses_.insert(id, next);
    if (ask.inferred)
      inferred_.insert(id);
    else
      inferred_.remove(id);
  }
  applyStatus(id, moves ? next : QString(), &map);
  ordersChanged();
  if (moves && outlets_.statusSet) outlets_.statusSet(id, next);
}

void HubDay::restore() {
  const std::int64_t start = callouts_->tradingDayStart();
  const std::vector<JournalRow> rows = store_.since(start);
  for (const JournalRow& row : rows) {
    if (!row.payload || !row.payload->is_object()) continue;
    seen_.insert(row.cid);
    // The entry as it was when taken, so that a screen that first hears of the order now shows it as one: an order
    // without a status is nobody's to prepare, and the kitchen display would leave it off.
    Json entry = *row.payload;
    entry["_id"] = ss(row.cid);
    entry["clientOrderId"] = ss(row.cid);
    entry["status"] = "received";
    entry["paymentStatus"] = ss(paidOf(*row.payload));
    entry["createdAt"] = ss(isoUtc(row.ms));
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
    const Json* stations = jr::field(meta, "stationStatus");
    if (stations && !stations->is_object()) stations = nullptr;
    if (stations) stations_.insert(row.cid, *stations);
    const auto found = byId.constFind(row.cid);
    if (found == byId.cend()) continue;
    for (std::size_t i : *found) {
      takenChanged(i);
      if (const Json* s = jr::field(meta, "status")) taken_[i]["status"] = ss(jr::textOf(*s).toLower());
      if (const Json* c = jr::field(meta, "callout")) {
        taken_[i]["callout"] = ss(jr::textOf(*c));
        taken_[i]["orderNumber"] = ss(jr::textOf(*c));
      }
      if (const Json* f = jr::field(meta, "from")) taken_[i]["from"] = ss(jr::textOf(*f));
      if (const Json* p = jr::field(meta, "paymentStatus")) taken_[i]["paymentStatus"] = ss(jr::textOf(*p));
      if (const Json* c = jr::field(meta, "tabClosed")) taken_[i]["tabClosed"] = ss(jr::textOf(*c));
      if (stations) taken_[i]["stationStatus"] = *stations;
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

void HubDay::tieSale(const Json* saleRef, const QString& id) {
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

QStringList HubDay::tableOrders(const QString& table) {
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
