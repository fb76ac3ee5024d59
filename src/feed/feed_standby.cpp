// The standby's peer link and mirror, and the takeover with its reconciliation.
#include "feed/feed_standby.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_callout.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "lan/lan_session.h"
#include "feed/feed_hosting.h"
#include "feed/feed_lan_queue.h"
#include "feed/lan_queue_rules.h"
#include "session/device_session.h"

#include <QTimer>
#include <QWebSocket>

namespace tavrin {

namespace {

QCoro::Task<> stopPeer(std::unique_ptr<lan::MasterClient> link) {
  if (link) co_await link->stop();
}

}  // namespace

FeedStandby::FeedStandby(FeedCore& core) : c_(core), s_(core.s), options_(core.options) {}

FeedStandby::~FeedStandby() = default;

void FeedStandby::load() {
  const std::optional<Json> stored = s_.prefs.getJson(kMirrorKey);
  if (!stored) return;
  if (auto mirror = lan_queue::readMirror(*stored)) mirrored_ = std::move(*mirror);
}

void FeedStandby::saveMirrored() {
  s_.prefs.setJson(kMirrorKey, mirrored_);
}

void FeedStandby::stop() {
  if (peerLink_) c_.spawn(stopPeer(std::move(peerLink_)), "stopping the peer link");
}

void FeedStandby::introduce(const Json& identity) {
  if (peerLink_) peerLink_->introduce(identity);
}

QCoro::Task<> FeedStandby::syncPeerLink() {
  if (!c_.hosting->hosting() || !c_.session) co_return;
  const std::optional<QString> master = c_.session->masterUrl();
  // Until the cloud has said this start whether another till acts, this one stands by: the part it last stored
  // may be another's now, and two hubs would number, book and take over the same day.
  const bool told = c_.session->roleHeard();
  if (lan::LanHub* hub = c_.hosting->hub()) hub->setStandingBy(master.has_value() || !told);
  if (!master && !told) co_return;
  if (!master) {
    // This till acts as the hub.
    if (peerLink_) {
      co_await scope_(stopPeer(std::move(peerLink_)));
    }
    co_await scope_(inheritMirrored());
    QTimer::singleShot(options_.reconcileDelayMs, this, [this] {
      c_.spawn(reconcileAfterTakeover(), "asking the screens for their orders after the takeover");
    });
    co_return;
  }
  // The link keeps the shop's key it was made with: one made before the key came said a hello that could not
  // prove this till belongs to the shop, and waits five minutes after the refusal unless it is handed the key,
  // deaf meanwhile to the acting hub's orders and numbers.
  if (peerLink_) peerLink_->setBranch(c_.session->fields().branchKey, c_.session->branchSubdomain());
  if (peerLink_ || peerStarting_ || !c_.links.lan) co_return;
  peerStarting_ = true;
  const Json identity{{"name", jr::ss(c_.deviceName)}, {"role", "hub"}, {"hub", true}};
  QPointer<FeedStandby> weak(this);
  peerLink_ = std::make_unique<lan::MasterClient>(
      identity, [weak](const Json& m) { if (weak) weak->onPeerMessage(m); },
      [weak](bool up) {
        if (weak && up) weak->handedBack_.clear();
      },
      s_.log, s_.clock,
      *c_.links.lan, &s_.channels, lan::MasterClient::BusyFn{}, options_.hubTimings);
  peerLink_->setBranch(c_.session->fields().branchKey, c_.session->branchSubdomain());
  lan::MasterClient* link = peerLink_.get();
  // Named the peer link before it starts, it does not become the process's current link: this till's payments and
  // marks go by the till's own link, as its orders do, to the hub that link reaches.
  c_.links.lan->setPeerLink(link);
  try {
    co_await scope_(link->start(master, std::nullopt, true));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // The link's own failures are the link's: it dials again by itself.
  }
  peerStarting_ = false;
}

void FeedStandby::onPeerMessage(const Json& m) {
  const QString type = jr::textOr(m, {"type"});
  if (type == QLatin1String("mirror")) {
    const Json* payload = jr::field(m, "payload");
    if (payload && payload->is_object()) onMirrored(*payload, jr::textOr(m, {"clientOrderId"}));
  } else if (type == QLatin1String("forwarded")) {
    onPeerForwarded(jr::textOr(m, {"clientOrderId"}));
  } else if (type == QLatin1String("tabs") || type == QLatin1String("orders") ||
             (type == QLatin1String("takings") && !jr::field(m, "day"))) {
    followActing(type, m);
  }
}

void FeedStandby::followActing(const QString& type, const Json& m) {
  // The acting hub's open tabs, its orders of the day and today's day book become this hub's own, so that a table
  // seated or paid there before a takeover is still seated, an order collected or paid there is so here, and each
  // payment is counted once, here after it.
  lan::LanHub* hub = c_.hosting->hub();
  if (!hub || !hub->room() || !c_.session || !c_.session->masterUrl()) return;
  try {
    if (type == QLatin1String("tabs")) {
      if (const Json* tabs = jr::field(m, "tabs")) hub->room()->followTabs(*tabs);
    } else if (type == QLatin1String("orders")) {
      if (const Json* orders = jr::field(m, "orders")) hub->room()->day().followOrders(*orders);
    } else if (const Json* takings = jr::field(m, "takings")) {
      // What this hub booked itself while it could not reach the acting hub, and the acting hub's day book lacks,
      // is handed on to it, once on each link: it keeps what another hub hands on where it arrives.
      for (const Json& t : hub->room()->followTakings(*takings)) {
        const QString id = jr::textOr(t, {"id"});
        if (!peerLink_ || handedBack_.contains(id)) continue;
        handedBack_.insert(id);
        peerLink_->send(Json{{"type", "taken"}, {"payment", t}});
      }
    }
  } catch (const std::exception& e) {
    s_.log.add(QStringLiteral("lan"), QStringLiteral("could not keep the acting hub's ") + type,
               QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

void FeedStandby::onMirrored(Json payload, const QString& cid) {
  if (cid.isEmpty()) return;
  followCallout(payload);
  const std::string key = jr::ss(cid);
  if (mirrored_.contains(key)) return;
  mirrored_[key] = std::move(payload);
  saveMirrored();
}

void FeedStandby::followCallout(const Json& payload) {
  bool whole = false;
  const int callout = jr::textOr(payload, {"callout"}).toInt(&whole);
  lan::LanHub* hub = c_.hosting->hub();
  if (!whole || !hub || !hub->room()) return;
  try {
    hub->room()->callouts().follow(callout);
  } catch (const std::exception& e) {
    s_.log.add(QStringLiteral("lan"), QStringLiteral("could not keep the acting hub's numbers"),
               QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

void FeedStandby::onPeerForwarded(const QString& cid) {
  const std::string key = jr::ss(cid);
  if (cid.isEmpty() || !mirrored_.contains(key)) return;
  mirrored_.erase(key);
  saveMirrored();
}

QCoro::Task<> FeedStandby::inheritMirrored() {
  if (mirrored_.empty()) co_return;
  FeedLanQueue& queue = c_.hosting->lanQueue();
  for (auto it = mirrored_.begin(); it != mirrored_.end(); ++it)
    queue.append(QString::fromStdString(it.key()), it.value());
  mirrored_ = Json::object();
  saveMirrored();
  queue.save();
  c_.spawn(queue.drain(true), "delivering the inherited orders");
}

bool FeedStandby::knows(const QString& cid) const {
  if (c_.hosting->lanQueue().holds(cid) || mirrored_.contains(jr::ss(cid))) return true;
  for (const BoardRow& r : c_.boardRows)
    if (feed::rowClientOrderId(r) == cid) return true;
  return s_.printed.contains(cid);
}

QCoro::Task<Json> FeedStandby::handOn(QPointer<FeedStandby> standby, QString cid, Json payload) {
  Json answer{{"type", "nack"}, {"clientOrderId", jr::ss(cid)}, {"reason", lan::kStandingByReason}};
  QPointer<lan::MasterClient> link(standby ? standby->peerLink_.get() : nullptr);
  if (!link || !link->greeted()) co_return answer;
  const bool taken = co_await standby->scope_(link->submitOrder(std::move(payload), cid));
  if (!link) co_return answer;
  if (!taken) {
    // The acting hub's own refusal goes to the screen; no answer in time is one the screen's road takes again.
    if (const QString reason = link->takeRefusal(cid); !reason.isEmpty()) answer["reason"] = jr::ss(reason);
    co_return answer;
  }
  answer = Json{{"type", "ack"}, {"clientOrderId", jr::ss(cid)}};
  const QString callout = link->takeCallout(cid);
  answer["callout"] = callout.isEmpty() ? Json(nullptr) : Json(jr::ss(callout));
  // The acting hub gave that number: this hub gives it no second time, should it take over, and the order is
  // known as the acting hub's when its screen sends it again.
  if (standby) {
    standby->followCallout(answer);
    standby->handedOn_.insert(cid, callout);
  }
  if (const std::optional<lan::EarnedVoucher> voucher = link->takeVoucher(cid)) {
    answer["voucherCode"] = jr::ss(voucher->code);
    answer["voucherValue"] = voucher->value;
    answer["voucherMinSpend"] = voucher->minSpend;
    answer["voucherUntil"] = jr::ss(voucher->until);
  }
  co_return answer;
}

std::optional<QString> FeedStandby::heldFromActing(const QString& cid) const {
  if (const auto handed = handedOn_.constFind(cid); handed != handedOn_.cend()) return *handed;
  if (const Json* mirrored = jr::field(mirrored_, jr::ss(cid))) return jr::textOr(*mirrored, {"callout"});
  const FeedLanQueue& queue = c_.hosting->lanQueue();
  if (!queue.holds(cid)) return std::nullopt;
  for (const Json& entry : queue.entries())
    if (jr::textOr(entry, {"cid"}) == cid)
      if (const Json* payload = jr::field(entry, "payload")) return jr::textOr(*payload, {"callout"});
  return QString();
}

void FeedStandby::onScreenAnswer(QWebSocket* socket, const Json& answer) {
  const auto it = waiting_.find(socket);
  if (it == waiting_.end() || it->type != jr::textOr(answer, {"type"})) return;
  const lan::OneShot<Json> shot = it->answer;
  waiting_.erase(it);
  shot.give(answer);
}

QCoro::Task<std::optional<Json>> FeedStandby::awaitRecap(QWebSocket* socket, QString type) {
  lan::OneShot<Json> shot;
  waiting_.insert(socket, Waiting{type, shot});
  // A screen whose link goes gives no answer: the wait ends then, and its entry with it, so that none is left under
  // the address of a socket that is no more.
  const std::unique_ptr<QObject> watch = std::make_unique<QObject>();
  QObject::connect(socket, &QWebSocket::disconnected, watch.get(), [shot] { shot.close(); });
  QObject::connect(socket, &QObject::destroyed, watch.get(), [shot] { shot.close(); });
  std::optional<Json> answer = co_await scope_(shot.wait(options_.recapWaitMs));
  const auto it = waiting_.find(socket);
  if (it != waiting_.end() && it->answer.same(shot)) waiting_.erase(it);
  co_return answer;
}

QCoro::Task<> FeedStandby::recapScreen(QPointer<QWebSocket> socket) {
  for (int page = 0; page < kRecapPages; ++page) {
    lan::LanHub* hub = c_.hosting->hub();
    if (!hub || !socket) co_return;
    hub->ask(socket, Json{{"type", "recap"}, {"offset", page * kRecapPage}, {"count", kRecapPage}});
    const std::optional<Json> listAnswer = co_await scope_(awaitRecap(socket, QStringLiteral("recapList")));
    if (!listAnswer) co_return;
    const lan_queue::RecapPage list = lan_queue::readRecapList(listAnswer);
    if (list.cids.isEmpty()) co_return;
    QStringList unknown;
    for (const QString& cid : list.cids)
      if (!knows(cid)) unknown << cid;
    if (!unknown.isEmpty()) {
      hub = c_.hosting->hub();
      if (!hub || !socket) co_return;
      Json cids = Json::array();
      for (const QString& cid : unknown) cids.push_back(jr::ss(cid));
      hub->ask(socket, Json{{"type", "recapFetch"}, {"cids", cids}});
      const std::optional<Json> payloads = co_await scope_(awaitRecap(socket, QStringLiteral("recapPayloads")));
      FeedLanQueue& queue = c_.hosting->lanQueue();
      int added = 0;
      for (const auto& [cid, payload] : lan_queue::readRecapPayloads(payloads))
        if (!knows(cid) && queue.append(cid, payload)) ++added;
      if (added > 0)
        s_.log.add(QStringLiteral("lan"), QStringLiteral("recovered orders from a screen after the takeover"),
                   QStringLiteral("%1 order(s)").arg(added));
      queue.save();
    }
    if (unknown.size() < list.cids.size() || list.exhausted) co_return;
  }
}

QCoro::Task<> FeedStandby::reconcileAfterTakeover() {
  if (reconciling_ || !c_.hosting->hub()) co_return;
  reconciling_ = true;
  std::exception_ptr failure;
  try {
    QList<QPointer<QWebSocket>> screens;
    for (QWebSocket* socket : c_.hosting->hub()->displaySockets()) screens << QPointer<QWebSocket>(socket);
    for (const QPointer<QWebSocket>& socket : screens) {
      co_await scope_(recapScreen(socket));
    }
    FeedLanQueue& queue = c_.hosting->lanQueue();
    if (!queue.entries().empty()) c_.spawn(queue.drain(true), "delivering the recovered orders");
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // Cleared however the run ended, so the next scheduled run can start.
  reconciling_ = false;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrin
