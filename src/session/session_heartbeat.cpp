// The device session's heartbeat, refused answers, log shipping, the branding and build checks, and the reports.
#include "session/session_heartbeat.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/domain/brand.h"
#include "session/host_check.h"
#include "session/json_of.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "session/session_keys.h"
#include "session/session_pairing.h"
#include "session/session_profile.h"

#include <QUrl>

namespace tavrin {

namespace {

// A copy of the headers whose "content-type" is "application/json".
HttpHeaders withJsonType(HttpHeaders headers) {
  // Header names are compared without regard to case, so a caller's "Content-Type" is overwritten
  // where it stands instead of gaining a second entry. The search stops at the first match.
  for (auto& [name, value] : headers)
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
      value = "application/json";
      return headers;
    }
  headers.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  return headers;
}

QByteArray bodyOf(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// The log line's local time as the log file writes it: milliseconds, and microseconds only when there are any.
QString isoOf(const LogLine& line) {
  // The text carries no zone. With milliseconds 345 and `micros` 7 the result ends in ".345007":
  // the three zero-padded digits extend the fraction, and without the padding 7 would read as 700
  // microseconds.
  QString t = line.at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (line.micros != 0) t += QStringLiteral("%1").arg(line.micros, 3, 10, QLatin1Char('0'));
  return t;
}

}  // namespace

SessionHeartbeat::SessionHeartbeat(SessionCore& core) : SessionPart(core) {
  heartbeat_.setInterval(options_.heartbeatMs);
  connect(&heartbeat_, &QTimer::timeout, this, &SessionHeartbeat::beat);
}

SessionHeartbeat::~SessionHeartbeat() = default;

// --- the heartbeat ----------------------------------------------------------------------------------------------

void SessionHeartbeat::startHeartbeat() {
  // Stopping comes before the token check, so a call on an unpaired device leaves the timer off.
  // On a paired one the build check runs at once, while the first beat comes a whole interval
  // later.
  heartbeat_.stop();
  if (!f_.deviceToken) return;
  spawn(maybeAskForBuild(), "build check");
  heartbeat_.start(options_.heartbeatMs);
}

// Each job is spawned as a task of its own, so one that waits or fails does not hold up the
// others. The jobs check their own conditions; `shipLog`, for one, returns at once without a
// token.
void SessionHeartbeat::beat() {
  spawn(c_.profile->refreshMaster(), "profile refresh");
  spawn(maybeAskForBuild(), "build check");
  spawn(refreshBranding(), "branding");
  spawn(shipLog(), "log shipping");
}

QCoro::Task<> SessionHeartbeat::shipLog() {
  if (!f_.deviceToken) co_return;
  const std::vector<LogLine> lines = log_.newest(DeviceSession::kMaxLogLinesShipped);
  if (lines.empty()) co_return;
  Json list = Json::array();
  for (const LogLine& line : lines) {
    Json j = Json::object();
    j["at"] = jr::ss(isoOf(line));
    j["tag"] = jr::ss(line.tag);
    j["message"] = jr::ss(line.message);
    // A line without a detail sends a JSON null, so the key is present in each line.
    j["detail"] = line.detail ? Json(jr::ss(*line.detail)) : Json();
    j["level"] = logLevelName(line.level);
    list.push_back(std::move(j));
  }
  Json body = Json::object();
  body["lines"] = std::move(list);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/me/log"));
  request.headers = withJsonType(headers());
  request.body = bodyOf(body);
  request.timeoutMs = options_.logShipTimeoutMs;
  try {
    // The answer's status is not looked at: a 401 here does not reach `noteAuth` and so does not
    // count towards unpairing. Nothing of this object is used after the wait.
    co_await http_.send(std::move(request));
  } catch (...) {
    // The same lines go again with the next beat.
  }
}

QCoro::Task<> SessionHeartbeat::maybeAskForBuild() {
  const std::int64_t now = clock_.nowMs();
  // The limit is one hour in milliseconds. With the last check at 10:00:00, an ask at 10:59:59 is
  // turned away and one at 11:00:00 goes through, however often the heartbeat calls.
  if (now - f_.lastBuildCheck.toMSecsSinceEpoch() < 3'600'000) co_return;
  // While a hub address is known the cloud is not asked. The time is left unstamped, so the first
  // ask after the address has gone need not wait another hour on this account.
  if (hub_.address()) co_return;
  // Stamped before the wait, so a second ask arriving during the check returns above. A check that
  // fails also uses up its hour.
  f_.lastBuildCheck = QDateTime::fromMSecsSinceEpoch(now);
  co_await selfUpdate_.check(config_.cloudBase(), headers());
}

void SessionHeartbeat::offerBuild() {
  if (f_.build <= 0) return;
  QString host;
  int port = 0;
  // The hub's host goes before the stored master's, and the port is taken from the same source as
  // the host. With neither there is nowhere to fetch the build from, and nothing is offered.
  if (hub_.host()) {
    host = *hub_.host();
    port = hub_.port();
  } else if (!f_.masterHost.isEmpty()) {
    host = f_.masterHost;
    port = f_.masterPort;
  } else {
    return;
  }
  selfUpdate_.offered(f_.build, host,
                      QStringLiteral("http://") + hostInAddress(host) + QLatin1Char(':') + QString::number(port) +
                          QStringLiteral("/build"));
}

// --- refused answers and the branding ----------------------------------------------------------------------------

QCoro::Task<bool> SessionHeartbeat::noteAuth(int status) {
  // Any other status, even a 500, breaks the run of refusals. The answers 401, 401, 200, 401 leave
  // the count at 1; three 401s in a row reach `unpair`, which sets the count back to 0 itself.
  if (status != 401) {
    clearRejections();
    co_return false;
  }
  f_.authRejections += 1;
  putInt(keys::authRejections, f_.authRejections);
  if (f_.authRejections >= 3) co_await c_.pairing->unpair();
  co_return true;
}

void SessionHeartbeat::clearRejections() {
  // Leaving early spares a preference write on each accepted answer.
  if (f_.authRejections == 0) return;
  f_.authRejections = 0;
  drop(keys::authRejections);
}

QCoro::Task<std::optional<HttpResponse>> SessionHeartbeat::profileFromCloud(int timeoutMs) {
  if (!f_.deviceToken || f_.deviceToken->isEmpty()) co_return std::nullopt;
  const QString token = *f_.deviceToken;
  // An answer that arrives after the device was unpaired or paired again is about another token: it is dropped.
  auto current = [&] { return f_.deviceToken == token; };

  HttpRequest request;
  request.url = QUrl(config_.cloudBase() + QStringLiteral("/api/device/me"));
  request.headers = headers();
  request.timeoutMs = timeoutMs;
  HttpResponse response;
  try {
    // The wait goes through the scope because the code after it reads fields of this object.
    response = co_await scope_(http_.send(std::move(request)));
  } catch (const OwnerGone&) {
    // This handler must stand before the catch-all, which touches the session's fields and would
    // turn the owner's end into an ordinary missing answer.
    throw;
  } catch (...) {
    // A request that got no answer also ends the run of refusals, but only while the token it was
    // sent with is still held.
    if (current()) clearRejections();
    co_return std::nullopt;
  }
  // Checked before `noteAuth`, so that a late 401 for an earlier token is not counted against the
  // present one.
  if (!current()) co_return std::nullopt;
  const bool refused = co_await scope_(noteAuth(response.status));
  if (refused) co_return std::nullopt;
  // `noteAuth` was another wait, during which the device can have been unpaired or paired again,
  // so the token is compared once more.
  if (!current() || response.status != 200) co_return std::nullopt;
  co_return response;
}

QCoro::Task<> SessionHeartbeat::refreshBranding() {
  const auto answer = co_await scope_(profileFromCloud(options_.brandingTimeoutMs));
  if (!answer) co_return;
  const HttpResponse& response = *answer;
  try {
    const Json profile = jsonOf(response);
    const Json* branding = jr::field(profile, "branding");
    // A profile without a branding object leaves the stored look and the one on screen as they
    // are.
    if (branding && branding->is_object()) {
      const QString text = QString::fromStdString(branding->dump());
      putString(keys::branding, text);
      c_.profile->applyBrand(text);
      notify();
    }
  } catch (...) {
    clearRejections();
  }
}

// --- reports ----------------------------------------------------------------------------------------------------

QCoro::Task<> SessionHeartbeat::reportOrderPrint(QString orderId, QString station, QString status,
                                              std::optional<QString> printer, std::optional<QString> error) {
  if (!f_.deviceToken || orderId.isEmpty()) co_return;
  Json body = Json::object();
  body["station"] = jr::ss(station);
  body["status"] = jr::ss(status);
  body["printer"] = printer ? Json(jr::ss(*printer)) : Json();
  body["error"] = error ? Json(jr::ss(*error)) : Json();
  // For example, the id "A/7" goes into the path as "A%2F7", so its slash does not start another
  // segment.
  HttpRequest request;
  request.method = "POST";
  // The id is one path segment, whatever it holds.
  request.url = QUrl(config_.writeBase() + QStringLiteral("/api/device/orders/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(orderId)) + QStringLiteral("/print"),
                     QUrl::StrictMode);
  request.headers = withJsonType(headers());
  request.body = bodyOf(body);
  request.timeoutMs = options_.printReportTimeoutMs;
  try {
    co_await http_.send(std::move(request));
  } catch (...) {
    // Best effort: the office learns of the print from the order's status anyway.
  }
}

// Unlike `reportOrderPrint`, this lets failures reach the caller: a missing pairing, a failed send
// and a refused answer all throw, and the log line is written only after an accepted one.
QCoro::Task<> SessionHeartbeat::postCashSession(Json record) {
  if (!f_.deviceToken) throw SessionError(QStringLiteral("this till is not paired"));
  // Not through the scope: the office's answer is the drawer's, whatever becomes of the session meanwhile; what the
  // send needs after its wait is the device log's.
  DevLog& log = log_;
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.writeBase() + QStringLiteral("/api/device/cash-session"));
  request.headers = withJsonType(headers());
  request.body = bodyOf(record);
  request.timeoutMs = options_.cashSessionTimeoutMs;
  const HttpResponse response = co_await http_.send(std::move(request));
  if (!response.ok())
    throw SessionError(QStringLiteral("the office refused the cash-up (%1)").arg(response.status));
  log.add(QStringLiteral("till"), QStringLiteral("cash-up sent to the office"));
}

}  // namespace tavrin
