/*
 * Decides for each request who answers it: the local handler, a ready-made refusal, the support
 * service behind its gate, or the plain network. `send` and `stream` take the same path: wait
 * while local answers are held, ask `routeOf`, then act, with a request that the local handler
 * declines going on to the network. Support requests ask the gate before they are sent and report
 * the status afterwards, so one 429 or 503 holds back later support requests of every caller. The
 * `zone` helpers read the wait out of a refusal and build the answers made on the device.
 */
#include "net/zone_client.h"

#include "core/platform/tasks.h"

#include "core/domain/json.h"
#include "core/platform/clock.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <cmath>

namespace tavrin {

// --- gate --------------------------------------------------------------------------------------------------------

std::optional<std::int64_t> VeskoGate::waitFrom(std::int64_t nowMs) const {
  // The gate opens by the clock alone, at exactly `*until_`, while the back-off keeps its size, so
  // another refusal without a stated wait lasts longer.
  if (until_ && nowMs < *until_) return *until_ - nowMs;
  return std::nullopt;
}

void VeskoGate::shut(std::int64_t nowMs, std::optional<std::int64_t> retryAfterMs) {
  // A stated wait leaves the back-off untouched; zero or a negative one, such as a date in the
  // past, counts as none. Refusals without a wait shut the gate for 60, 120, 240, 480, 960 and
  // 1920 seconds, then 3600 each time.
  if (retryAfterMs && *retryAfterMs > 0) {
    until_ = nowMs + std::min(*retryAfterMs, kLongestWaitMs);
    return;
  }
  until_ = nowMs + backoffMs_;
  backoffMs_ = std::min(backoffMs_ * 2, kLongestWaitMs);
}

void VeskoGate::open() {
  until_.reset();
  backoffMs_ = kStartBackoffMs;
}

namespace zone {

namespace {

std::optional<std::int64_t> wholeSeconds(const QByteArray& text) {
  const QByteArray t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  int i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A lone sign is no number. The length limit counts the sign too.
  if (i == t.size() || t.size() > 19) return std::nullopt;
  for (int k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return std::nullopt;
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  // Nineteen nines pass the length test but do not fit into 64 bits.
  if (!ok) return std::nullopt;
  // Anything beyond the longest wait is cut anyway; keep the arithmetic away from overflow.
  return std::clamp<qlonglong>(n, -1'000'000'000LL, 1'000'000'000LL) * 1000;
}

// The three forms an HTTP date may take (the first is the one servers send today). The weekday is not checked.
std::optional<QDateTime> httpDate(const QByteArray& text) {
  // Collapses runs of blanks, so the padded day in "Sun Nov  6 08:49:37 1994" matches the single
  // "d" of the last format.
  QString t = QString::fromLatin1(text).simplified();
  const QLocale c = QLocale::c();
  QStringList formats;
  const qsizetype comma = t.indexOf(QLatin1String(", "));
  if (comma > 0) {
    // Drops the weekday: "Sun, 06 Nov 1994 08:49:37 GMT" is parsed from "06" on.
    t = t.mid(comma + 2);
    formats = {QStringLiteral("dd MMM yyyy HH:mm:ss 'GMT'"), QStringLiteral("dd-MMM-yy HH:mm:ss 'GMT'")};
  } else {
    t = t.section(QLatin1Char(' '), 1);
    formats = {QStringLiteral("MMM d HH:mm:ss yyyy")};
  }
  for (const QString& format : formats) {
    QDateTime d = c.toDateTime(t, format);
    if (!d.isValid()) continue;
    // Qt reads "yy" as 19yy, so "26" arrives as 1926 and becomes 2026, while "94" stays 1994.
    if (d.date().year() < 1970) d = d.addYears(100);  // two-digit years of the old form
    // The quoted GMT is only matched as text and the fields are read as local time; this relabels
    // them as UTC without shifting the hour.
    d.setTimeSpec(Qt::UTC);
    return d;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> retryAfterMs(const std::optional<QByteArray>& header, const QByteArray& body,
                                         std::int64_t nowMs) {
  if (header) {
    // A readable header settles it even when it is zero or negative: "-5" gives -5000 and the body
    // is not consulted.
    if (auto s = wholeSeconds(*header)) return s;
    if (auto d = httpDate(*header)) return d->toMSecsSinceEpoch() - nowMs;
  }
  auto json = jr::parse(QString::fromUtf8(body).toStdString(), jr::kPeerLimits);
  if (!json || !json->is_object()) return std::nullopt;
  const Json* v = jr::first(*json, {"retryAfterSec", "retryAfter"});
  if (!v || !v->is_number()) return std::nullopt;
  const double seconds = std::round(v->get<double>());
  if (!std::isfinite(seconds)) return std::nullopt;
  // Clamped before the cast, because converting a double outside the integer's range is undefined.
  // A body value of 2.4 has been rounded by now and gives 2000.
  return std::int64_t(std::clamp(seconds, -1e9, 1e9)) * 1000;
}

HttpResponse laterAnswer(std::int64_t waitMs) {
  // Rounds down, but never to zero: 59'999 ms becomes 59, and 400 ms becomes 1.
  const std::int64_t n = std::max<std::int64_t>(1, waitMs / 1000);
  Json body = Json::object();
  body["error"] = "Vesko is busy; this device will try again later.";
  body["retryAfterSec"] = n;
  HttpResponse r;
  r.status = 503;
  r.headers.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  r.headers.emplaceBack(QByteArrayLiteral("retry-after"), QByteArray::number(qint64(n)));
  r.body = QByteArray::fromStdString(body.dump());
  return r;
}

HttpResponse solinOffAnswer() {
  Json body = Json::object();
  body["error"] = "This till is signed out.";
  body["code"] = "solin";
  HttpResponse r;
  r.status = 404;
  r.headers.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json; charset=utf-8"));
  r.body = QByteArray::fromStdString(body.dump());
  return r;
}

// `supportHosts` must already be in lower case, since only the address's host is lowered here.
// Paths outside "/api/", such as pictures, always use the network.
bool alwaysNetwork(const QUrl& url, const QSet<QString>& supportHosts) {
  const QString path = url.path();
  if (path.startsWith(QLatin1String("/api/solin/"))) return true;
  if (path.startsWith(QLatin1String("/api/"))) return supportHosts.contains(url.host().toLower());
  return true;
}

}  // namespace zone

// --- client ------------------------------------------------------------------------------------------------------

ZoneClient::ZoneClient(const Clock& clock, Options options, QObject* parent)
    : QObject(parent), clock_(clock), options_(std::move(options)) {
  // Lowered once here, because the lookups lower only the host they search for.
  QSet<QString> lower;
  for (const QString& h : options_.supportHosts) lower.insert(h.toLower());
  options_.supportHosts = lower;
}

ZoneClient::~ZoneClient() = default;

bool ZoneClient::toSupport(const QUrl& url) const { return options_.supportHosts.contains(url.host().toLower()); }

// With a local handler the token is not looked at. Without one, the token is tested before the
// host, so a stand-alone device is refused even for the support service.
ZoneClient::Route ZoneClient::routeOf(const HttpRequest& request) const {
  if (local_) {
    if (!zone::alwaysNetwork(request.url, options_.supportHosts)) return Route::Local;
  } else if (auto token = request.header("x-device-token");
             token && QLatin1StringView(*token).startsWith(zone::kSolinTokenPrefix)) {
    return Route::SolinOff;
  }
  return toSupport(request.url) ? Route::Vesko : Route::Network;
}

void ZoneClient::releaseLocalAnswers() {
  if (!localHeld_) return;
  // Cleared before the signal, so that a waiter which checks again finds the hold gone.
  localHeld_ = false;
  Q_EMIT localAnswersReleased();
}

// `request` is a reference held across the wait, so the caller must keep it alive; `send` and
// `stream` have it in their own frames.
QCoro::Task<> ZoneClient::untilLocalAnswers(const HttpRequest& request) {
  // Routed again once released: the local shop may have gone meanwhile.
  while (localHeld_ && routeOf(request) == Route::Local)
    co_await scope_(qCoro(this, &ZoneClient::localAnswersReleased));
}

QCoro::Task<HttpResponse> ZoneClient::send(HttpRequest request) {
  if (localHeld_) co_await untilLocalAnswers(request);
  switch (routeOf(request)) {
    case Route::Local: {
      // The caller is owed an answer: a client gone while the local shop had the request drops it.
      Kept<std::unique_ptr<HttpStream>> handled = co_await keepingFailure(handledHere(request));
      // This check comes first because the lines below use members of the client.
      if (handled.ownerGone()) throw HttpError("the request was dropped");
      handled.rethrow();
      // A null stream means declined. `handledHere` was given a copy, so `request` is still intact
      // for the network.
      if (*handled.value) co_return co_await readWhole(std::move(*handled.value));
      // Declined: to the network (a stand-alone token is not refused here; the backend had its say).
      if (toSupport(request.url)) co_return co_await sendThroughGate(std::move(request));
      co_return co_await network_.send(std::move(request));
    }
    case Route::SolinOff: co_return zone::solinOffAnswer();
    case Route::Vesko: co_return co_await sendThroughGate(std::move(request));
    case Route::Network: break;
  }
  co_return co_await network_.send(std::move(request));
}

QCoro::Task<std::unique_ptr<HttpStream>> ZoneClient::stream(HttpRequest request) {
  if (localHeld_) co_await untilLocalAnswers(request);
  switch (routeOf(request)) {
    case Route::Local: {
      Kept<std::unique_ptr<HttpStream>> handled = co_await keepingFailure(handledHere(request));
      if (handled.ownerGone()) throw HttpError("the request was dropped");
      handled.rethrow();
      // Handed on unread, unlike in `send`, so a stream that the local shop holds open reaches the
      // caller piece by piece.
      if (*handled.value) co_return std::move(*handled.value);
      if (toSupport(request.url)) co_return co_await streamThroughGate(std::move(request));
      co_return co_await NetworkHttpStream::open(network_.manager(), std::move(request));
    }
    case Route::SolinOff: co_return BufferedHttpStream::whole(zone::solinOffAnswer());
    case Route::Vesko: co_return co_await streamThroughGate(std::move(request));
    case Route::Network: break;
  }
  co_return co_await NetworkHttpStream::open(network_.manager(), std::move(request));
}

QCoro::Task<std::unique_ptr<HttpStream>> ZoneClient::handledHere(HttpRequest request) {
  // `local_` must be set. `routeOf` has just seen it, and a QCoro task runs at once up to its
  // first wait, so nothing can clear it in between.
  std::unique_ptr<HttpStream> answer = co_await scope_(local_->handle(request));
  co_return answer;
}

// Waits count from the moment of sending: a request answered after 5 seconds with "retry-after:
// 60" leaves 55 to go. Any other status below 500, a 404 included, proves the service reachable
// and resets the back-off.
void ZoneClient::noteSupportAnswer(VeskoGate& gate, int status, const std::optional<QByteArray>& retryAfter,
                                   const QByteArray& body, std::int64_t sentAtMs) {
  if (status == 429 || status == 503)
    gate.shut(sentAtMs, zone::retryAfterMs(retryAfter, body, sentAtMs));
  else if (status < 500)
    gate.open();
  // 500 to 502 and 504 and above leave the gate as it is.
}

QCoro::Task<HttpResponse> ZoneClient::sendThroughGate(HttpRequest request) {
  const std::int64_t now = clock_.nowMs();
  // While the gate is shut nothing is sent; the caller gets a 503 made here with the time left.
  if (auto wait = gate_->waitFrom(now)) co_return zone::laterAnswer(*wait);
  const std::shared_ptr<VeskoGate> gate = gate_;
  HttpResponse answer = co_await network_.send(std::move(request));
  // After the wait only locals and a static method are used, so this also works when the client
  // has gone. If `send` throws, the gate stays as it was.
  noteSupportAnswer(*gate, answer.status, answer.header("retry-after"), answer.body, now);
  co_return answer;
}

QCoro::Task<std::unique_ptr<HttpStream>> ZoneClient::streamThroughGate(HttpRequest request) {
  const std::int64_t now = clock_.nowMs();
  if (auto wait = gate_->waitFrom(now)) co_return BufferedHttpStream::whole(zone::laterAnswer(*wait));
  const std::shared_ptr<VeskoGate> gate = gate_;
  auto answer = co_await NetworkHttpStream::open(network_.manager(), std::move(request));
  // The wait may stand in the body, so a refusal is read to its end here and then replayed to the
  // caller from memory.
  if (answer->status() == 429 || answer->status() == 503) {
    HttpResponse whole = co_await readWhole(std::move(answer));
    noteSupportAnswer(*gate, whole.status, whole.header("retry-after"), whole.body, now);
    co_return BufferedHttpStream::whole(whole);
  }
  // The body stays unread for the caller; with these statuses neither it nor the header is needed
  // to set the gate.
  noteSupportAnswer(*gate, answer->status(), std::nullopt, {}, now);
  co_return answer;
}

}  // namespace tavrin
