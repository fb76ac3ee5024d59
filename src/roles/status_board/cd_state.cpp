/*
 * Merges two feeds of orders, polls of the device API and broadcasts from the shop's hub, into one
 * table and derives the board's two lists from it. Both feeds end in takeList, which merges,
 * drops, regroups and then compares the on-screen text with the last one told. load comes first:
 * it copies the token and session the polls need, then starts the hub link, then the timer. A
 * recent hub message makes a poll return without a request, so the timer can keep running as a
 * fallback. The class's own coroutines await through scope_ and rethrow OwnerGone without touching
 * a member.
 */
#include "roles/status_board/cd_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "session/device_session.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>

namespace tavrin {

namespace {

const QString kBoard = QStringLiteral("board");

// The list answer read on a worker: the orders, or the failure's text.
struct ListRead {
  std::vector<BoardOrder> orders;
  std::optional<QString> error;
};

// A failure comes back as text in the result, and refreshOnce turns it into an exception again on
// its own side. The body is taken by value, so the worker holds its own QByteArray.
ListRead readOnWorker(QByteArray body) {
  ListRead out;
  try {
    out.orders = board::readList(body);
  } catch (const std::exception& e) {
    out.error = QString::fromUtf8(e.what());
  }
  return out;
}

// Owning the client in the coroutine's frame keeps it alive until its stop has finished, even when
// the CdState that started this is already destroyed.
QCoro::Task<> stopLink(std::unique_ptr<lan::MasterClient> client) {
  if (client) co_await client->stop();
}

}  // namespace

CdState::CdState(CdServices services, CdTimings timings, QObject* parent)
    : QObject(parent), s_(services), t_(std::move(timings)) {}

CdState::~CdState() { dispose(); }

QStringList CdState::freshReadyList() const {
  QStringList out(freshReady_.begin(), freshReady_.end());
  // A QSet has no fixed order, so the numbers are sorted to give the same list each time.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return out;
}

int CdState::freshTimerMs(const QString& number) const {
  const auto at = freshTimers_.constFind(number);
  return at == freshTimers_.constEnd() ? 0 : at.value()->interval();
}

QString CdState::onScreenText() const { return board::onScreen(preparing_, ready_, freshReady_); }

std::optional<Json> CdState::identity() const {
  if (deviceName_.isEmpty()) return std::nullopt;
  return Json{{"name", jr::ss(deviceName_)}, {"role", kRole}, {"station", ""}};
}

void CdState::notify() {
  if (!disposed_) Q_EMIT changed();
}

QCoro::Task<> CdState::load(DeviceSession& session) {
  if (disposed_) co_return;
  // The application reads its build number once at start, before any role app runs.
  session_ = &session;
  deviceToken_ = session.fields().deviceToken;
  deviceName_ = session.deviceName();
  branchName_ = session.branchName();
  template_ = session.boardTemplate();
  imageUrl_ = session.boardImageUrl();
  imageFit_ = session.boardImageFit();
  imageX_ = session.boardX();
  imageY_ = session.boardY();
  imageZoom_ = session.boardZoom();
  notify();
  // An unpaired device still shows its look and names, but gets no hub link and no polling.
  if (!deviceToken_) co_return;
  try {
    co_await scope_(session.ensureBranchKey());
  } catch (const OwnerGone&) {
    // This leaves before any member is used; the handler below reads s_, which belongs to the
    // state that is gone.
    throw;
  } catch (const std::exception& e) {
    // The key is only asked for; the link goes on without it.
    s_.log.add(kBoard, QStringLiteral("could not read the branch key"), QString::fromUtf8(e.what()), LogLevel::warn);
  }
  // session_ is a QPointer, so it reads null if the session was destroyed during the wait above.
  if (!session_) co_return;
  co_await scope_(startMasterClient(session_->masterUrl(), session_->fields().branchKey, session_->branchSubdomain()));
  if (hubClient_ && identity()) hubClient_->introduce(*identity());
  startPolling(t_.pollMs);
}

QCoro::Task<> CdState::startMasterClient(std::optional<QString> url, QString branchKey, QString branch) {
  stopHubLink();
  // A new link has to earn trust in its empty lists again; see the check in onHubMessage.
  hubHasSentOrders_ = false;
  if (!s_.lan) co_return;
  // The link can outlive this object while stopLink waits for it, so its handlers go through a
  // weak pointer.
  QPointer<CdState> weak(this);
  hubClient_ = std::make_unique<lan::MasterClient>(
      identity(),
      [weak](const Json& m) {
        if (weak) weak->onHubMessage(m);
      },
      [weak](bool up) {
        if (weak) weak->onHubConnection(up);
      },
      s_.log, s_.clock, *s_.lan, s_.channels, lan::MasterClient::BusyFn{}, t_.hub);
  hubClient_->setBranch(branchKey, branch);
  lan::MasterClient* client = hubClient_.get();
  co_await scope_(client->start(url, std::nullopt, t_.listenBeacon));
}

QCoro::Task<> CdState::followHub(QString url) {
  if (hubClient_) co_await scope_(hubClient_->retarget(std::move(url)));
}

void CdState::stopHubLink() {
  if (!hubClient_) return;
  // The move leaves hubClient_ null at once, so a new link can be put in its place while the old
  // one is still stopping.
  runDetached(stopLink(std::move(hubClient_)), QPointer<DevLog>(&s_.log), kBoard, QStringLiteral("stopping the hub link"));
}

void CdState::onHubConnection(bool up) {
  // A link that reports after the board was disposed of (its stop reports once more) changes nothing.
  if (disposed_ || up == hubConnected_) return;
  hubConnected_ = up;
  // This also polls at once. With the default timings the interval goes from 3 s to 15 s when the
  // link comes up, and back when it drops.
  startPolling(up ? t_.connectedPollMs : t_.pollMs);
  notify();
}

void CdState::startPolling(int everyMs) {
  if (disposed_) return;
  if (pollTimer_) {
    pollTimer_->stop();
    pollTimer_->deleteLater();
    pollTimer_ = nullptr;
  }
  runDetached(refresh(), QPointer<DevLog>(&s_.log), kBoard, QStringLiteral("reading the order list"));
  pollTimer_ = new QTimer(this);
  pollTimer_->setInterval(everyMs);
  connect(pollTimer_, &QTimer::timeout, this, [this] {
    runDetached(refresh(), QPointer<DevLog>(&s_.log), kBoard, QStringLiteral("reading the order list"));
  });
  pollTimer_->start();
}

QCoro::Task<> CdState::refresh() {
  // A tick that finds a poll under way is dropped, not queued: with ticks every 3 s, a request
  // that takes 10 s swallows three of them. busy_ must therefore be cleared on each way out except
  // OwnerGone.
  if (disposed_ || !deviceToken_ || busy_) co_return;
  busy_ = true;
  try {
    co_await scope_(refreshOnce());
  } catch (const OwnerGone&) {
    throw;  // the state is gone: nothing of it may be touched
  } catch (const std::exception& e) {
    busy_ = false;
    // The on-screen text does not contain the error, so tellIfDifferent would miss it and notify
    // is called directly.
    error_ = QString::fromUtf8(e.what());
    notify();
    co_return;
  }
  busy_ = false;
}

QCoro::Task<> CdState::refreshOnce() {
  // At exactly hubSilenceMs the hub still counts as heard: with the default, 60000 ms skips the
  // request and 60001 ms sends it.
  if (lastHubMessageAt_ && s_.clock.nowMs() - *lastHubMessageAt_ <= t_.hubSilenceMs) co_return;
  HttpRequest request;
  const QString base = session_ ? session_->config().apiBase() : QString();
  request.url = QUrl(base + QStringLiteral("/api/device/orders?view=live"));
  request.headers = {{"content-type", "application/json"}, {"x-device-token", deviceToken_.value_or(QString()).toUtf8()}};
  request.timeoutMs = t_.requestTimeoutMs;
  const HttpResponse answer = co_await scope_(s_.http.send(std::move(request)));
  // A refused answer sets the error and leaves the table alone, so the numbers already shown stay
  // up.
  if (answer.status != 200) {
    error_ = board::messageOf(answer.body, QStringLiteral("HTTP ") + QString::number(answer.status));
    notify();
    co_return;
  }
  // The whole answer is read (on a worker: a busy day's list) before anything is merged.
  ListRead read = co_await scope_(QtConcurrent::run(readOnWorker, answer.body));
  if (read.error) throw JsonError(read.error->toStdString());
  takeList(read.orders);
}

void CdState::onHubMessage(const Json& message) {
  if (disposed_) return;
  // Any message counts as a sign of life, also one that carries no orders, and so holds back the
  // polls.
  lastHubMessageAt_ = s_.clock.nowMs();
  std::optional<std::vector<BoardOrder>> list = board::readHubOrders(message);
  if (!list) return;
  // An empty list would let dropAbsent clear older numbers. It is ignored while the table holds
  // orders and this link has not yet sent a list with any; after such a list, an empty one is
  // believed.
  if (list->empty() && !orders_.empty() && !hubHasSentOrders_) return;
  if (!list->empty()) hubHasSentOrders_ = true;
  takeList(*list);
}

void CdState::takeList(const std::vector<BoardOrder>& list) {
  QSet<QString> seen;
  // merge fills `seen`, which dropAbsent needs to tell which numbers the list lacked.
  board::merge(orders_, list, seen);
  board::dropAbsent(orders_, seen, s_.clock.now());
  pruneAndRegroup();
  // A list read clears the last failure, and the board is told again.
  if (error_) {
    error_.reset();
    // Without this the same numbers would give the same text, and listeners would not hear that
    // the error is gone.
    lastSignature_.clear();
  }
  tellIfDifferent();
}

void CdState::pruneAndRegroup() {
  board::pruneOld(orders_, s_.clock.now());
  board::Groups groups = board::group(orders_);
  preparing_ = std::move(groups.preparing);
  ready_ = std::move(groups.ready);
  for (const QString& number : board::freshlyReady(ready_, knownReady_, primed_)) {
    freshReady_.insert(number);
    // A number can leave the ready list and return while its first timer still runs; that timer
    // would end the new mark too early.
    if (QTimer* old = freshTimers_.take(number)) {
      old->stop();
      old->deleteLater();
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(t_.freshMs);
    connect(timer, &QTimer::timeout, this, [this, number] { endFresh(number); });
    freshTimers_.insert(number, timer);
    timer->start();
  }
  // The set is replaced, not added to, so a number that leaves the ready list and comes back
  // counts as fresh again.
  knownReady_ = board::callNumbers(ready_);
  primed_ = true;
}

void CdState::endFresh(const QString& number) {
  if (disposed_) return;
  freshReady_.remove(number);
  // This runs inside the timer's own timeout signal, so the timer may not be deleted on the spot.
  if (QTimer* timer = freshTimers_.take(number)) timer->deleteLater();
  tellIfDifferent();
}

void CdState::tellIfDifferent() {
  const QString now = onScreenText();
  if (now == lastSignature_) return;
  lastSignature_ = now;
  // The models are brought up to date before the signal, so a listener that reads them sees the
  // new rows.
  syncModels();
  notify();
}

void CdState::syncModels() {
  std::vector<BoardNumbersModel::Row> rows;
  rows.reserve(preparing_.size());
  for (const BoardOrder& o : preparing_) rows.push_back({o.callNumber(), false, false});
  preparingModel_.sync(std::move(rows));
  rows.clear();
  rows.reserve(ready_.size());
  // rows.empty() is read before the push, so just the first row, the most recently ready number,
  // gets true.
  for (const BoardOrder& o : ready_) rows.push_back({o.callNumber(), freshReady_.contains(o.callNumber()), rows.empty()});
  readyModel_.sync(std::move(rows));
}

void CdState::applySession(const DeviceSession& session) {
  if (disposed_) return;
  // The shop's hub moved (the standby acts as the hub now): the link follows it.
  if (const std::optional<QString> master = session.masterUrl(); hubClient_ && master)
    runDetached(followHub(*master), QPointer<DevLog>(&s_.log), kBoard, QStringLiteral("following the shop's hub"));
  bool took = false;
  // An empty device or branch name keeps the last known one, whereas the look settings below are
  // taken even when empty.
  if (!session.deviceName().isEmpty() && session.deviceName() != deviceName_) {
    deviceName_ = session.deviceName();
    // The name was just set to a non-empty one, so identity() holds a value here.
    if (hubClient_) hubClient_->introduce(*identity());
    took = true;
  }
  if (!session.branchName().isEmpty() && session.branchName() != branchName_) {
    branchName_ = session.branchName();
    took = true;
  }
  auto take = [&](QString& mine, const QString& theirs) {
    if (mine == theirs) return;
    mine = theirs;
    took = true;
  };
  take(template_, session.boardTemplate());
  take(imageUrl_, session.boardImageUrl());
  take(imageFit_, session.boardImageFit());
  if (session.boardX() != imageX_ || session.boardY() != imageY_ || session.boardZoom() != imageZoom_) {
    imageX_ = session.boardX();
    imageY_ = session.boardY();
    imageZoom_ = session.boardZoom();
    took = true;
  }
  if (took) notify();
}

void CdState::dispose() {
  if (disposed_) return;
  // The flag goes up first, so that a late report or timeout returns at its check. A second call,
  // such as the destructor's after an explicit dispose, does nothing.
  disposed_ = true;
  scope_.close();
  if (pollTimer_) {
    pollTimer_->stop();
    delete pollTimer_;
    pollTimer_ = nullptr;
  }
  for (QTimer* timer : std::as_const(freshTimers_)) {
    timer->stop();
    delete timer;
  }
  freshTimers_.clear();
  stopHubLink();
}

}  // namespace tavrin
