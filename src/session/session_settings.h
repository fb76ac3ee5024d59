#pragma once
// What the device keeps between runs, read once at start-up (the cloud base, the hub server, the two secrets,
// every stored field), with the paired device's background work started from there; and the choices made on the
// device itself (bell, product summary, lanes, printer sharing, arrivals, hub flag, card terminal, cloud address,
// papers, the trading day's start hour), each stored once the settings are loaded.

#include "session/session_core.h"

namespace tavrin {

class SessionSettings : public SessionPart {
 public:
  explicit SessionSettings(SessionCore& core);
  ~SessionSettings() override;

  QCoro::Task<> load();

  void setBellHere(bool on);
  void setProductSummary(bool on);
  void setKdsLanes(int n);
  void setSharePrinter(bool on);
  void setPrintArrivals(bool on);
  void setMaster(bool on);
  void chooseTerminal(const QString& id);
  void setServer(const QString& address);
  void setTradingDayStartHour(int hour);
  void applyPapers(std::optional<QString> invoice, std::optional<QString> prints);
  void papersConfirmed(const QStringList& names);
};

}  // namespace tavrin
