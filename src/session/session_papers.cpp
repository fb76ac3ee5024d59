/*
 * Posts the device's paper values to the console and gives back the HTTP status, or 0 when nothing
 * was sent or nothing came back. send() lets one post() run at a time by way of busy_ and the idle
 * signal, and resendPending() queues a single resend() for the keys still in papersPending. After
 * a 200, post() hands the keys whose value did not change meanwhile to the settings, which drop
 * them from the pending set.
 */
#include "session/session_papers.h"

#include "core/platform/dev_log.h"
#include "session/session_settings.h"

#include <QCoro/QCoroSignal>
#include <QUrl>

namespace tavrin {

namespace {

const QString kDevice = QStringLiteral("device");
const char* const kOrder[] = {"prints", "invoice"};

}  // namespace

SessionPapers::SessionPapers(SessionCore& core) : SessionPart(core) {}

SessionPapers::~SessionPapers() = default;

// The idle signal wakes every waiting send, so the loop tests busy_ again and the first one
// through takes the turn while the others go on waiting.
QCoro::Task<int> SessionPapers::send(QStringList keys) {
  while (busy_) co_await scope_(qCoro(this, &SessionPapers::idle));
  busy_ = true;
  const int status = co_await scope_(post(std::move(keys)));
  busy_ = false;
  Q_EMIT idle();
  co_return status;
}

QCoro::Task<int> SessionPapers::post(QStringList keys) {
  Json body = Json::object();
  QList<QPair<QString, QString>> sent;
  for (const char* name : kOrder) {
    const QString key = QString::fromLatin1(name);
    if (!keys.contains(key)) continue;
    const QString value = key == QLatin1String("prints") ? f_.prints : f_.invoice;
    body[name] = jr::ss(value);
    sent.append({key, value});
  }
  if (sent.isEmpty() || !f_.deviceToken) co_return 0;
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.writeBase() + QStringLiteral("/api/device/me/papers"));
  request.headers = headers();
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = kTimeoutMs;
  int status = 0;
  try {
    const HttpResponse response = co_await scope_(http_.send(std::move(request)));
    status = response.status;
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    status = 0;
  }
  if (status == 200) {
    QStringList confirmed;
    for (const auto& [key, value] : sent) {
      const QString now = key == QLatin1String("prints") ? f_.prints : f_.invoice;
      if (now == value) confirmed << key;
    }
    c_.settings->papersConfirmed(confirmed);
    refusalLogged_ = false;
  } else if (!refusalLogged_) {
    // Once until the console takes a choice again: the send is repeated after every profile read meanwhile.
    refusalLogged_ = true;
    log_.add(kDevice, QStringLiteral("a paper choice was kept on this device for the console to take later"),
             status == 0 ? QStringLiteral("no answer") : QStringLiteral("HTTP %1").arg(status), LogLevel::warn);
  }
  co_return status;
}

void SessionPapers::resendPending() {
  if (f_.papersPending.isEmpty() || resendWaiting_ || !f_.deviceToken) return;
  resendWaiting_ = true;
  spawn(resend(), "paper choices");
}

QCoro::Task<> SessionPapers::resend() {
  while (busy_) co_await scope_(qCoro(this, &SessionPapers::idle));
  // Lowered before the keys are read, so a choice made later can queue another resend. Nothing
  // waits between the loop and send(), so the turn found free here is still free there.
  resendWaiting_ = false;
  const QStringList keys(f_.papersPending.begin(), f_.papersPending.end());
  if (keys.isEmpty()) co_return;
  co_await send(keys);
}

}  // namespace tavrin
