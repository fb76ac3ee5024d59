#pragma once
// The device services as the shell's launch steps reach them: the remote-support agent (started at launch, and the
// failure report of the error hooks) and the Bluetooth sensor service.

#include "shell/launch_links.h"

namespace tavrin {

class BleSensorService;
class VeskoSupport;

class SupportAgentLink : public SupportAgent, public FailureReport {
 public:
  explicit SupportAgentLink(VeskoSupport& agent) : agent_(agent) {}
  void start(SupportAgentConfig config) override;
  void report(const QString& error, const QString& kind, const std::optional<QString>& stack) override;

 private:
  VeskoSupport& agent_;
};

class SensorLink : public SensorStarter {
 public:
  explicit SensorLink(BleSensorService& sensors) : sensors_(sensors) {}
  void start(bool bleScan) override;

 private:
  BleSensorService& sensors_;
};

}  // namespace tavrin
