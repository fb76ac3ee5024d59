// The helpers every part of the table store shares: addresses, headers, the hub here and the runner of tasks.

#include "tables/tables_context.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "session/device_session.h"

#include <QPointer>
#include <QUrl>

namespace tavrin {

void TablesContext::spawn(QCoro::Task<> task, const char* what) const {
  runDetached(std::move(task), QPointer<DevLog>(&s.log), QStringLiteral("tables"), QString::fromLatin1(what),
              LogLevel::warn);
}

HttpHeaders TablesContext::headers() const { return s.session.headers(); }
QString TablesContext::writeBase() const { return s.session.config().writeBase(); }
QString TablesContext::apiBase() const { return s.session.config().apiBase(); }
QString TablesContext::cloudBase() const { return s.session.config().cloudBase(); }
bool TablesContext::hubServerKnown() const { return s.session.hubLink().address().has_value(); }
bool TablesContext::hubServerInUse() const { return s.session.hubLink().live(); }
bool TablesContext::ownNumbersStandby() const {
  if (hubServerKnown() || s.session.shouldHostMaster()) return true;
  if (s.session.masterUrl() || s.session.standbyUrl()) return true;
  return lanOwner && lanOwner() != nullptr;
}

lan::LanHub* TablesContext::hubHere() const {
  // A till that runs a hub while the cloud names it a master stands by: the acting hub is the shop's, reached
  // through the link like any other till's, so that one hub numbers and journals the shop's orders. So does one
  // the cloud has not yet told this start whether another acts.
  if (!s.lan || s.session.masterUrl() || !s.session.roleHeard()) return nullptr;
  lan::LanHub* hub = s.lan->runningHub();
  return hub && hub->room() ? hub : nullptr;
}

QString TablesContext::segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

HttpRequest TablesContext::request(QByteArray method, const QString& url, const std::optional<Json>& body,
                                   int timeoutMs) const {
  HttpRequest r;
  r.method = std::move(method);
  r.url = QUrl(url, QUrl::StrictMode);
  r.headers = headers();
  if (body) r.body = QByteArray::fromStdString(body->dump());
  r.timeoutMs = timeoutMs;
  return r;
}

}  // namespace tavrin
