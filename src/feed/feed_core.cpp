// What the parts of the live order feed share: the change notice, background tasks and the requests' pieces.
#include "feed/feed_core.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "feed/feed_sources.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"

#include <exception>

namespace tavrin {

namespace {

const QString kFeedLog = QStringLiteral("order");

// A background step's failure on the feed's channel. No answer is never logged: the feed shows it (offline) and
// tries again on the next tick; with `quietRefusals` (a read of the board) neither is a refusal, which the read
// has logged itself.
DetachedReport reportOf(QPointer<DevLog> log, QString what, bool quietRefusals) {
  return DetachedReport{.log = std::move(log),
                        .channel = kFeedLog,
                        .what = std::move(what),
                        .level = LogLevel::warn,
                        .expected = [quietRefusals](const std::exception& e) {
                          return dynamic_cast<const HttpError*>(&e) ||
                                 (quietRefusals && dynamic_cast<const FeedError*>(&e));
                        }};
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

// After the teardown no listener is told anything.
void FeedCore::notify() {
  if (!disposed) Q_EMIT owner.changed();
}

void FeedCore::spawn(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), reportOf(QPointer<DevLog>(&s.log), QString::fromLatin1(what), false));
}

void FeedCore::spawnRefresh() {
  runDetached(sources->refresh(), reportOf(QPointer<DevLog>(&s.log), QStringLiteral("reading the order board"), true));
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
  h.emplaceBack(QByteArrayLiteral("x-device-token"), deviceToken ? deviceToken->toUtf8() : QByteArray());
  return h;
}

QString FeedCore::apiBase() const { return session ? session->config().apiBase() : QString(); }
QString FeedCore::writeBase() const { return session ? session->config().writeBase() : QString(); }

bool FeedCore::kitchenDevice() const { return session && session->role() == QLatin1String("kitchen"); }

qint64 FeedCore::tradingDay() const {
  return trading_day::dayOf(s.clock.now(), trading_day::kStartHour).toJulianDay();
}

}  // namespace tavrin
