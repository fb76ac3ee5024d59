/*
 * Keeps the running build number and the latest build offer in memory, and sends the update
 * request, whose answer is dropped and whose failure is at most logged.
 */
#include "session/self_update.h"

#include "core/platform/dev_log.h"

#include <QPointer>

namespace tavrin {

SelfUpdate::SelfUpdate(HttpClient& http, int checkTimeoutMs, DevLog* log)
    : http_(http), checkTimeoutMs_(checkTimeoutMs), log_(log) {}

void SelfUpdate::init(const QString& versionText) {
  const qsizetype plus = versionText.indexOf(QLatin1Char('+'));
  const QString build = plus < 0 ? QString() : versionText.mid(plus + 1).trimmed();
  bool ok = false;
  const int n = build.toInt(&ok, 10);
  // No plus sign, or a suffix such as "12b", gives 0, and SessionCore::headers() then leaves out
  // x-app-build.
  appBuild_ = ok ? n : 0;
}

void SelfUpdate::offered(int build, const QString& host, const QString& url) { lastOffer_ = Offer{build, host, url}; }

QCoro::Task<> SelfUpdate::check(QString cloudBase, HttpHeaders headers) {
  HttpRequest request;
  request.url = QUrl(cloudBase + QStringLiteral("/api/device/app-update"));
  request.headers = std::move(headers);
  request.timeoutMs = checkTimeoutMs_;
  // Taken before the wait, since the log may be destroyed before the catch block runs.
  QPointer<DevLog> log(log_);
  try {
    co_await http_.send(std::move(request));
  } catch (const std::exception& e) {
    if (log) log->addLimited(QStringLiteral("app"), QStringLiteral("the update check failed"), QString::fromUtf8(e.what()));
  }
}

}  // namespace tavrin
