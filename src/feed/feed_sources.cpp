// The live order feed's sources: the tick, the cloud read of the board, the cloud's event stream.
#include "feed/feed_sources.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/memory.h"
#include "core/platform/tasks.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_hub.h"
#include "feed/feed_hosting.h"
#include "feed/feed_kitchen.h"
#include "feed/feed_memory.h"
#include "feed/feed_merge.h"
#include "feed/feed_panel.h"
#include "feed/feed_status.h"
#include "services/cloud_events.h"
#include "services/device_agent.h"
#include "session/device_session.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QUrl>

namespace tavrin {

namespace {

const QString kNet = QStringLiteral("net");
// A board body this large, or a board of this many orders (whose lists every reader rebuilds at each read, even one
// of a few changes), leaves enough freed behind it to hand back to the system.
constexpr qsizetype kLargeBoardBytes = 1024 * 1024;
constexpr qsizetype kLargeBoardOrders = 1000;

// The worker's reading of a board body: the records, or why there are none.
struct WorkerRead {
  BoardRead read;
  std::optional<QString> error;
};

WorkerRead readOnWorker(QByteArray body, bool keepRows, QList<Order> held) {
  WorkerRead out;
  try {
    out.read = feed::readBoard(body, keepRows, held);
  } catch (const std::exception& e) {
    out.error = QString::fromUtf8(e.what());
  }
  return out;
}

// The print-job hook: answers false once the feed is gone.
QCoro::Task<bool> printJobFor(QPointer<FeedPanel> panel, Json job) {
  if (!panel) co_return false;
  co_return co_await panel->acceptPrintJobs(std::move(job));
}

}  // namespace

FeedSources::FeedSources(FeedCore& core) : c_(core), s_(core.s), options_(core.options) {
  pollTimer_.setInterval(options_.tickMs);
  connect(&pollTimer_, &QTimer::timeout, this, &FeedSources::onTick);
  eventsTimer_.setSingleShot(true);
  eventsTimer_.setInterval(options_.eventsDebounceMs);
  connect(&eventsTimer_, &QTimer::timeout, this, [this] { c_.spawnRefresh(); });
}

FeedSources::~FeedSources() = default;

void FeedSources::stop() {
  pollTimer_.stop();
  eventsTimer_.stop();
  if (cloudEvents_) {
    // The stream object lives until its stop has finished.
    c_.spawn([](std::unique_ptr<CloudEvents> events) -> QCoro::Task<> { co_await events->stop(); }(
                 std::move(cloudEvents_)),
             "stopping the event stream");
  }
}

// --- the tick -------------------------------------------------------------------------------------------------------

void FeedSources::startPolling() {
  pollTimer_.stop();
  c_.spawnRefresh();
  pollTimer_.start();
}

int FeedSources::tickDivisor() const {
  const bool offlineSync = c_.session && c_.session->fields().syncMode == QLatin1String("offline");
  if (c_.hosting->hosting()) return offlineSync ? 5 : 1;
  if (c_.hosting->hubClient() && c_.hosting->hubClient()->isOpen()) return 2;
  return offlineSync ? 8 : 1;
}

void FeedSources::onTick() {
  ++ticks_;
  if (ticks_ % tickDivisor() != 0) return;
  c_.spawn(workTick(), "a working tick");
}

QCoro::Task<> FeedSources::workTick() {
  s_.memory.alive();
  if (c_.usesCloud() && c_.hosting->roomHasGoneQuiet()) {
    try {
      co_await scope_(refresh());
    } catch (const OwnerGone&) {
      throw;
    } catch (...) {
      // Logged or shown as offline by the read itself.
    }
  }
  if (c_.session) co_await scope_(c_.session->refreshMaster());
  co_await scope_(c_.hosting->workTick());
  c_.spawn(c_.status->drainStatusQueue(), "sending status changes");
  c_.status->flushHubPending();
  c_.kitchen->retryFailedPrints();
}

// --- the cloud read -------------------------------------------------------------------------------------------------

QCoro::Task<> FeedSources::refresh() {
  if (!c_.deviceToken) co_return;
  if (c_.view != QLatin1String("all") && !c_.hosting->roomHasGoneQuiet()) {
    if (c_.loading) {
      c_.loading = false;
      c_.notify();
    }
    co_return;
  }
  c_.loading = c_.orders.isEmpty();
  c_.notify();

  const Kept<bool> read = co_await scope_(keepingFailure(readBoard()));
  if (read.failed())
    c_.offline = read.failedWith<HttpError>();  // no answer shows as offline, a refusal does not
  else if (!*read.value)
    co_return;  // the hub's list stands
  c_.loading = false;
  c_.notify();
  read.rethrow();
}

bool FeedSources::cursorUsable(const QString& view) const {
  return view == QLatin1String("active") && !c_.hosting->usesLan() && !c_.hosting->hosting() &&
         !(c_.kitchenDevice() && !c_.station.isEmpty());
}

void FeedSources::dropCursor() {
  cursor_.reset();
  // Let go of the list, not cleared: clearing a list the board shares would make an empty one of the board's size.
  cursorBase_ = QList<Order>();
}

QCoro::Task<bool> FeedSources::readBoard() {
  const QString view = c_.view;
  QString path = QStringLiteral("/api/device/orders?view=") + view;
  // The active board is asked for what changed since the last read (a peer that knows no cursor answers with the
  // whole list); "0" asks for the whole list with a cursor. A read that fails leaves a gap: the next is whole.
  const bool withCursor = cursorUsable(view);
  const qint64 since = withCursor && cursor_ && c_.orders.isSharedWith(cursorBase_) ? *cursor_ : 0;
  if (withCursor) path += QStringLiteral("&since=") + QString::number(since);
  // What the changes are merged into: the list the cursor's read was applied into.
  const QList<Order> base = since ? cursorBase_ : QList<Order>();
  dropCursor();
  const QString detail = QStringLiteral("GET ") + path;
  HttpRequest request;
  request.url = QUrl(c_.apiBase() + path);
  request.headers = c_.headers();
  request.timeoutMs = options_.refreshTimeoutMs;
  const HttpResponse response = co_await scope_(s_.http.send(std::move(request)));
  if (response.status != 200) {
    s_.log.add(kNet, QStringLiteral("The cloud refused the order board"),
               detail + QStringLiteral(" → ") + QString::number(response.status), LogLevel::error);
    throw FeedError(feed::messageOf(response, QStringLiteral("HTTP ") + QString::number(response.status)));
  }
  // A busy day's list is decoded and read on a worker; only the finished orders come back here, with the rows'
  // documents while this till runs the hub that is handed them.
  const qsizetype bodySize = response.body.size();
  WorkerRead worker = co_await scope_(QtConcurrent::run(readOnWorker, response.body, c_.hosting->hosting(), base));
  if (worker.error) throw JsonError(worker.error->toStdString());
  BoardRead& read = worker.read;
  if (read.partial && since == 0) throw JsonError("the order board sent changes to a read that asked for all");

  const int n = int(read.partial ? (read.idsAsHeld ? base.size() : read.ids.size()) : qsizetype(read.rows.size()));
  if (const auto message = feed::boardCountMessage(lastLiveCount_, n))
    s_.log.add(kNet, *message, detail + QStringLiteral(" → 200"));
  lastLiveCount_ = n;
  if (read.unreadable > 0)
    s_.log.add(kNet, QStringLiteral("%1 order(s) on the board could not be read").arg(read.unreadable),
               read.firstProblem, LogLevel::warn);

  // A read that went out while the hub was silent and came back after the hub sent a list is older news than
  // the board: the hub is the source again, and this answer would take its orders off the screen.
  if (c_.view != QLatin1String("all") && !c_.hosting->roomHasGoneQuiet()) {
    if (!read.printedIds.isEmpty()) s_.printed.addAll(read.printedIds);
    c_.offline = false;
    c_.loading = false;
    c_.notify();
    co_return false;
  }

  std::vector<BoardRow> rows = feed::keptLanRows(c_.boardRows, read.rows, c_.hosting->lanQueueCids());
  rows.insert(rows.end(), std::make_move_iterator(read.rows.begin()), std::make_move_iterator(read.rows.end()));
  read.rows.clear();
  if (!read.printedIds.isEmpty()) s_.printed.addAll(read.printedIds);

  QList<Order> list;
  list.reserve(qsizetype(rows.size()));
  if (c_.hosting->usesLan()) {
    c_.boardRows = std::move(rows);
    for (const BoardRow& r : c_.boardRows)
      if (r.order) list.push_back(*r.order);
  } else {
    // Without the shop hub nothing reads the board's rows again: their orders go to the list, and the board keeps
    // none (a busy day would hold every order twice).
    for (BoardRow& r : rows)
      if (r.order) list.push_back(std::move(*r.order));
    c_.boardRows.clear();
    // Only what changed came: the rest of the board is as this till holds it.
    if (read.partial) list = feed::mergedBoard(base, read, list);
  }
  // The cloud's list of active orders goes to whoever else reads that list (the till's table store).
  if (view == QLatin1String("active") && activeListHook_) activeListHook_(list);
  co_await scope_(c_.merge->applyOrders(std::move(list)));
  c_.offline = false;
  c_.lastSync = s_.clock.now();
  if (withCursor && read.version) {
    cursor_ = read.version;
    cursorBase_ = c_.orders;
  }
  if (lan::LanHub* h = c_.hosting->hub()) h->broadcastOrders(feed::rowDocuments(c_.boardRows));
  // What a busy day's list was read into is gone: its pages go back to the system.
  if (bodySize >= kLargeBoardBytes || c_.orders.size() >= kLargeBoardOrders) releaseFreedMemorySoon();
  co_return true;
}

// --- the cloud's event stream ---------------------------------------------------------------------------------------

void FeedSources::startCloudEvents() {
  if (!c_.deviceToken || cloudEvents_) return;
  QPointer<FeedSources> weak(this);
  if (c_.links.events) {
    cloudEvents_ = c_.links.events([weak](const Json& event) { if (weak) weak->onCloudEvent(event); },
                                   [weak](bool live) { if (weak) weak->onCloudConnection(live); });
    if (cloudEvents_) cloudEvents_->start(*c_.deviceToken);
  }
  if (c_.links.agent) {
    QPointer<FeedPanel> panel(c_.panel);
    c_.links.agent->setPrintHandler([panel](Json job) { return printJobFor(panel, std::move(job)); });
  }
}

void FeedSources::onCloudConnection(bool live) {
  if (live == cloudLive_) return;
  cloudLive_ = live;
  c_.notify();
}

void FeedSources::onCloudEvent(const Json& event) {
  const QString type = jr::textOr(event, {"type"});
  if (type == QLatin1String("diag")) {
    const QString device = jr::textOr(event, {"deviceId"});
    const QString here = c_.session ? c_.session->deviceId() : QString();
    if (!here.isEmpty() && device == here)
      c_.spawn(c_.panel->handleDiag(jr::textOr(event, {"action"})), "a panel command");
    return;
  }
  if (type == QLatin1String("reservations_changed")) {
    if (reservationsHook_) reservationsHook_();
    return;
  }
  // The menu is read again at once; the board is read as after any other event.
  if (type == QLatin1String("menu.changed") && menuChangedHook_) menuChangedHook_();
  // A burst of events gives one read of the board, a moment after the last one.
  eventsTimer_.start();
}

}  // namespace tavrin
