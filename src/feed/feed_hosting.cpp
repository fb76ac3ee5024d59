// The live order feed and the shop hub: the link that follows it, the hub this till hosts, publishing to the cloud,
// the session's changes.
#include "feed/feed_hosting.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "lan/lan_printer.h"
#include "lan/lan_room.h"
#include "lan/lan_session.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/station_printers.h"
#include "feed/feed_lan_queue.h"
#include "feed/feed_merge.h"
#include "feed/feed_standby.h"
#include "feed/feed_status.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"

#include <QUrl>

#include <algorithm>

namespace tavrin {

namespace {

const QString kLan = QStringLiteral("lan");

// A coroutine that stops a hub link and lets it go once it has stopped.
QCoro::Task<> stopLink(std::unique_ptr<lan::MasterClient> client) {
  // The parameter owns the link, so the caller's member is null from the moment of the call, while
  // the link itself lives in this coroutine until its stop has finished.
  if (client) co_await client->stop();
}

// A coroutine that stops a hub and lets it go once it has stopped.
QCoro::Task<> stopHubObject(std::unique_ptr<lan::LanHub> hub) {
  if (hub) co_await hub->stop();
}

// The hub prints its own kitchen tickets on the shop's network printers, each for the stations it serves.
std::vector<lan_printer::StationPrinter> networkPrinters(const StationPrinters* printers) {
  std::vector<lan_printer::StationPrinter> out;
  if (!printers) return out;
  for (const auto& p : printers->printers()) {
    // The hub reaches these printers by address, so local and integrated ones are left out, and so
    // is an entry whose host is blank.
    if (p.local() || p.integrated() || p.host().trimmed().isEmpty()) continue;
    lan_printer::StationPrinter hubPrinter{p.host().trimmed(), p.port(), {}};
    for (const QString& role : p.roles()) hubPrinter.stations.insert(role);
    out.push_back(std::move(hubPrinter));
  }
  return out;
}

bool hasOwnRoll(const StationPrinters* printers) {
  if (!printers) return false;
  const auto& list = printers->printers();
  return std::any_of(list.begin(), list.end(), [](const StationPrinter& p) { return p.integrated(); });
}

}  // namespace

FeedHosting::FeedHosting(FeedCore& core)
    : c_(core),
      s_(core.s),
      options_(core.options),
      lanQueue_(std::make_unique<FeedLanQueue>(core)),
      standby_(std::make_unique<FeedStandby>(core)) {}

FeedHosting::~FeedHosting() {
  // A hub still here is stopped in the background; it needs nothing of this object.
  if (hub_) c_.spawn(stopHubObject(std::move(hub_)), "stopping the shop hub");
}

void FeedHosting::load(DeviceSession& session) {
  lanQueue_->load();
  standby_->load();
  // Remembers the session's answer. `start()` branches on it and `syncMasterFromSession()`
  // compares against it, so this has to run before both.
  hosting_ = session.shouldHostMaster();
}

void FeedHosting::start() {
  if (hosting_) {
    // The lambda captures nothing and takes `self` as a parameter: a coroutine's parameters live
    // in its frame, while captures would die with the temporary lambda.
    c_.spawn(
        [](FeedHosting* self) -> QCoro::Task<> {
          // The hub comes first, because `loopbackAddress()` knows the hub's real port only once
          // it is running, and the link opened below uses that address as its fallback.
          co_await self->scope_(self->startMaster());
          co_await self->standby_->syncPeerLink();
          // A till standing by follows the acting hub from the start, as any till that follows a hub does; the
          // till acting as the hub follows its own from its first working tick.
          if (self->c_.session && self->c_.session->masterUrl()) co_await self->scope_(self->syncLanClient());
        }(this),
        "starting the shop hub");
  } else {
    c_.spawn(syncLanClient(), "opening the hub link");
  }
  c_.spawn(publishLanAddress(), "telling the cloud this device's LAN address");
}

void FeedHosting::stop() {
  // Nothing here waits. The members are emptied at once, and the stopping goes on in tasks that
  // own the link and the hub.
  if (hubClient_) c_.spawn(stopLink(std::move(hubClient_)), "stopping the hub link");
  standby_->stop();
  if (hub_) c_.spawn(stopHubObject(std::move(hub_)), "stopping the shop hub");
}

QCoro::Task<> FeedHosting::workTick() {
  // These two are awaited in this order, as the link's address can depend on whether the hub here
  // is running. The rest is spawned, so a slow cloud answer does not hold up the tick.
  co_await scope_(syncMasterFromSession());
  co_await scope_(syncLanClient());
  c_.spawn(publishLanAddress(), "telling the cloud this device's LAN address");
  if (hosting_) c_.spawn(lanQueue_->drain(false), "delivering the LAN order queue");
  c_.spawn(publishPrinters(), "telling the cloud this device's printers");
  c_.spawn(standby_->syncPeerLink(), "following the acting hub");
}

// --- the hub this till runs ------------------------------------------------------------------------------------------

bool FeedHosting::masterRunning() const { return hub_ && hub_->room() && hub_->room()->running(); }

std::vector<lan::RoomPeer> FeedHosting::masterClientList() const {
  std::vector<lan::RoomPeer> out;
  if (!hub_) return out;
  // This till's own link to its hub shows up among the clients and is left out by name, ignoring
  // case and outer spaces. Another device with the same name is left out too; without a device
  // name the list stays whole.
  const QString me = c_.deviceName.trimmed().toLower();
  for (const lan::RoomPeer& p : hub_->clients())
    if (me.isEmpty() || p.name.trimmed().toLower() != me) out.push_back(p);
  return out;
}

QString FeedHosting::loopbackAddress() const {
  // The hub here listens on its own port (8787, or any free one in tests).
  if (masterRunning()) return QStringLiteral("ws://127.0.0.1:%1").arg(hub_->port());
  return options_.loopbackHub;
}

void FeedHosting::hubStartFailed(const QString& why) {
  ++hubFailures_;
  std::int64_t wait = options_.hubRetryFirstMs;
  // With the default settings the waits are 10, 20, 40, 80 and 160 s; the sixth doubling step
  // gives 320 s, which is cut to 300. The loop stops doubling once the limit is reached, so a long
  // run of failures cannot overflow the value.
  for (int i = 1; i < hubFailures_ && wait < options_.hubRetryMostMs; ++i) wait *= 2;
  wait = std::min(wait, options_.hubRetryMostMs);
  hubRetryAtMs_ = s_.clock.nowMs() + wait;
  // The seconds are rounded up, so a wait of 1500 ms is reported as 2 s and a short one never as
  // 0.
  s_.log.add(kLan, QStringLiteral("the shop hub did not start"),
             why + QStringLiteral(" — trying again in %1 s").arg((wait + 999) / 1000), LogLevel::error);
}

QCoro::Task<> FeedHosting::startMaster() {
  // `hub_` is set before its start is awaited, so a hub that exists may not be running yet;
  // `hubStarting_` keeps a second call out during that time.
  if (hubStarting_ || masterRunning() || !hosting_) co_return;
  hubStarting_ = true;
  // The failure is carried out of the handlers in a variable because C++ does not allow co_await
  // inside a catch block, and letting the hub go has to be awaited.
  std::optional<QString> failure;
  const FeedHubHost& host = c_.links.hubHost;
  try {
    // A missing precondition is thrown like any other failure, so it takes the same path: logged,
    // then tried again after the back-off.
    if (host.storeDirectory.isEmpty() || !host.cloud)
      throw std::runtime_error("this device has no place for the hub's journal");
    if (!c_.session) throw std::runtime_error("the device session is not loaded");
    if (!hub_) {
      const QString branchId = c_.session->branchSubdomain();
      // The hub may still call back while it is being stopped in the background, after this object
      // has gone, so its callbacks hold guarded pointers and check them.
      QPointer<DevLog> log(&s_.log);
      lan::LanHub::OwnRoll ownRoll;
      // `ownRoll` stays empty unless the device offers a roll and one of the configured printers
      // is marked as integrated.
      if (host.ownRoll && hasOwnRoll(c_.printers))
        ownRoll = [roll = host.ownRoll](QByteArray bytes) { return roll->printRaw(std::move(bytes)); };
      QPointer<FeedHosting> weak(this);
      hub_ = std::make_unique<lan::LanHub>(
          c_.session->branchName(), branchId.isEmpty() ? std::nullopt : std::optional<QString>(branchId),
          c_.session->fields().branchKey, host.storeDirectory,
          [log](const QString& text) {
            if (log) log->add(kLan, text);
          },
          [weak](const Json& payload, const QString& clientOrderId, const QString&) {
            if (weak) weak->lanQueue_->onLanOrder(payload, clientOrderId);
          },
          std::move(ownRoll), networkPrinters(c_.printers), *host.cloud, s_.clock, c_.links.lan,
          options_.hubSettings);
      // The hub acts only when the role has been heard and no master is named; until then it
      // stands by. This is set before the start, so the hub does not begin in the wrong role.
      hub_->setStandingBy(c_.session->masterUrl().has_value() || !c_.session->roleHeard());
      QPointer<FeedStandby> standby(standby_.get());
      hub_->setAnswerHook([standby](QWebSocket* socket, const Json& answer) {
        if (standby) standby->onScreenAnswer(socket, answer);
      });
      // An order the acting hub took and mirrored here before it went, which its screen sends here again for want
      // of the acknowledgement, keeps the number it has and is printed no second time.
      hub_->setHeldElsewhere([standby](const QString& cid) -> std::optional<QString> {
        return standby ? standby->heldFromActing(cid) : std::nullopt;
      });
      // The acting hub counts as reachable only once the peer link has been greeted, not when it
      // merely exists. Without the standby or its link the last hook drops the message.
      hub_->setActingHub([standby] { return standby && standby->peerLink() && standby->peerLink()->greeted(); },
                         [standby](QString cid, Json payload) -> QCoro::Task<Json> {
                           return FeedStandby::handOn(standby, std::move(cid), std::move(payload));
                         },
                         [standby](const Json& message) {
                           if (standby && standby->peerLink()) standby->peerLink()->send(message);
                         });
    }
    // After the wait this pointer is only compared, not followed: `stopHub()` or `stop()` may have
    // moved the hub out of `hub_` meanwhile.
    lan::LanHub* hub = hub_.get();
    co_await scope_(hub->start());
    if (hub_.get() != hub) {
      // Hosting was switched off while the hub started: it is being stopped.
      hubStarting_ = false;
      co_return;
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (const OwnerGone&) {
    // Passed on at once, with no member touched and without counting as a failed start.
    throw;
  } catch (...) {
    failure = QStringLiteral("an unknown failure");
  }
  hubStarting_ = false;
  if (failure) {
    // A hub that did not start is let go; the next working tick after the back-off tries again.
    if (hub_) co_await scope_(stopHubObject(std::move(hub_)));
    hubStartFailed(*failure);
  } else {
    hubFailures_ = 0;
    c_.spawn(publishLanAddress(), "telling the cloud this device's LAN address");
    // A fresh hub has no orders to show, so it gets the last cloud-based list now and its screens
    // need not wait for the next read.
    if (hub_ && !c_.boardRows.empty()) {
      hub_->broadcastOrders(feed::rowDocuments(c_.boardRows));
      // A board read while no hub ran kept no documents: the hub has them from the next read, which goes now.
      for (const BoardRow& r : c_.boardRows)
        if (!r.row) {
          // One missing document is reason enough, and one read brings them all, so the search
          // ends here.
          c_.spawnRefresh();
          break;
        }
    }
  }
  c_.notify();
}

QCoro::Task<> FeedHosting::stopHub() {
  co_await scope_(stopHubObject(std::move(hub_)));
  // The back-off belongs to the hub that was let go; hosting switched on later must not inherit
  // its count or its waiting time.
  hubFailures_ = 0;
  hubRetryAtMs_ = 0;
}

void FeedHosting::pushMenuToRoom(const Json& menu) {
  if (!hub_) return;
  hub_->handMenu(menu);
  s_.log.add(QStringLiteral("menu"), QStringLiteral("pushed the menu to the room"),
             QString::number(hub_->clients().size()) + QStringLiteral(" screen(s)"));
}

void FeedHosting::tellPeers(const Json& message) {
  if (lan::MasterClient* peer = standby_->peerLink()) peer->send(message);
  if (hub_) hub_->tellPeerHubs(message);
}

// --- following the session ------------------------------------------------------------------------------------------

QCoro::Task<> FeedHosting::syncMasterFromSession() {
  if (!c_.session) co_return;
  // An empty station in the session means no news, so the station already held stays.
  const QString station = c_.session->station().isEmpty() ? c_.station : c_.session->station();
  if (station != c_.station) {
    c_.station = station;
    c_.notify();
  }
  const bool wanted = c_.session->shouldHostMaster();
  if (wanted != hosting_) {
    // Set before the wait: `startMaster()` returns at once while this is false, and a call
    // arriving meanwhile must not take the same change for a new one.
    hosting_ = wanted;
    if (wanted) {
      // Switching hosting on is a new beginning, so the start is tried right away, whatever retry
      // time an earlier failure left.
      hubFailures_ = 0;
      co_await scope_(startMaster());
    } else {
      co_await scope_(stopHub());
    }
    c_.notify();
  } else if (hosting_ && !hub_ && !hubStarting_ && s_.clock.nowMs() >= hubRetryAtMs_) {
    // Reached only with no hub, none starting and the back-off over; the ticks in between pass
    // without a try.
    co_await startMaster();
  }
}

void FeedHosting::onSessionChanged() {
  if (!c_.session) return;
  bool changed = false;
  if (c_.session->bell() != c_.bellOn) {
    c_.bellOn = c_.session->bell();
    changed = true;
  }
  const QString name = c_.session->deviceName();
  // An empty name is ignored, so the device keeps the last one it had.
  if (!name.isEmpty() && name != c_.deviceName) {
    c_.deviceName = name;
    const Json identity{
        {"name", jr::ss(name)}, {"role", jr::ss(c_.session->role())}, {"station", jr::ss(c_.station)}};
    // A link gets its identity when it is made, so a running one has to be told the new name; a
    // link opened later picks it up from the core.
    if (hubClient_) hubClient_->introduce(identity);
    standby_->introduce(identity);
    changed = true;
  }
  if (changed) c_.notify();
}

// --- publishing to the cloud -----------------------------------------------------------------------------------------

QCoro::Task<> FeedHosting::publishLanAddress() {
  if (!c_.deviceToken) co_return;
  const std::optional<QString> address = options_.lanAddress ? options_.lanAddress() : lan::LanHub::lanAddress();
  if (!address) co_return;
  Json body = Json::object();
  body["host"] = jr::ss(*address);
  // Port 0 goes out when this till holds no hub.
  body["port"] = hub_ ? hub_->port() : 0;
  const std::vector<Json> queue = c_.status->statusQueue();
  body["stuck"] = std::int64_t(queue.size());
  body["onHub"] = hubClient_ && hubClient_->isOpen();
  // Only the oldest waiting status change is described, with its number of tries; the others
  // appear just in the count.
  if (!queue.empty()) {
    const Json& head = queue.front();
    body["stuckHead"] = Json{{"id", jr::ss(jr::textOr(head, {"id"}))},
                             {"status", jr::ss(jr::textOr(head, {"status"}))},
                             {"tries", jr::integerOr(head, {"tries"}, 0)}};
  }
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(c_.apiBase() + QStringLiteral("/api/device/me/lan"));
  request.headers = c_.headers();
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = options_.publishTimeoutMs;
  try {
    // This wait is not scoped, which holds only because nothing after it touches this object. The
    // response's status is not looked at, as each working tick sends the address anew.
    co_await s_.http.send(std::move(request));
  } catch (...) {
    // The next working tick tells it again.
  }
}

QCoro::Task<> FeedHosting::publishPrinters() {
  if (!c_.deviceToken || publishingPrinters_) co_return;
  // Each working tick spawns this task, and asking the roll and the spooler may outlast a tick.
  // The flag keeps one report under way at a time, so a return added below must clear it.
  publishingPrinters_ = true;
  Json printers = Json::array();
  if (c_.printers)
    for (const StationPrinter& p : c_.printers->printers())
      printers.push_back(Json{{"station", jr::ss(p.station())}, {"host", jr::ss(p.host())}, {"port", p.port()},
                              {"wide", p.wide()}, {"backup", p.backup()}, {"local", p.local()}});
  const FeedHubHost& host = c_.links.hubHost;
  bool rollHere = false;
  QStringList queues;
  try {
    // If asking the roll throws, the spooler is not asked either, and the report goes out with
    // what is known so far.
    if (host.ownRoll) rollHere = co_await scope_(host.ownRoll->available());
    if (host.spooler) queues = co_await scope_(host.spooler->list());
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
  }
  if (rollHere) printers.push_back(Json{{"station", jr::ss(c_.station)}, {"integrated", true}});
  Json names = Json::array();
  for (const QString& q : queues) names.push_back(jr::ss(q));
  const QString report = QString::fromStdString(Json{{"printers", printers}, {"queues", names}}.dump());
  // The report is compared as text with the last accepted one, so an unchanged set of printers
  // costs no request.
  if (report == publishedPrinters_) {
    publishingPrinters_ = false;
    co_return;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(c_.writeBase() + QStringLiteral("/api/device/me/printers"));
  request.headers = c_.headers();
  request.body = report.toUtf8();
  request.timeoutMs = options_.publishTimeoutMs;
  int status = 0;
  try {
    const HttpResponse response = co_await scope_(s_.http.send(std::move(request)));
    status = response.status;
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
  }
  publishingPrinters_ = false;
  // Only a 200 counts as published. After any other answer or a failed request the old text stays,
  // so the next tick finds a difference and sends again.
  if (status == 200) publishedPrinters_ = report;
}

// --- the hub link ----------------------------------------------------------------------------------------------------

const QSet<QString>& FeedHosting::lanQueueCids() const { return lanQueue_->cids(); }

bool FeedHosting::usesLan() const {
  if (c_.feed == QLatin1String("online")) return false;
  if (c_.session && (c_.session->isMobileTill() || c_.session->isSolin())) return false;
  return true;
}

// A hosting till counts as active from the role alone, even while its hub is still starting or
// waiting for a retry.
bool FeedHosting::isLanActive() const {
  return lanConnected_ || (c_.session && c_.session->hubLink().live()) || hosting_;
}

bool FeedHosting::roomHasGoneQuiet() const {
  // Without the LAN, or before the first list has arrived, there is nothing current to rely on, so
  // the room counts as quiet.
  if (!usesLan() || !lastRoomOrdersAt_) return true;
  // With the default of 60000 ms a list exactly 60 s old is still current; one millisecond later
  // it is not.
  return lastRoomOrdersAt_->msecsTo(s_.clock.now()) > options_.roomQuietMs;
}

QCoro::Task<> FeedHosting::syncLanClient() {
  if (!usesLan()) {
    if (hubClient_) {
      co_await scope_(stopLink(std::move(hubClient_)));
    }
    if (lanConnected_) {
      // Cleared here as well, so the screens do not go on showing a connection whether or not the
      // stopping link reported itself down.
      lanConnected_ = false;
      c_.notify();
    }
    co_return;
  }
  if (!c_.session || !c_.links.lan) co_return;
  const bool hosts = c_.session->shouldHostMaster();
  // A hosting till to which a master is named stands by: it follows the acting hub, so that one hub numbers the
  // shop's orders, and falls back to its own hub when the acting one does not answer. One named no master follows
  // its own.
  const std::optional<QString> master = c_.session->masterUrl();
  // A hosting till uses the master named to it, else its own hub. Any other device has only the
  // named master, and may have no address at all.
  const std::optional<QString> address =
      hosts ? std::optional<QString>(master ? *master : loopbackAddress()) : master;
  if (hubClient_) {
    // An open link is moved to the new address and not replaced. When no address is known it is
    // left as it is.
    if (address) co_await hubClient_->retarget(*address);
    co_return;
  }
  const Json identity{
      {"name", jr::ss(c_.deviceName)}, {"role", jr::ss(c_.session->role())}, {"station", jr::ss(c_.station)}};
  QPointer<FeedHosting> weak(this);
  // The member is set before the start is awaited, so a second call during the start takes the
  // retarget path above and makes no second link. The callbacks hold a guarded pointer, since a
  // link being stopped can outlive this object.
  hubClient_ = std::make_unique<lan::MasterClient>(
      identity, [weak](const Json& m) { if (weak) weak->onHubMessage(m); },
      [weak](bool up) { if (weak) weak->onHubConnection(up); }, s_.log, s_.clock, *c_.links.lan, &s_.channels,
      lan::MasterClient::BusyFn{}, options_.hubTimings);
  // The link started last is the process's current one: the device session hands new branch keys to it.
  hubClient_->setBranch(c_.session->fields().branchKey, c_.session->branchSubdomain());
  lan::MasterClient* client = hubClient_.get();
  // A hosting till falls back to its own hub; any other device to the standby named to it.
  std::optional<QString> fallback = c_.session->standbyUrl();
  if (hosts) fallback = loopbackAddress();
  co_await client->start(address, fallback, !hosts);
}

void FeedHosting::badInputOnce(const QString& kind, const QString& sentence) {
  // One line for each kind and not for each message, as a hub that repeats the same bad list would
  // fill the log. Both complaints about the room share a kind, so only the first of them is
  // logged.
  if (badInputLogged_.contains(kind)) return;
  badInputLogged_.insert(kind);
  s_.log.add(kLan, sentence, QString(), LogLevel::warn);
}

void FeedHosting::onHubMessage(const Json& m) {
  // The type decides the branch; a message of any type not handled below is ignored.
  const QString type = jr::textOr(m, {"type"});
  if (type == QLatin1String("room")) {
    QList<RoomScreen> screens;
    const Json* list = jr::field(m, "screens");
    if (list && !list->is_array())
      badInputOnce(QStringLiteral("room"), QStringLiteral("The hub's room list is not a list — read as empty"));
    if (list && list->is_array())
      for (const Json& s : *list) {
        if (!s.is_object()) {
          badInputOnce(QStringLiteral("room"),
                       QStringLiteral("The hub's room list holds entries that are not screens — skipped"));
          continue;
        }
        RoomScreen r{jr::textOr(s, {"name"}), jr::textOr(s, {"role"}), jr::textOr(s, {"station"})};
        // A screen without a name is left out of the list.
        if (!r.name.isEmpty()) screens.push_back(std::move(r));
      }
    // Each message carries the whole room, so the list is replaced and not merged.
    roomScreens_ = std::move(screens);
    c_.notify();
    return;
  }
  if (type == QLatin1String("menu")) {
    // A till that should host takes no menu from the link and sends no acknowledgement for it.
    if (c_.session && c_.session->shouldHostMaster()) return;
    if (const Json* menu = jr::field(m, "menu"); menu && !menu->is_object()) {
      badInputOnce(QStringLiteral("menu"), QStringLiteral("The hub sent a menu that is not a menu — skipped"));
      return;
    }
    if (hubMenuHook_) hubMenuHook_(m);
    const QString version = jr::textOr(m, {"menuVersion"});
    // Sent after the menu hook has run, and only for a menu that carries a version.
    if (!version.isEmpty() && hubClient_) hubClient_->send(Json{{"type", "menuAck"}, {"version", jr::ss(version)}});
    return;
  }
  if (type == QLatin1String("orders")) {
    // Returns before the arrival time is noted, so while this view is open the room goes quiet
    // even though the hub is still sending.
    if (c_.view == QLatin1String("all")) return;
    // Noted before the list is looked at: an empty or unreadable list still shows that the hub is
    // there.
    lastRoomOrdersAt_ = s_.clock.now();
    std::vector<std::shared_ptr<Json>> rows;
    if (const Json* list = jr::field(m, "orders"); list && list->is_array()) {
      for (const Json& o : *list) {
        if (o.is_object())
          rows.push_back(std::make_shared<Json>(o));
        else
          badInputOnce(QStringLiteral("orders"),
                       QStringLiteral("The hub's order list holds entries that are not orders — skipped"));
      }
    } else if (list) {
      badInputOnce(QStringLiteral("orders"), QStringLiteral("The hub's order list is not a list — read as empty"));
    }
    BoardRead read = feed::readRows(rows);
    // The printed marks that came with the rows are recorded before the orders themselves are
    // applied.
    if (!read.printedIds.isEmpty()) s_.printed.addAll(read.printedIds);
    QList<Order> list;
    for (const BoardRow& r : read.rows)
      if (r.order) list.push_back(*r.order);
    // An empty list from the hub does not wipe a board that has rows from the cloud. With no such
    // rows it is applied and empties the board.
    if (list.isEmpty() && !c_.boardRows.empty()) return;
    // This is a plain callback and cannot wait, so applying runs as a task that owns its copy of
    // the list. The sync time is set only after the orders are in.
    c_.spawn(
        [](FeedHosting* self, FeedCore* core, QList<Order> orders) -> QCoro::Task<> {
          co_await self->scope_(core->merge->applyOrders(std::move(orders)));
          core->lastSync = core->s.clock.now();
          core->notify();
        }(this, &c_, std::move(list)),
        "applying the hub's orders");
  }
}

void FeedHosting::onHubConnection(bool up) {
  // Set before the hook and the flush below, so code they call already sees the new state.
  lanConnected_ = up;
  // A till that should host does not report a lost hub this way; the hook is for devices that
  // depend on another one.
  if (!up && !(c_.session && c_.session->shouldHostMaster()) && hubGoneHook_) hubGoneHook_();
  // The changes made while the link was down go once the hub has heard who this is.
  if (up) c_.status->flushHubPending();
  c_.notify();
}

// --- the orders the hub here took ------------------------------------------------------------------------------------

void FeedHosting::hubTookOrder(const QString& clientOrderId) {
  // The trading day is kept as the value so that `pruneHubTook()` can tell old entries; the same
  // id taken again gets the current day.
  if (!clientOrderId.isEmpty()) hubTook_.insert(clientOrderId, c_.tradingDay());
}

void FeedHosting::pruneHubTook(qint64 day) {
  for (auto it = hubTook_.begin(); it != hubTook_.end();)
    it = *it < day - 1 ? hubTook_.erase(it) : std::next(it);
}

void FeedHosting::settleHubTook(const QList<Order>& working) {
  // An order this hub took has now appeared among the working orders, so its id moves from the
  // waiting list to the printed registry. `remove` is true only for an id still waiting, so each
  // one is recorded once.
  if (!hubTook_.isEmpty())
    for (const Order& o : working)
      if (o.clientOrderId && hubTook_.remove(*o.clientOrderId)) s_.printed.add(*o.clientOrderId);
}

}  // namespace tavrin
