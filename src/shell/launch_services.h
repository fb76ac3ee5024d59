#pragma once
// The process-wide services that start once the device session has loaded, in this order: the customer display
// (on a till only), the hub client's two values, whatever the application runs next (the shop hub), the
// remote-support agent, the Bluetooth sensor service and the on-screen number pad. Each service that is absent
// is skipped; none of them is stopped again.

#include "shell/launch_links.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QQuickItem;

namespace tavrin {

class CustomerDisplay;
class DevLog;
class DeviceSession;

// The support agent's configuration: the device id and the branch read each time the agent asks, the build
// number (or "unknown"), and the device log as "HH:MM:SS tag: message" lines, oldest first.
SupportAgentConfig supportConfigFor(DeviceSession& session, DevLog& log, int appBuild, QString baseUrl,
                                    std::function<QQuickItem*()> root,
                                    std::function<QCoro::Task<QString>()> restartSelf = {});

struct LaunchContext {
  explicit LaunchContext(DeviceSession& s, CustomerDisplay* display = nullptr) : session(s), customerDisplay(display) {}

  DeviceSession& session;
  CustomerDisplay* customerDisplay = nullptr;
  LaunchLinks links;
  // Made when the agent starts.
  std::function<SupportAgentConfig()> supportConfig;
  // Runs after the hub client's values are set (the shop hub); may be absent.
  std::function<QCoro::Task<>()> afterHubValues;
  QQmlEngine* engine = nullptr;
};

QCoro::Task<> runLaunchServices(LaunchContext context);

}  // namespace tavrin
