#pragma once
// Runs the shop hub inside the application on the till whose device session says it hosts the hub: a `LanHub` is
// made and started when hosting turns on, and stopped when it turns off or the application ends. Hub sentences go
// to the device log on the channel "lan". The live order feed takes this over when it is built (it also follows its
// own hub through the loopback address and hands the hub its order hook).

#include "lan/lan_hub.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace tavrin {

class Clock;
class DevLog;

namespace lan {

class LanCloud;
class LanRegistry;
class LanSession;

class LanHosting : public QObject {
  Q_OBJECT

 public:
  struct Setup {
    QString storeDirectory;   // the application-support folder followed by "/room"
    LanHub::OwnRoll ownRoll;  // none when the device has no own roll
    std::function<std::vector<lan_printer::StationPrinter>()> printers;
    LanHub::Settings settings;
  };

  LanHosting(LanSession& session, LanRegistry& registry, DevLog& log, const Clock& clock, LanCloud& cloud, Setup setup,
             QObject* parent = nullptr);
  ~LanHosting() override;

  // Starts or stops the hub to match the session; a call made while one runs is run once more after it.
  QCoro::Task<> sync();
  QCoro::Task<> shutdown();
  LanHub* hub() const { return hub_.get(); }
  // Each order the hub takes, after it has been printed here.
  void setOrderHook(LanHub::OrderHook hook) { orderHook_ = std::move(hook); }

 private:
  QCoro::Task<> syncOnce();
  void syncSoon();

  LanSession& session_;
  LanRegistry& registry_;
  DevLog& log_;
  const Clock& clock_;
  LanCloud& cloud_;
  Setup setup_;
  LanHub::OrderHook orderHook_;
  std::unique_ptr<LanHub> hub_;
  bool busy_ = false;
  bool again_ = false;
  bool ended_ = false;
};

}  // namespace lan
}  // namespace tavrin
