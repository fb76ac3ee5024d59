// What the parts of the live order feed share: the change notice, background tasks and the requests' pieces.
#include "roles/terminal/feed/feed_core.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "roles/terminal/feed/feed_sources.h"
#include "roles/terminal/feed/terminal_state.h"
#include "session/device_session.h"

#include <exception>

namespace tavrin {

namespace {

// Gives the feed's parts their shared base: the change signal, fire-and-forget tasks, and the
// URLs, headers and trading day they work with. Background tasks run through `logged`, which
// catches whatever they throw, because nobody awaits them.
const QString kFeedLog = QStringLiteral("order");

// Taking the task by value keeps it alive in this coroutine until it ends. `HttpError` is
// swallowed without a log line, while `FeedError` is logged unless `quietFeedErrors` is set.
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

}  // namespace

FeedError::FeedError(const QString& text) : std::runtime_error(text.toStdString()) {}
QString FeedError::text() const { return QString::fromStdString(what()); }

FeedCore::FeedCore(TerminalState& owner, FeedServices services, FeedLinks links, FeedOptions options)
    : owner(owner), s(services), links(std::move(links)), options(std::move(options)), bell(this->links.bell) {
  if (!bell) {
    ownBell_ = std::make_unique<SilentBell>();
    bell = ownBell_.get();
  }
}

FeedCore::~FeedCore() = default;

void FeedCore::notify() { Q_EMIT owner.changed(); }

void FeedCore::spawn(QCoro::Task<> task, const char* what) {
  logged(std::move(task), QPointer<DevLog>(&s.log), QString::fromLatin1(what), false);
}

// Unlike `spawn`, a `FeedError` from the refresh is not logged.
void FeedCore::spawnRefresh() {
  logged(sources->refresh(), QPointer<DevLog>(&s.log), QStringLiteral("reading the order board"), true);
}

HttpRequest FeedCore::orderRequest(QByteArray method, const QString& base, const QString& orderId,
                                   const QString& what, const Json& body, int timeoutMs) const {
  HttpRequest request;
  request.method = std::move(method);
  request.url = feed::orderUrl(base, orderId, what);
  request.headers = headers();
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = timeoutMs;
  return request;
}

HttpHeaders FeedCore::headers() const {
  HttpHeaders h;
  h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  // Without a token the header is still sent, with an empty value.
  h.emplaceBack(QByteArrayLiteral("x-device-token"), deviceToken ? deviceToken->toUtf8() : QByteArray());
  return h;
}

QString FeedCore::apiBase() const { return session ? session->config().apiBase() : QString(); }
QString FeedCore::writeBase() const { return session ? session->config().writeBase() : QString(); }

bool FeedCore::kitchenDevice() const { return session && session->role() == QLatin1String("kitchen"); }

qint64 FeedCore::tradingDay() const {
  // A plain day number lets callers compare days by subtraction, as the pruning in `applyOrders`
  // does with `day - 1`.
  return trading_day::dayOf(s.clock.now(), trading_day::kStartHour).toJulianDay();
}

}  // namespace tavrin
