// The live order feed and the shop hub: the link that follows it, the hub this till hosts, the session's changes.
#include "roles/terminal/feed/feed_hosting.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "roles/terminal/feed/feed_merge.h"
#include "roles/terminal/feed/feed_status.h"
#include "roles/terminal/feed/terminal_state.h"
#include "session/device_session.h"

namespace tavrin {

namespace {

// A coroutine that stops a hub link and lets it go once it has stopped.
QCoro::Task<> stopLink(std::unique_ptr<lan::MasterClient> client) {
  if (client) co_await client->stop();
}

}  // namespace

// s_ and options_ are references to what the core holds, not copies, so the core has to outlive
// this object.
FeedHosting::FeedHosting(FeedCore& core) : c_(core), s_(core.s), options_(core.options) {}

FeedHosting::~FeedHosting() = default;

// Rebuilds the set from the stored array, so a second call replaces the ids instead of adding to
// them. A missing or non-array value leaves the set empty, and entries that are not objects or
// carry no cid are skipped.
void FeedHosting::loadLanQueue() {
  lanQueueCids_.clear();
  const std::optional<Json> stored = s_.prefs.getJson(TerminalState::kLanQueueKey);
  if (!stored || !stored->is_array()) return;
  for (const Json& e : *stored)
    if (e.is_object()) {
      const QString cid = jr::textOr(e, {"cid"});
      if (!cid.isEmpty()) lanQueueCids_.insert(cid);
    }
}

void FeedHosting::load(DeviceSession& session) {
  loadLanQueue();
  hosting_ = session.shouldHostMaster();
}

void FeedHosting::stop() {
  // The move empties hubClient_ at once, so a caller that looks for the link while it is still
  // stopping finds none. The spawned coroutine owns it until the stop has finished.
  if (hubClient_) c_.spawn(stopLink(std::move(hubClient_)), "stopping the hub link");
}

lan::LanHub* FeedHosting::hub() const {
  // The hosting flag is tested first, so a hub still registered as running is not handed out once
  // this till no longer counts as hosting.
  if (!hosting_ || !c_.links.lan) return nullptr;
  return c_.links.lan->runningHub();
}

// --- following the session ------------------------------------------------------------------------------------------

QCoro::Task<> FeedHosting::syncMasterFromSession() {
  if (!c_.session) co_return;
  // An empty station in the session keeps the last known one instead of blanking it.
  const QString station = c_.session->station().isEmpty() ? c_.station : c_.session->station();
  if (station != c_.station) {
    c_.station = station;
    c_.notify();
  }
  const bool wanted = c_.session->shouldHostMaster();
  if (wanted != hosting_) {
    hosting_ = wanted;
    c_.notify();
  }
}

// Compares the session with the core's own copies and notifies once at the end, however many of
// them differ.
void FeedHosting::onSessionChanged() {
  if (!c_.session) return;
  bool changed = false;
  if (c_.session->bell() != c_.bellOn) {
    c_.bellOn = c_.session->bell();
    changed = true;
  }
  const QString name = c_.session->deviceName();
  if (!name.isEmpty() && name != c_.deviceName) {
    c_.deviceName = name;
    const Json identity{
        {"name", jr::ss(name)}, {"role", jr::ss(c_.session->role())}, {"station", jr::ss(c_.station)}};
    // Without a link there is nobody to tell yet: syncLanClient builds the identity from
    // c_.deviceName when it opens one.
    if (hubClient_) hubClient_->introduce(identity);
    changed = true;
  }
  if (changed) c_.notify();
}

// --- the hub link ----------------------------------------------------------------------------------------------------

bool FeedHosting::usesLan() const {
  if (c_.feed == QLatin1String("online")) return false;
  if (c_.session && (c_.session->isMobileTill() || c_.session->isSolin())) return false;
  return true;
}

bool FeedHosting::isLanActive() const {
  return lanConnected_ || (c_.session && c_.session->hubLink().live()) || hosting_;
}

// With no LAN in use, or no hub list so far, the room counts as quiet. The comparison is strict:
// were roomQuietMs 20000, a list exactly 20 seconds old would still be fresh and one of 20001 ms
// would not.
bool FeedHosting::roomHasGoneQuiet() const {
  if (!usesLan() || !lastRoomOrdersAt_) return true;
  return lastRoomOrdersAt_->msecsTo(s_.clock.now()) > options_.roomQuietMs;
}

QCoro::Task<> FeedHosting::syncLanClient() {
  QPointer<FeedHosting> self(this);
  if (!usesLan()) {
    if (hubClient_) {
      co_await stopLink(std::move(hubClient_));
      // The feed may be destroyed while the link is stopping, so no member is touched before this
      // check.
      if (!self) co_return;
    }
    if (lanConnected_) {
      lanConnected_ = false;
      c_.notify();
    }
    co_return;
  }
  if (!c_.session || !c_.links.lan) co_return;
  const bool hosts = c_.session->shouldHostMaster();
  const std::optional<QString> address =
      hosts ? std::optional<QString>(options_.loopbackHub) : c_.session->masterUrl();
  if (hubClient_) {
    // When the session knows no address, an existing link keeps the one it has.
    if (address) co_await hubClient_->retarget(*address);
    co_return;
  }
  const Json identity{
      {"name", jr::ss(c_.deviceName)}, {"role", jr::ss(c_.session->role())}, {"station", jr::ss(c_.station)}};
  QPointer<FeedHosting> weak(this);
  // The link is stored before its start is awaited, so a second call arriving meanwhile retargets
  // it rather than building another.
  hubClient_ = std::make_unique<lan::MasterClient>(
      identity, [weak](const Json& m) { if (weak) weak->onHubMessage(m); },
      [weak](bool up) { if (weak) weak->onHubConnection(up); }, s_.log, s_.clock, *c_.links.lan, &s_.channels,
      lan::MasterClient::BusyFn{}, options_.hubTimings);
  // The link started last is the process's current one: the device session hands new branch keys to it.
  hubClient_->setBranch(c_.session->fields().branchKey, c_.session->branchSubdomain());
  lan::MasterClient* client = hubClient_.get();
  co_await client->start(address, c_.session->standbyUrl(), !hosts);
}

void FeedHosting::onHubMessage(const Json& m) {
  const QString type = jr::textOr(m, {"type"});
  if (type == QLatin1String("room")) {
    QList<RoomScreen> screens;
    if (const Json* list = jr::first(m, {"screens"}); list && list->is_array())
      for (const Json& s : *list) {
        if (!s.is_object()) continue;
        RoomScreen r{jr::textOr(s, {"name"}), jr::textOr(s, {"role"}), jr::textOr(s, {"station"})};
        if (!r.name.isEmpty()) screens.push_back(std::move(r));
      }
    roomScreens_ = std::move(screens);
    c_.notify();
    return;
  }
  if (type == QLatin1String("menu")) {
    if (c_.session && c_.session->shouldHostMaster()) return;
    if (hubMenuHook_) hubMenuHook_(m);
    const QString version = jr::textOr(m, {"menuVersion"});
    if (!version.isEmpty() && hubClient_) hubClient_->send(Json{{"type", "menuAck"}, {"version", jr::ss(version)}});
    return;
  }
  if (type == QLatin1String("orders")) {
    if (c_.view == QLatin1String("all")) return;
    // Stamped before the list is read, so even a list that is dropped below keeps the room from
    // counting as quiet.
    lastRoomOrdersAt_ = s_.clock.now();
    std::vector<std::shared_ptr<Json>> rows;
    if (const Json* list = jr::first(m, {"orders"}); list && list->is_array())
      for (const Json& o : *list)
        if (o.is_object()) rows.push_back(std::make_shared<Json>(o));
    BoardRead read = feed::readRows(rows);
    if (!read.printedIds.isEmpty()) s_.printed.addAll(read.printedIds);
    QList<Order> list;
    for (const BoardRow& r : read.rows)
      if (r.order) list.push_back(*r.order);
    // A list without one readable order does not replace a board that has rows; it is applied only
    // while the board is empty.
    if (list.isEmpty() && !c_.boardRows.empty()) return;
    c_.spawn(
        [](QPointer<FeedHosting> self, FeedCore* core, QList<Order> orders) -> QCoro::Task<> {
          if (!self) co_return;
          co_await core->merge->applyOrders(std::move(orders));
          if (!self) co_return;
          core->lastSync = core->s.clock.now();
          core->notify();
        }(QPointer<FeedHosting>(this), &c_, std::move(list)),
        "applying the hub's orders");
  }
}

void FeedHosting::onHubConnection(bool up) {
  lanConnected_ = up;
  // The hook is for tills that follow another hub. A hosting till's link only leads to its own
  // hub, so losing it does not run the hook.
  if (!up && !(c_.session && c_.session->shouldHostMaster()) && hubGoneHook_) hubGoneHook_();
  // The changes made while the link was down go once the hub has heard who this is.
  if (up) c_.status->flushHubPending();
  c_.notify();
}

// --- the orders the hub here took ------------------------------------------------------------------------------------

void FeedHosting::hubTookOrder(const QString& clientOrderId) {
  if (!clientOrderId.isEmpty()) hubTook_.insert(clientOrderId, c_.tradingDay());
}

// Yesterday's entries stay. With day 100, an id taken on day 99 is kept and one from day 98 is
// erased; erase returns the next position, which keeps the loop valid.
void FeedHosting::pruneHubTook(qint64 day) {
  for (auto it = hubTook_.begin(); it != hubTook_.end();)
    it = *it < day - 1 ? hubTook_.erase(it) : std::next(it);
}

// remove() reports whether the id was waiting here, so each id goes into the printed registry once
// and later lists with the same order add nothing.
void FeedHosting::settleHubTook(const QList<Order>& working) {
  if (!hubTook_.isEmpty())
    for (const Order& o : working)
      if (o.clientOrderId && hubTook_.remove(*o.clientOrderId)) s_.printed.add(*o.clientOrderId);
}

}  // namespace tavrin
