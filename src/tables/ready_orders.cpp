#include "tables/ready_orders.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/memory.h"
#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "tables/domain/table_values.h"
#include "tables/read_worker.h"
#include "session/device_session.h"
#include "session/json_of.h"
#include "ui/bell.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>

namespace tavrin {

namespace {

// A list body this large leaves enough freed behind it to hand back to the system.
constexpr qsizetype kLargeListBytes = 1024 * 1024;

bool isOpenStatus(const QString& s) {
  return s == QLatin1String("received") || s == QLatin1String("accepted") || s == QLatin1String("preparing") ||
         s == QLatin1String("ready");
}

// Newest first; an order without a time after every order that has one.
void newestFirst(QList<Order>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Order& a, const Order& b) {
    if (a.createdAt.has_value() != b.createdAt.has_value()) return a.createdAt.has_value();
    if (!a.createdAt) return false;
    return *a.createdAt > *b.createdAt;
  });
}

bool isCollected(const Order& o) {
  return o.orderType == QLatin1String("collection") && o.status == QLatin1String("delivered");
}

bool collectedRecord(const day_orders::DayRecord& r) { return isCollected(*r); }

void removeId(QList<Order>& list, const QString& id) {
  list.removeIf([&](const Order& o) { return o.id == id; });
}

}  // namespace

ReadyOrders::ReadyOrders(ReadyOrdersServices services, ReadyOrdersHooks hooks,
                         int pollTimeoutMs, int collectTimeoutMs)
    : s_(services), hooks_(std::move(hooks)), pollTimeoutMs_(pollTimeoutMs),
      collectTimeoutMs_(collectTimeoutMs) {}

QDateTime ReadyOrders::tradingDayStart() const {
  return trading_day::dayStart(s_.clock.now(), s_.session.tradingDayStartHour());
}

bool ReadyOrders::isMine(const Order& o) const {
  if (o.takenBy && !o.takenBy->isEmpty()) {
    const std::optional<QString> me = hooks_.currentStaff ? hooks_.currentStaff() : std::nullopt;
    return me && *o.takenBy == *me;
  }
  if (s_.session.role() != QLatin1String("waiter")) return false;
  const QString name = s_.session.deviceName();
  return !name.isEmpty() && o.deviceName && *o.deviceName == name;
}

bool ReadyOrders::readyForMe(const Order& o) const {
  return (o.status == QLatin1String("ready") || o.partlyReady()) && isMine(o);
}

void ReadyOrders::rebuild() {
  // Each list is sized before it is filled: a busy day's lists grown an order at a time would stand, for a moment,
  // at up to twice their size.
  qsizetype open = 0, mine = 0;
  for (const day_orders::DayRecord& r : std::as_const(day_)) {
    const Order& o = *r;
    const bool isOpen = isOpenStatus(o.status);
    open += isOpen;
    mine += isOpen && isMine(o);
  }
  // New lists, not cleared ones: a list a screen still shares would be cleared into a new one of its full size.
  active_ = QList<Order>();
  mine_ = QList<Order>();
  active_.reserve(open);
  mine_.reserve(mine);
  for (const day_orders::DayRecord& r : std::as_const(day_)) {
    const Order& o = *r;
    if (!isOpenStatus(o.status)) continue;
    active_.push_back(o);
    if (isMine(o)) mine_.push_back(o);
  }
  newestFirst(active_);
  newestFirst(mine_);
  handedOver_.clear();
  collectedShown_ = true;
}

QList<Order> ReadyOrders::collected() const {
  QList<Order> out = handedOver_;
  if (!collectedShown_) return out;
  QList<Order> ofTheDay;
  ofTheDay.reserve(std::count_if(day_.cbegin(), day_.cend(), collectedRecord));
  for (const day_orders::DayRecord& r : day_)
    if (isCollected(*r)) ofTheDay.push_back(*r);
  newestFirst(ofTheDay);
  out += ofTheDay;
  return out;
}

QList<const Order*> ReadyOrders::collectedRefs() const {
  QList<const Order*> out;
  out.reserve(handedOver_.size() + (collectedShown_ ? std::count_if(day_.cbegin(), day_.cend(), collectedRecord) : 0));
  for (const Order& o : handedOver_) out.push_back(&o);
  if (collectedShown_)
    for (const day_orders::DayRecord& r : day_)
      if (isCollected(*r)) out.push_back(r.order.get());
  return out;
}

void ReadyOrders::addCollected(const Order& order) {
  auto same = [&](const Order& o) { return o.id == order.id; };
  if (std::any_of(handedOver_.cbegin(), handedOver_.cend(), same)) return;
  const bool listed = collectedShown_ && std::any_of(day_.cbegin(), day_.cend(), [&](const day_orders::DayRecord& r) {
                        return isCollected(*r) && same(*r);
                      });
  if (listed) return;
  handedOver_.push_front(order);
}

QCoro::Task<> ReadyOrders::checkReadyForMe() {
  if (listTakenAt_ && s_.clock.monotonicMs() - *listTakenAt_ < kTakenListStandsMs) co_return;
  co_await pollActive();
}

QCoro::Task<> ReadyOrders::takeActiveList(QList<Order> batch) {
  listTakenAt_ = s_.clock.monotonicMs();
  co_await ringForReady(std::move(batch));
}

QCoro::Task<> ReadyOrders::pollActive() {
  try {
    if (!s_.session.fields().deviceToken) co_return;
    HttpRequest request;
    request.url = QUrl(s_.session.config().apiBase() + QStringLiteral("/api/device/orders?view=active"));
    request.headers = s_.session.headers();
    request.timeoutMs = pollTimeoutMs_;
    const HttpResponse response = co_await scope_(s_.http.send(std::move(request)));
    if (response.status != 200) co_return;
    // A busy day's list is read on a worker; only the finished orders come back here.
    const bool large = response.body.size() >= kLargeListBytes;
    OrdersRead read = co_await scope_(QtConcurrent::run(readOrdersOnWorker, response.body));
    if (read.unreadable > 0 && hooks_.unreadable)
      hooks_.unreadable(QStringLiteral("of the day's orders"), read.unreadable, read.firstProblem);
    co_await ringForReady(std::move(read.orders));
    // What a busy day's list was read into is gone: its pages go back to the system.
    if (large) releaseFreedMemorySoon();
  } catch (const std::exception&) {
    // A poll that fails leaves the lists as they are until the next batch.
  }
}

QCoro::Task<> ReadyOrders::ringForReady(QList<Order> batch) {
  day_orders::mergeInto(day_, batch, tradingDayStart(), s_.addOns);
  rebuild();
  if (hooks_.notify) hooks_.notify();

  // An order is known by its client id wherever it came from: the hub's copy (under the client id) and the
  // records' (under their own id) are one order, rung once, and alerted as the day holds it (the records' id kept).
  QList<Order> ready;
  QSet<QString> readyKeys;
  for (const Order& o : std::as_const(batch)) {
    const QString key = day_orders::keyOf(o);
    if (readyKeys.contains(key)) continue;
    const auto held = day_.constFind(key);
    const Order& merged = held != day_.cend() ? **held : o;
    if (!readyForMe(merged)) continue;
    ready.push_back(merged);
    readyKeys.insert(key);
  }
  for (auto it = rings_.begin(); it != rings_.end();) {
    if (!readyKeys.contains(it.key())) it = rings_.erase(it);
    else ++it;
  }
  QList<Order> fresh;
  for (const Order& o : ready)
    if (!readySeen_.contains(day_orders::keyOf(o))) fresh.push_back(o);
  for (const QString& key : readyKeys) readySeen_.insert(key);
  if (!primed_) {
    primed_ = true;
    co_return;
  }
  const QDateTime now = s_.clock.now();
  QList<Order> again;
  for (const Order& o : ready) {
    auto it = rings_.constFind(day_orders::keyOf(o));
    if (it != rings_.constEnd() && it->count <= kMostRings - 1 && it->at.msecsTo(now) >= kRingAgainMs)
      again.push_back(o);
  }
  QList<Order> toRing = fresh + again;
  if (toRing.isEmpty()) co_return;
  for (const Order& o : toRing) {
    const QString key = day_orders::keyOf(o);
    const int before = rings_.value(key).count;
    rings_.insert(key, Ring{now, before + 1});
  }
  readyAlert_ = toRing;
  if (s_.bell) {
    QPointer<Bell> bell(s_.bell);
    const int times = again.isEmpty() ? 2 : 3;
    co_await scope_(bell->ring(times));
  }
  if (hooks_.notify) hooks_.notify();
}

QCoro::Task<> ReadyOrders::acknowledgeReady(QString orderId) {
  std::optional<Order> found;
  for (const Order& o : active_)
    if (o.id == orderId) {
      found = o;
      break;
    }
  if (!found)
    for (const day_orders::DayRecord& r : std::as_const(day_))
      if (const Order& o = *r; o.id == orderId) {
        found = o;
        break;
      }
  // The alert may hold the order under the hub's id, taken before the records' copy came.
  const QString key = found ? day_orders::keyOf(*found) : orderId;
  readyAlert_.removeIf([&](const Order& o) { return o.id == orderId || day_orders::keyOf(o) == key; });
  removeId(mine_, orderId);
  removeId(active_, orderId);
  if (hooks_.notify) hooks_.notify();
  const QString cid = found && found->clientOrderId && !found->clientOrderId->isEmpty() ? *found->clientOrderId : orderId;
  if (hooks_.tellHubDelivered) hooks_.tellHubDelivered(cid);

  HttpRequest request;
  request.method = "PATCH";
  request.url = QUrl(s_.session.config().writeBase() + QStringLiteral("/api/device/orders/") +
                     QString::fromLatin1(QUrl::toPercentEncoding(orderId)) + QStringLiteral("/status"));
  request.headers = s_.session.headers();
  request.body = QByteArray::fromStdString(Json{{"status", "delivered"}}.dump());
  request.timeoutMs = collectTimeoutMs_;
  const Kept<HttpResponse> answer = co_await scope_(keepingFailure(s_.http.send(std::move(request))));
  // The records took the collect: the day holds the order as delivered, so that no list made from the day (the
  // records' live orders no longer name it) shows it as ready again before the hub's list says so.
  if (found && answer.value && answer.value->status == 200) {
    Order delivered = *found;
    delivered.status = QStringLiteral("delivered");
    day_orders::mergeInto(day_, QList<Order>{delivered}, tradingDayStart(), s_.addOns);
    rebuild();
    if (hooks_.notify) hooks_.notify();
  }
  co_await scope_(pollActive());
  answer.rethrow();
  if (answer.value->status != 200)
    throw TablesError(
        messageOf(*answer.value, QStringLiteral("Collect failed (") + QString::number(answer.value->status) + QLatin1Char(')')));
}

void ReadyOrders::clearReadyAlert() {
  if (readyAlert_.isEmpty()) return;
  readyAlert_.clear();
  if (hooks_.notify) hooks_.notify();
}

void ReadyOrders::forgetGone(const QSet<QString>& ids) {
  auto gone = [&](const Order& o) { return ids.contains(o.id) || (o.clientOrderId && ids.contains(*o.clientOrderId)); };
  bool removed = false;
  for (auto it = day_.begin(); it != day_.end();) {
    if (gone(**it)) {
      it = day_.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  const bool inLists = std::any_of(active_.begin(), active_.end(), gone) || std::any_of(mine_.begin(), mine_.end(), gone);
  if (!removed && !inLists) return;
  active_.removeIf(gone);
  mine_.removeIf(gone);
  readyAlert_.removeIf(gone);
  if (hooks_.notify) hooks_.notify();
}

void ReadyOrders::clear() {
  handedOver_.clear();
  collectedShown_ = false;
}

}  // namespace tavrin
