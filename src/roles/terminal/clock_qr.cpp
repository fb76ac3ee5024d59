// The staff clock-in code: the service's address or a signed one, the countdown.
#include "roles/terminal/clock_qr.h"

#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "session/device_session.h"

#include <QUrl>

#include <algorithm>

namespace tavrin {

ClockQrState::ClockQrState(HttpClient& http, DeviceSession& session, Preferences& prefs, const Clock& clock,
                           QObject* parent)
    : QObject(parent), http_(http), session_(&session), prefs_(prefs), clock_(clock) {
  // One tick a second, which is what lets `ttl_` be both the seconds left and the number shown.
  countdown_.setInterval(1000);
  connect(&countdown_, &QTimer::timeout, this, &ClockQrState::tick);
}

ClockQrState::~ClockQrState() = default;

double ClockQrState::ring() const {
  // The share of the default lifetime that is left: half of it gives 0.5. The cap keeps the ring
  // at full when the service grants a code a longer life than the default.
  return expired() ? 0.0 : std::min(1.0, double(ttl_) / clock_code::kDefaultTtl);
}

QString ClockQrState::countdownText() const {
  return expired() ? QStringLiteral("Expired (0s)") : QStringLiteral("Expires in: ") + QString::number(ttl_) +
                                                          QStringLiteral("s");
}

QString ClockQrState::subtitle() const {
  const QString branch = session_ ? session_->branchName().trimmed() : QString();
  return (branch.isEmpty() ? QStringLiteral("Tavrin") : branch) + QStringLiteral(" · 1-Minute QR");
}

void ClockQrState::generate() {
  runDetached(generateNow(), QPointer<DevLog>(), QStringLiteral("till"), QStringLiteral("making the clock-in code"));
}

// Asks the service for a code and, when that brings none, makes one on the till. The state is set
// to loading with a fresh lifetime before the wait, and the countdown starts again only when there
// is a code to show.
QCoro::Task<> ClockQrState::generateNow() {
  countdown_.stop();
  // Numbers this request, so that after the wait it can be seen whether a later one has taken its
  // place.
  const int generation = ++generation_;
  loading_ = true;
  error_.clear();
  ttl_ = clock_code::kDefaultTtl;
  Q_EMIT changed();

  std::optional<clock_code::Code> code;
  const std::optional<QString> token = session_ ? session_->fields().deviceToken : std::nullopt;
  if (token && !token->isEmpty() && session_) {
    HttpRequest request;
    request.url = QUrl(session_->config().apiBase() + QStringLiteral("/api/device/attendance-qr"));
    request.headers.emplaceBack(QByteArrayLiteral("x-device-token"), token->toUtf8());
    request.timeoutMs = kRequestTimeoutMs;
    try {
      const HttpResponse response = co_await scope_(http_.send(std::move(request)));
      // Another status leaves `code` empty, and the till's own code is used below.
      if (response.status == 200) code = clock_code::readAnswer(response.body);
    } catch (const OwnerGone&) {
      // The owner of this task has gone, so it must not fall into the catch below, which would
      // carry on and use members that no longer exist.
      throw;
    } catch (...) {
      // Unreachable or slow: the till makes the code itself.
    }
  }
  // The wait may have outlasted the screen, or a newer request may have begun. Such an answer is
  // dropped, so an old code does not overwrite a newer one.
  if (generation != generation_ || !open_) co_return;
  if (!code) {
    const QString attendance = session_ ? session_->fields().nfcToken.trimmed() : QString();
    // The fallback code is built from this token. Without it the error is shown, the previous
    // address is cleared and the countdown stays stopped.
    if (attendance.isEmpty()) {
      loading_ = false;
      error_ = QString::fromLatin1(clock_code::kNoToken);
      url_.clear();
      Q_EMIT changed();
      co_return;
    }
    const QString host =
        prefs_.getString(clock_code::kHostKey).value_or(QString::fromLatin1(clock_code::kDefaultHost)).trimmed();
    // The current time goes into the address, so the till's clock matters for a code made here.
    code = clock_code::Code{clock_code::fallbackUrl(host, attendance, clock_.nowMs()), clock_code::kDefaultTtl};
  }
  loading_ = false;
  url_ = code->url;
  ttl_ = code->ttl;
  Q_EMIT changed();
  countdown_.start();
}

void ClockQrState::tick() {
  if (!open_) {
    countdown_.stop();
    return;
  }
  // Counts 2 to 1, then on the next tick 1 to 0, where the timer stops and the code shows as
  // expired.
  if (ttl_ > 1) {
    --ttl_;
  } else {
    countdown_.stop();
    ttl_ = 0;  // a code is never renewed by itself
  }
  Q_EMIT changed();
}

void ClockQrState::close() {
  // Clearing `open_` also makes a request still under way drop its answer when it comes back.
  open_ = false;
  countdown_.stop();
}

}  // namespace tavrin
