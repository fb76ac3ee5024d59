/*
 * Assembles the support agent's configuration and starts the services that need a loaded device
 * session. The configuration is a set of callbacks holding guarded pointers, so they give empty
 * answers, or log nothing, once the session or the log is gone. The start-up is a coroutine with a
 * single wait, for the application's own step after the hub client has its values; what follows
 * that wait runs only if the session still exists.
 */
#include "shell/launch_services.h"

#include "core/platform/dev_log.h"
#include "session/device_session.h"
#include "shell/customer_display.h"

#include <QPointer>

namespace tavrin {

SupportAgentConfig supportConfigFor(DeviceSession& session, DevLog& log, int appBuild, QString baseUrl,
                                    std::function<QQuickItem*()> root,
                                    std::function<QCoro::Task<QString>()> restartSelf) {
  SupportAgentConfig c;
  c.baseUrl = std::move(baseUrl);
  c.device = [s = QPointer<DeviceSession>(&session)] { return s ? s->deviceId() : QString(); };
  c.customer = [s = QPointer<DeviceSession>(&session)] { return s ? s->branchSubdomain() : QString(); };
  // A build number of 412 becomes "412"; zero or a negative number becomes "unknown".
  c.version = appBuild > 0 ? QString::number(appBuild) : QStringLiteral("unknown");
  c.logs = [l = QPointer<DevLog>(&log)] {
    QStringList lines;
    if (!l) return lines;
    for (const LogLine& line : l->lines())
      lines << line.stamp() + QLatin1Char(' ') + line.tag + QStringLiteral(": ") + line.message;
    return lines;
  };
  c.root = std::move(root);
  c.log = [l = QPointer<DevLog>(&log)](const QString& what, const QString& why) {
    if (l) l->addLimited(QStringLiteral("support"), what, why);
  };
  // An empty function registers no "restart" action at all, so the agent is never given one that
  // cannot be called.
  if (restartSelf) c.actions.insert(QStringLiteral("restart"), std::move(restartSelf));
  return c;
}

// The context is taken by value, so its pointers and functions stay in the coroutine's frame
// across the wait.
QCoro::Task<> runLaunchServices(LaunchContext context) {
  DeviceSession& session = context.session;
  QPointer<DeviceSession> alive(&session);
  // A till spreads its window over the customer's monitor when the display is switched on; no other role reads
  // the switch.
  if (context.customerDisplay && session.isTill()) {
    context.customerDisplay->load();
    if (context.customerDisplay->enabled()) context.customerDisplay->applyWindow();
  }
  // The hub client's values: the pairing check at each call, the device id as loaded now.
  if (context.links.hubClient)
    context.links.hubClient->set([alive] { return alive && alive->isPaired() && !alive->isSolin(); },
                                 session.deviceId());
  if (context.afterHubValues) {
    co_await context.afterHubValues();
    // The reference `session` may dangle after the wait; returning here keeps the sensor start
    // below from reading it.
    if (!alive) co_return;
  }
  if (context.links.supportAgent && context.supportConfig) context.links.supportAgent->start(context.supportConfig());
  if (context.links.sensors) context.links.sensors->start(session.fields().bleScan);
  if (context.links.numberPad && context.engine) context.links.numberPad->install(*context.engine);
}

}  // namespace tavrin
