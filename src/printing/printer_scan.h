#pragma once
// Finding network printers: a knock on the raw printing port of every address of the device's own /24, listing
// those that take a connection.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {

class DevLog;

// One network interface as the system lists it: its name and its addresses in the system's order.
struct NetInterface {
  QString name;
  QList<QHostAddress> addresses;
};

// Where a sweep looks, and how long a knock may take. Tests replace it so that knocks stay on loopback.
struct PrinterScanNetwork {
  // The machine's interfaces; may throw. None: the system's list.
  std::function<QList<NetInterface>()> interfaces = nullptr;
  // The device's own address; none: `PrinterScan::pickOwnAddress` over `interfaces`.
  std::function<std::optional<QString>()> ownAddress = nullptr;
  // The addresses to knock at, as given (tests name 127.0.0.1 alone); none: every host of the own address's /24
  // but the own address.
  std::function<QStringList()> addresses = nullptr;
  int knockTimeoutMs = 400;
};

class PrinterScan {
 public:
  using Network = PrinterScanNetwork;

  // `log` outlives this object.
  explicit PrinterScan(DevLog& log, Network network = {});

  // The addresses that took a TCP connection on `port`, in the order of their last number; empty when the
  // device has no private IPv4 address (and no addresses are named).
  QCoro::Task<QStringList> sweep(int port = 9100) const;

  // The device's own private IPv4 address, or none (also when the interfaces cannot be listed; the device log
  // then says why).
  std::optional<QString> ownAddress() const;

  // The first private IPv4 address of the interfaces, loopback and link-local addresses left out: first over the
  // interfaces whose names do not look like virtual adapters, then over those that do.
  static std::optional<QString> pickOwnAddress(const QList<NetInterface>& interfaces);
  static bool looksVirtual(const QString& interfaceName);

 private:
  // The addresses a sweep knocks at.
  QStringList candidates() const;

  DevLog& log_;
  Network network_;
};

}  // namespace tavrin
