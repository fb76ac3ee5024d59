// The live order feed: construction, load, the tick, the cloud read of the board, the settings, the hub link.
#include "roles/terminal/feed/terminal_state.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "printing/station_printers.h"
#include "roles/terminal/feed/feed_memory.h"
#include "services/cloud_events.h"
#include "services/device_agent.h"
#include "session/device_session.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QUrl>

#include <exception>

namespace tavrin {

namespace {

const QString kNet = QStringLiteral("net");
const QString kOrder = QStringLiteral("order");
const QString kFeedLog = QStringLiteral("order");

// Awaits a detached task and turns its failure into a log line, since nobody else waits for the
// result. It is a free function with its arguments held by value, so it can finish after the feed
// is gone; the QPointer covers a log that goes first. FeedError is a std::runtime_error, so its
// handler has to stand before the std::exception one.
QCoro::Task<> logged(QCoro::Task<> task, QPointer<DevLog> log, QString what, bool quietFeedErrors) {
  try {
    co_await std::move(task);
  } catch (const FeedError&) {
    if (!quietFeedErrors && log) log->add(kFeedLog, QStringLiteral("a background step failed"), what, LogLevel::warn);
  } catch (const HttpError&) {
    // No answer: the feed shows it (offline) and tries again on the next tick.
  } catch (const std::exception& e) {
    if (log)
      log->add(kFeedLog, QStringLiteral("a background step failed"),
               what + QStringLiteral(": ") + QString::fromUtf8(e.what()), LogLevel::warn);
  } catch (...) {
    if (log) log->add(kFeedLog, QStringLiteral("a background step failed"), what, LogLevel::warn);
  }
}

// The worker's reading of a board body: the records, or why there are none.
struct WorkerRead {
  BoardRead read;
  std::optional<QString> error;
};

// Runs off the main thread and touches only its argument and its result. A standard exception is
// carried back as text in error, and refresh() throws it again on its own side.
WorkerRead readOnWorker(QByteArray body) {
  WorkerRead out;
  try {
    out.read = feed::readBoard(body);
  } catch (const std::exception& e) {
    out.error = QString::fromUtf8(e.what());
  }
  return out;
}

// Hands on the shared pointers, so the JSON of a large board is not copied for a broadcast.
std::vector<std::shared_ptr<Json>> rawRows(const std::vector<BoardRow>& rows) {
  std::vector<std::shared_ptr<Json>> out;
  out.reserve(rows.size());
  for (const BoardRow& r : rows) out.push_back(r.row);
  return out;
}

// A coroutine that stops a hub link and lets it go once it has stopped.
QCoro::Task<> stopLink(std::unique_ptr<lan::MasterClient> client) {
  if (client) co_await client->stop();
}

}  // namespace

// The text passes through what() as UTF-8 and text() decodes it the same way, so accented letters
// survive the round trip.
FeedError::FeedError(const QString& text) : std::runtime_error(text.toStdString()) {}
QString FeedError::text() const { return QString::fromStdString(what()); }

TerminalState::TerminalState(FeedServices services, FeedLinks links, FeedOptions options, QObject* parent)
    : QObject(parent),
      s_(services),
      links_(std::move(links)),
      options_(std::move(options)),
      bell_(links_.bell),
      ownRoll_(std::make_shared<ReceiptPrinter>(s_.channels, s_.printerSettings, s_.log)),
      startedAt_(s_.clock.now()),
      cancelFloor_(startedAt_.addMSecs(-options_.killedGraceMs)) {
  // With this fallback bell_ is not null after construction, which is why setBellEnabled can ring
  // without a check.
  if (!bell_) {
    ownBell_ = std::make_unique<SilentBell>();
    bell_ = ownBell_.get();
  }
  pollTimer_.setInterval(options_.tickMs);
  connect(&pollTimer_, &QTimer::timeout, this, &TerminalState::onTick);
  // Single shot: one start of this timer leads to at most one board read.
  eventsTimer_.setSingleShot(true);
  eventsTimer_.setInterval(options_.eventsDebounceMs);
  connect(&eventsTimer_, &QTimer::timeout, this, [this] { spawnRefresh(); });
}

TerminalState::~TerminalState() {
  dispose();
}

// Starts the task without waiting for it; what names the step in the log if it fails.
void TerminalState::spawn(QCoro::Task<> task, const char* what) {
  logged(std::move(task), QPointer<DevLog>(&s_.log), QString::fromLatin1(what), false);
}

void TerminalState::spawnRefresh() {
  // The last argument silences FeedError here, because refresh() has already logged the refused
  // answer in more detail.
  logged(refresh(), QPointer<DevLog>(&s_.log), QStringLiteral("reading the order board"), true);
}

void TerminalState::setPrinters(StationPrinters* printers) { printers_ = printers; }

HttpRequest TerminalState::orderRequest(QByteArray method, const QString& base, const QString& orderId,
                                        const QString& what, const Json& body, int timeoutMs) const {
  HttpRequest request;
  request.method = std::move(method);
  request.url = feed::orderUrl(base, orderId, what);
  request.headers = headers();
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = timeoutMs;
  return request;
}

HttpHeaders TerminalState::headers() const {
  HttpHeaders h;
  h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  // The header is sent even without a token, with an empty value.
  h.emplaceBack(QByteArrayLiteral("x-device-token"), deviceToken_ ? deviceToken_->toUtf8() : QByteArray());
  return h;
}

QString TerminalState::apiBase() const { return session_ ? session_->config().apiBase() : QString(); }
QString TerminalState::writeBase() const { return session_ ? session_->config().writeBase() : QString(); }

bool TerminalState::kitchenDevice() const { return session_ && session_->role() == QLatin1String("kitchen"); }

// The Julian day number makes trading days plain integers, so they can be compared and subtracted
// across month ends.
qint64 TerminalState::tradingDay() const {
  return trading_day::dayOf(s_.clock.now(), trading_day::kStartHour).toJulianDay();
}

lan::LanHub* TerminalState::hub() const {
  // A hub is handed out only while this till counts as hosting, so refresh() does not broadcast
  // through one it has given up.
  if (!hosting_ || !links_.lan) return nullptr;
  return links_.lan->runningHub();
}

// --- load ---------------------------------------------------------------------------------------------------------

void TerminalState::loadLanQueue() {
  lanQueueCids_.clear();
  const std::optional<Json> stored = s_.prefs.getJson(kLanQueueKey);
  if (!stored || !stored->is_array()) return;
  for (const Json& e : *stored)
    if (e.is_object()) {
      const QString cid = jr::textOr(e, {"cid"});
      if (!cid.isEmpty()) lanQueueCids_.insert(cid);
    }
}

// Copies what the feed needs from the session and the stored settings, then starts the background
// work. The order matters: the queues, the hosting flag and the cancellation floor are in place
// before the first read is spawned at the end.
QCoro::Task<> TerminalState::load(DeviceSession& session) {
  QPointer<TerminalState> self(this);
  Preferences& prefs = s_.prefs;
  s_.memory.load();

  // Loading again must not leave the earlier connection in place, or onSessionChanged would run
  // for both.
  if (sessionConnection_) disconnect(sessionConnection_);
  session_ = &session;
  sessionConnection_ = connect(&session, &DeviceSession::changed, this, &TerminalState::onSessionChanged);

  deviceToken_ = session.fields().deviceToken;
  // An empty token counts as none, so the checks on deviceToken_ here and in refresh() need to
  // test only one case.
  if (deviceToken_ && deviceToken_->isEmpty()) deviceToken_.reset();
  deviceName_ = session.deviceName();
  branchName_ = session.branchName();
  station_ = session.station();

  printerEnabled_ = prefs.getBool(kPrinterEnabledKey).value_or(true);

  // A bell choice stored under this key is handed to the session once and the key removed. From
  // then on the session is the source, and a later load does not override it with the old value.
  if (const auto bell = prefs.getBool(kBellEnabledKey)) {
    session.setBellHere(*bell);
    prefs.remove(kBellEnabledKey);
  }
  bellOn_ = session.bell();

  showProducts_ = prefs.getBool(kShowProductsKey).value_or(true);

  const QString console = session.ordersAsList() ? QStringLiteral("list") : QStringLiteral("grid");
  // The till's own choice holds only while the session's layout stays as last stored. Say the
  // session says list and the till chose grid: grid survives each load. Once the session itself
  // changes to grid, both keys are rewritten, and a later change back to list wins over the
  // earlier local choice.
  if (prefs.getString(kConsoleLayoutKey).value_or(QString()) == console) {
    const QString chosen = prefs.getString(kLayoutKey).value_or(console);
    // A stored value that is neither list nor grid falls back to the session's layout.
    layout_ = (chosen == QLatin1String("list") || chosen == QLatin1String("grid")) ? chosen : console;
  } else {
    layout_ = console;
    prefs.setString(kLayoutKey, console);
    prefs.setString(kConsoleLayoutKey, console);
  }

  feed_ = prefs.getString(kFeedKey).value_or(QStringLiteral("lan-online"));
  if (feed_.isEmpty()) feed_ = QStringLiteral("lan-online");

  loadLanQueue();
  loadStatusQueue();

  hosting_ = session.shouldHostMaster();

  if (const auto text = prefs.getString(kDesignsKey); text && !text->isEmpty()) {
    const std::optional<Json> designs = jr::parse(text->toStdString());
    // Designs and version are taken together: a stored text that is not a JSON object sets
    // neither, so no version stands for designs that were not loaded.
    if (designs && designs->is_object()) {
      printTemplates_ = *designs;
      printTemplateVersion_ = prefs.getString(kDesignsVersionKey);
    }
  }

  // Whether this feed takes over from one that ran a moment ago: then its first list prints what came in
  // meanwhile, and cancellations since that feed's last moment print their tickets.
  catchUp_ = s_.memory.ranRecently(options_.catchUpWindowMs);
  // The floor moves back to the earlier feed's last moment, less the grace. If that feed was last
  // alive at 12:00:00 and this one started at 12:00:40, cancellations from those 40 seconds lie
  // above the floor.
  if (catchUp_ && s_.memory.aliveAt() && *s_.memory.aliveAt() < startedAt_)
    cancelFloor_ = s_.memory.aliveAt()->addMSecs(-options_.killedGraceMs);
  // Comes after ranRecently() and aliveAt() have been read, since those ask about the earlier feed
  // and this call marks the present one.
  s_.memory.alive(true);

  spawn(syncPrintTemplate(), "fetching the ticket designs");
  notify();

  // Without a device token nothing is polled, streamed or linked.
  if (deviceToken_) {
    startPolling();
    startCloudEvents();
    // A hosting till opens no link here; its first working tick does so through syncLanClient,
    // towards the loopback address.
    if (!hosting_) spawn(syncLanClient(), "opening the hub link");
  }
  co_return;
}

void TerminalState::dispose() {
  // The destructor calls this too, so after an explicit dispose() the second run must do nothing;
  // otherwise the waiting tickets and the last sign of life would be handled twice.
  if (disposed_) return;
  disposed_ = true;
  if (sessionConnection_) disconnect(sessionConnection_);
  pollTimer_.stop();
  eventsTimer_.stop();
  if (cloudEvents_) {
    // The stream object lives until its stop has finished.
    logged(
        [](std::unique_ptr<CloudEvents> events) -> QCoro::Task<> { co_await events->stop(); }(std::move(cloudEvents_)),
        QPointer<DevLog>(&s_.log), QStringLiteral("stopping the event stream"), false);
  }
  // stopLink owns the link and does not use this object, so the stop may finish after the
  // destructor has returned.
  if (hubClient_) {
    logged(stopLink(std::move(hubClient_)), QPointer<DevLog>(&s_.log), QStringLiteral("stopping the hub link"), false);
  }
  // Tickets still waiting here are owed: the next feed prints them.
  for (const KitchenJob& job : printQueue_)
    if (!job.cancel) s_.memory.owe(feed::copyKeyOf(job.order), feed::keysOf(job.order));
  printQueue_.clear();
  s_.memory.alive(true);
}

// --- the tick -------------------------------------------------------------------------------------------------------

void TerminalState::startPolling() {
  pollTimer_.stop();
  spawnRefresh();
  pollTimer_.start();
}

// How many timer ticks make one working tick. Hosting is tested first, so a host's link to its own
// hub does not slow it to every second tick. An open link gives 2 even in offline sync, where a
// till without one waits for 8.
int TerminalState::tickDivisor() const {
  const bool offlineSync = session_ && session_->fields().syncMode == QLatin1String("offline");
  if (hosting_) return offlineSync ? 5 : 1;
  if (hubClient_ && hubClient_->isOpen()) return 2;
  return offlineSync ? 8 : 1;
}

void TerminalState::onTick() {
  ++ticks_;
  // With a divisor of 8 the work runs on ticks 8, 16 and 24. The count is not reset when the
  // divisor changes, so after a switch to 2 the next even tick works.
  if (ticks_ % tickDivisor() != 0) return;
  spawn(workTick(), "a working tick");
}

// The steps build on each other: the session refreshes what it knows of the hub, the hosting flag
// follows it, and the link is then opened or moved to match. The feed can be destroyed during any
// of the waits, hence the check of self after each one.
QCoro::Task<> TerminalState::workTick() {
  QPointer<TerminalState> self(this);
  s_.memory.alive();
  if (usesCloud() && roomHasGoneQuiet()) {
    // A failed cloud read must not end the tick, because the hub link and the waiting status
    // changes still need their turn.
    try {
      co_await refresh();
    } catch (...) {
      // Logged or shown as offline by the read itself.
    }
    if (!self) co_return;
  }
  if (session_) co_await session_->refreshMaster();
  if (!self) co_return;
  co_await syncMasterFromSession();
  if (!self) co_return;
  co_await syncLanClient();
  if (!self) co_return;
  // Spawned rather than awaited, so slow sending does not hold up the hub changes and print
  // retries below.
  spawn(drainStatusQueue(), "sending status changes");
  flushHubPending();
  retryFailedPrints();
}

QCoro::Task<> TerminalState::syncMasterFromSession() {
  if (!session_) co_return;
  // A session without a station keeps the last known one.
  const QString station = session_->station().isEmpty() ? station_ : session_->station();
  if (station != station_) {
    station_ = station;
    notify();
  }
  const bool wanted = session_->shouldHostMaster();
  if (wanted != hosting_) {
    hosting_ = wanted;
    notify();
  }
}

void TerminalState::onSessionChanged() {
  if (!session_) return;
  bool changed = false;
  if (session_->bell() != bellOn_) {
    bellOn_ = session_->bell();
    changed = true;
  }
  const QString name = session_->deviceName();
  // An empty name does not replace a known one. A changed name is introduced to the hub again, as
  // the identity given when the link was built still holds the old one.
  if (!name.isEmpty() && name != deviceName_) {
    deviceName_ = name;
    const Json identity{{"name", jr::ss(name)}, {"role", jr::ss(session_->role())}, {"station", jr::ss(station_)}};
    if (hubClient_) hubClient_->introduce(identity);
    changed = true;
  }
  if (changed) notify();
}

// --- the cloud read -------------------------------------------------------------------------------------------------

QCoro::Task<> TerminalState::refresh() {
  if (!deviceToken_) co_return;
  // While hub lists are fresh they are the source and the cloud is left alone. The "all" view is
  // the exception: hub lists are ignored there, so it is read from the cloud each time.
  if (view_ != QLatin1String("all") && !roomHasGoneQuiet()) {
    if (loading_) {
      loading_ = false;
      notify();
    }
    co_return;
  }
  QPointer<TerminalState> self(this);
  // Loading shows only while there is nothing on the board; a refresh of a filled board leaves it
  // up.
  loading_ = orders_.isEmpty();
  notify();

  const QString view = view_;
  const QString path = QStringLiteral("/api/device/orders?view=") + view;
  const QString detail = QStringLiteral("GET ") + path;
  std::exception_ptr failure;
  try {
    HttpRequest request;
    request.url = QUrl(apiBase() + path);
    request.headers = headers();
    request.timeoutMs = options_.refreshTimeoutMs;
    const HttpResponse response = co_await s_.http.send(std::move(request));
    if (!self) co_return;
    if (response.status != 200) {
      s_.log.add(kNet, QStringLiteral("The cloud refused the order board"),
                 detail + QStringLiteral(" → ") + QString::number(response.status), LogLevel::error);
      // The throw lands in the general handler below, which sets offline_ to false: a refusal is
      // still an answer from the cloud.
      throw FeedError(feed::messageOf(response, QStringLiteral("HTTP ") + QString::number(response.status)));
    }
    // A busy day's list is decoded and read on a worker; only the finished orders come back here.
    WorkerRead worker = co_await QtConcurrent::run(readOnWorker, response.body);
    if (!self) co_return;
    if (worker.error) throw JsonError(worker.error->toStdString());
    BoardRead& read = worker.read;

    const int n = int(read.rows.size());
    if (const auto message = feed::boardCountMessage(lastLiveCount_, n))
      s_.log.add(kNet, *message, detail + QStringLiteral(" → 200"));
    lastLiveCount_ = n;
    if (read.unreadable > 0)
      s_.log.add(kNet, QStringLiteral("%1 order(s) on the board could not be read").arg(read.unreadable),
                 read.firstProblem, LogLevel::warn);

    // A read that went out while the hub was silent and came back after the hub sent a list is older news than
    // the board: the hub is the source again, and this answer would take its orders off the screen.
    if (view_ != QLatin1String("all") && !roomHasGoneQuiet()) {
      // The printed ids are kept even from an answer whose rows are dropped, since they only add
      // to the registry and take nothing off the board.
      if (!read.printedIds.isEmpty()) s_.printed.addAll(read.printedIds);
      offline_ = false;
      loading_ = false;
      notify();
      co_return;
    }

    // Has to run before the next statement, which moves the rows out of read.rows and would leave
    // nothing to compare the old board with.
    std::vector<BoardRow> rows = feed::keptLanRows(boardRows_, read.rows, lanQueueCids_);
    rows.insert(rows.end(), std::make_move_iterator(read.rows.begin()), std::make_move_iterator(read.rows.end()));
    boardRows_ = std::move(rows);
    // Registered before applyOrders runs, so the registry already holds what the cloud reports as
    // printed when the orders are worked through.
    if (!read.printedIds.isEmpty()) s_.printed.addAll(read.printedIds);

    QList<Order> list;
    list.reserve(qsizetype(boardRows_.size()));
    for (const BoardRow& r : boardRows_)
      if (r.order) list.push_back(*r.order);
    co_await applyOrders(std::move(list));
    if (!self) co_return;
    offline_ = false;
    lastSync_ = s_.clock.now();
    // Sends on the merged board, including the kept LAN rows, and only after it has been applied
    // here.
    if (lan::LanHub* h = hub()) h->broadcastOrders(rawRows(boardRows_));
  } catch (const HttpError&) {
    failure = std::current_exception();
    if (self) offline_ = true;
  } catch (...) {
    failure = std::current_exception();
    if (self) offline_ = false;
  }
  // With the feed gone its flags cannot be set, but the failure still goes to whoever awaits this
  // read.
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  loading_ = false;
  notify();
  if (failure) std::rethrow_exception(failure);
}

// --- settings --------------------------------------------------------------------------------------------------------

void TerminalState::setView(const QString& view) {
  if (view == view_) return;
  view_ = view;
  notify();
  spawnRefresh();
}

void TerminalState::setLayout(const QString& layout) {
  if (layout == layout_) return;
  layout_ = layout;
  // Only the till's own key is written. The session's layout under kConsoleLayoutKey stays as it
  // was, which is how load() can tell a local choice from a change in the session.
  s_.prefs.setString(kLayoutKey, layout);
  notify();
}

QCoro::Task<> TerminalState::setPrinterEnabled(bool on) {
  printerEnabled_ = on;
  s_.prefs.setBool(kPrinterEnabledKey, on);
  notify();
  co_return;
}

QCoro::Task<> TerminalState::setBellEnabled(bool on) {
  spawn(bell_->ring(1, false), "ringing the bell");
  // Set before the session is told, so that a change signal from it finds onSessionChanged already
  // in step.
  bellOn_ = on;
  if (session_) session_->setBellHere(on);
  notify();
  co_return;
}

QCoro::Task<> TerminalState::setShowProducts(bool on) {
  showProducts_ = on;
  s_.prefs.setBool(kShowProductsKey, on);
  notify();
  co_return;
}

QCoro::Task<> TerminalState::setFeedMode(QString feed) {
  if (feed == feed_) co_return;
  QPointer<TerminalState> self(this);
  feed_ = feed;
  s_.prefs.setString(kFeedKey, feed);
  s_.log.add(kOrder, QStringLiteral("this till now reads the day from ") + feed);
  // Opens or closes the link right away instead of leaving it to the next working tick.
  co_await syncLanClient();
  if (self) notify();
}

QCoro::Task<> TerminalState::toggleOwnRollWide() {
  if (printers_) {
    try {
      // A list that cannot be saved is logged and not passed on; listeners are told either way, so
      // the screen shows the width actually in force.
      printers_->setIntegratedWide(!printers_->integratedWide());
    } catch (const std::exception& e) {
      s_.log.add(QStringLiteral("print"), QStringLiteral("The printer list could not be saved"),
                 QString::fromUtf8(e.what()), LogLevel::warn);
    }
  }
  notify();
  co_return;
}

// --- the hub link ----------------------------------------------------------------------------------------------------

bool TerminalState::usesLan() const {
  if (feed_ == QLatin1String("online")) return false;
  if (session_ && (session_->isMobileTill() || session_->isSolin())) return false;
  return true;
}

bool TerminalState::isLanActive() const {
  return lanConnected_ || (session_ && session_->hubLink().live()) || hosting_;
}

// Decides whether the cloud is read in the normal view. Before the first hub list, or without the
// LAN, the answer is true; after a list it turns true only once more than roomQuietMs has passed.
bool TerminalState::roomHasGoneQuiet() const {
  if (!usesLan() || !lastRoomOrdersAt_) return true;
  return lastRoomOrdersAt_->msecsTo(s_.clock.now()) > options_.roomQuietMs;
}

QCoro::Task<> TerminalState::syncLanClient() {
  QPointer<TerminalState> self(this);
  if (!usesLan()) {
    if (hubClient_) {
      // The move clears hubClient_ before the wait begins, so a call that comes in meanwhile does
      // not stop the same link twice.
      co_await stopLink(std::move(hubClient_));
      if (!self) co_return;
    }
    if (lanConnected_) {
      lanConnected_ = false;
      notify();
    }
    co_return;
  }
  if (!session_ || !links_.lan) co_return;
  const bool hosts = session_->shouldHostMaster();
  // A hosting till follows its own hub like any other screen, only over the loopback address.
  const std::optional<QString> address = hosts ? std::optional<QString>(options_.loopbackHub) : session_->masterUrl();
  if (hubClient_) {
    if (address) co_await hubClient_->retarget(*address);
    co_return;
  }
  const Json identity{{"name", jr::ss(deviceName_)}, {"role", jr::ss(session_->role())}, {"station", jr::ss(station_)}};
  QPointer<TerminalState> weak(this);
  // Kept in the member before start() is awaited, so an overlapping call retargets this link and
  // does not build a second. The callbacks hold a weak pointer, as the link can outlive the feed
  // while it is stopping.
  hubClient_ = std::make_unique<lan::MasterClient>(
      identity, [weak](const Json& m) { if (weak) weak->onHubMessage(m); },
      [weak](bool up) { if (weak) weak->onHubConnection(up); }, s_.log, s_.clock, *links_.lan, &s_.channels,
      lan::MasterClient::BusyFn{}, options_.hubTimings);
  // The link started last is the process's current one: the device session hands new branch keys to it.
  hubClient_->setBranch(session_->fields().branchKey, session_->branchSubdomain());
  lan::MasterClient* client = hubClient_.get();
  co_await client->start(address, session_->standbyUrl(), !hosts);
}

// Handles one hub message by its type; a type not named here is ignored.
void TerminalState::onHubMessage(const Json& m) {
  const QString type = jr::textOr(m, {"type"});
  if (type == QLatin1String("room")) {
    QList<RoomScreen> screens;
    if (const Json* list = jr::first(m, {"screens"}); list && list->is_array())
      for (const Json& s : *list) {
        if (!s.is_object()) continue;
        RoomScreen r{jr::textOr(s, {"name"}), jr::textOr(s, {"role"}), jr::textOr(s, {"station"})};
        if (!r.name.isEmpty()) screens.push_back(std::move(r));
      }
    // Each message replaces the whole list, so a screen that is no longer named disappears, and a
    // message without a list clears the room.
    roomScreens_ = std::move(screens);
    notify();
    return;
  }
  if (type == QLatin1String("menu")) {
    if (session_ && session_->shouldHostMaster()) return;
    if (hubMenuHook_) hubMenuHook_(m);
    const QString version = jr::textOr(m, {"menuVersion"});
    // The acknowledgement goes out after the hook has had the menu and repeats the version it came
    // with. A menu without a version is used but not acknowledged.
    if (!version.isEmpty() && hubClient_) hubClient_->send(Json{{"type", "menuAck"}, {"version", jr::ss(version)}});
    return;
  }
  if (type == QLatin1String("orders")) {
    // Returns before the time is stamped, so lists ignored in the "all" view do not hold back
    // cloud reads after a switch to another view.
    if (view_ == QLatin1String("all")) return;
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
    // An empty list, or one with no readable order, leaves a filled board as it is.
    if (list.isEmpty() && !boardRows_.empty()) return;
    spawn(
        [](QPointer<TerminalState> self, QList<Order> orders) -> QCoro::Task<> {
          if (!self) co_return;
          co_await self->applyOrders(std::move(orders));
          if (!self) co_return;
          self->lastSync_ = self->s_.clock.now();
          self->notify();
        }(QPointer<TerminalState>(this), std::move(list)),
        "applying the hub's orders");
  }
}

void TerminalState::hubTookOrder(const QString& clientOrderId) {
  // An order without a client order id cannot be matched later and is not noted. Noting the same
  // id again replaces its trading day.
  if (!clientOrderId.isEmpty()) hubTook_.insert(clientOrderId, tradingDay());
}

void TerminalState::onHubConnection(bool up) {
  lanConnected_ = up;
  // Tills that follow another hub run the hook when the link drops; a till that hosts does not.
  if (!up && !(session_ && session_->shouldHostMaster()) && hubGoneHook_) hubGoneHook_();
  // The changes made while the link was down go once the hub has heard who this is.
  if (up) flushHubPending();
  notify();
}

}  // namespace tavrin
