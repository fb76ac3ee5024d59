// The LAN order queue: the board copy of each order the hub here takes, the stored queue and its deliveries.
#include "feed/feed_lan_queue.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "feed/feed_hosting.h"
#include "feed/feed_merge.h"
#include "feed/feed_sources.h"
#include "feed/lan_queue_rules.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"

#include <QPointer>
#include <QUrl>

namespace tavrin {

namespace {

const QString kOrders = QStringLiteral("orders");

}  // namespace

FeedLanQueue::FeedLanQueue(FeedCore& core) : c_(core), s_(core.s), options_(core.options) {}

FeedLanQueue::~FeedLanQueue() = default;

void FeedLanQueue::load() {
  if (!s_.prefs.contains(TerminalState::kLanQueueKey)) return;
  queue_.clear();
  cids_.clear();
  const std::optional<Json> stored = s_.prefs.getJson(TerminalState::kLanQueueKey);
  for (Json& e : lan_queue::readQueue(stored.value_or(Json()))) {
    if (const QString cid = jr::textOr(e, {"cid"}); !cid.isEmpty()) cids_.insert(cid);
    queue_.push_back(std::move(e));
  }
}

void FeedLanQueue::save() {
  // Written with the preferences' next write: orders taken in one burst are written once.
  Json list = Json::array();
  for (const Json& e : queue_) list.push_back(e);
  s_.prefs.setJson(TerminalState::kLanQueueKey, std::move(list));
}

bool FeedLanQueue::append(const QString& cid, const Json& payload) {
  if (cids_.contains(cid)) return false;
  queue_.push_back(Json{{"cid", jr::ss(cid)}, {"payload", payload}});
  cids_.insert(cid);
  return true;
}

void FeedLanQueue::removeHead() {
  if (queue_.empty()) return;
  const QString cid = jr::textOr(queue_.front(), {"cid"});
  queue_.erase(queue_.begin());
  // Another entry with the same id (an older stored queue may hold one) keeps the id in the set.
  bool still = false;
  for (const Json& e : queue_) still = still || jr::textOr(e, {"cid"}) == cid;
  if (!still) cids_.remove(cid);
}

void FeedLanQueue::onLanOrder(const Json& payload, const QString& cid) {
  bool known = cids_.contains(cid);
  for (const BoardRow& r : c_.boardRows) known = known || feed::rowClientOrderId(r) == cid;
  if (!known) {
    c_.hosting->hubTookOrder(cid);
    lan::LanHub* hub = c_.hosting->hub();
    lan_queue::CopyContext context;
    context.branchCode = c_.session ? c_.session->branchCode() : QStringLiteral("QUEN");
    context.deviceName = c_.deviceName;
    context.hubCallout = hub && hub->room() ? hub->room()->calloutOf(cid) : QString();
    context.now = s_.clock.now();
    auto row = std::make_shared<Json>(lan_queue::boardCopy(payload, cid, context));
    BoardRow copy{row, std::nullopt};
    try {
      copy.order = Order::fromJson(*row);
    } catch (const std::exception&) {
      // Shown as soon as the cloud lists it.
    }
    std::vector<BoardRow> rows;
    rows.reserve(c_.boardRows.size() + 1);
    rows.push_back(std::move(copy));
    rows.insert(rows.end(), c_.boardRows.begin(), c_.boardRows.end());
    c_.boardRows = std::move(rows);
    if (hub) hub->broadcastOrders(feed::rowDocuments(c_.boardRows));
    QList<Order> list;
    for (const BoardRow& r : c_.boardRows)
      if (r.order) list.push_back(*r.order);
    c_.spawn(
        [](FeedLanQueue* self, FeedCore* core, QList<Order> orders, QString id) -> QCoro::Task<> {
          co_await self->scope_(core->merge->applyOrders(std::move(orders)));
          // The hub printed it as it took it.
          core->s.printed.add(id);
          core->notify();
        }(this, &c_, std::move(list), cid),
        "showing an order the hub took");
    // Delivered (here, or by the standby from its mirror) under the number the hub called it by, as the hub's
    // outbox delivers it: whichever reaches the records first, they hold the number on its ticket and the boards.
    Json delivered = payload;
    if (!context.hubCallout.isEmpty() && delivered.is_object()) delivered["callout"] = jr::ss(context.hubCallout);
    append(cid, delivered);
    c_.hosting->tellPeers(Json{{"type", "mirror"}, {"clientOrderId", jr::ss(cid)}, {"payload", delivered}});
    save();
  }
  // Once the queue that holds it (or the board's copy from the records) is on disk, the hub need not hand it on
  // again when it starts: a till killed before then gets it again from the hub's journal.
  if (lan::LanHub* hub = c_.hosting->hub()) {
    QPointer<lan::LanHub> held(hub);
    s_.prefs.whenWritten(this, [held, cid](bool ok) {
      if (ok && held) held->ownerHolds(cid);
    });
  }
  c_.spawn(drain(false), "delivering the LAN order queue");
}

std::optional<QDateTime> FeedLanQueue::drainedAt() {
  if (!drainedAt_ && !drainedAtRead_) {
    drainedAtRead_ = true;
    if (const auto text = s_.prefs.getString(kDrainedAtKey)) drainedAt_ = jr::parseTime(*text);
  }
  return drainedAt_;
}

QString FeedLanQueue::deliveryBase() const {
  if (c_.session)
    if (const auto address = c_.session->hubLink().address()) return QStringLiteral("http://") + *address;
  return c_.session ? c_.session->config().cloudBase() : QString();
}

QCoro::Task<> FeedLanQueue::drain(bool force) {
  if (draining_ || queue_.empty() || !c_.deviceToken) co_return;
  if (!force && queue_.size() < lan_queue::kCadenceIgnoredFrom) {
    const std::int64_t every =
        lan_queue::drainEverySeconds(c_.session ? c_.session->fields().cloudSync : QStringLiteral("instant"));
    if (every > 0)
      if (const auto last = drainedAt(); last && last->secsTo(s_.clock.now()) < every) co_return;
  }
  draining_ = true;
  int removed = 0;
  while (!queue_.empty()) {
    const Json entry = queue_.front();
    const QString cid = jr::textOr(entry, {"cid"});
    const Json* payload = jr::field(entry, "payload");
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(deliveryBase() + QStringLiteral("/api/device/orders"));
    request.headers = c_.headers();
    request.body = QByteArray::fromStdString((payload ? *payload : Json::object()).dump());
    request.timeoutMs = options_.lanQueueTimeoutMs;
    int status = 0;
    try {
      const HttpResponse response = co_await scope_(s_.http.send(std::move(request)));
      status = response.status;
    } catch (const OwnerGone&) {
      throw;
    } catch (...) {
      status = 0;
    }
    const lan_queue::Answer answer = status == 0 ? lan_queue::Answer::wait : lan_queue::answerFor(status);
    if (answer == lan_queue::Answer::wait) break;
    removeHead();
    ++removed;
    if (answer == lan_queue::Answer::delivered) {
      if (!cid.isEmpty()) c_.hosting->tellPeers(Json{{"type", "forwarded"}, {"clientOrderId", jr::ss(cid)}});
    } else {
      s_.log.add(kOrders, QStringLiteral("The cloud refused an order the hub took — dropped from the LAN queue"),
                 cid + QStringLiteral(" → ") + QString::number(status), LogLevel::warn);
    }
  }
  draining_ = false;
  save();
  if (queue_.empty()) {
    drainedAt_ = s_.clock.now();
    drainedAtRead_ = true;
    s_.prefs.setString(kDrainedAtKey, drainedAt_->toString(Qt::ISODateWithMs));
  }
  if (removed > 0) c_.spawnRefresh();
}

}  // namespace tavrin
