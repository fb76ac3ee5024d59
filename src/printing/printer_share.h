#pragma once
// Sharing this till's spooler printer with the rest of the shop: a listener on TCP 9100 that behaves like a
// network printer. It answers status queries as a printer that is ready and prints each job, once its peer has
// closed the connection, on the till's spooler printer. Other devices add the till as a network printer.
//
// Only peers on the shop's own network (private ranges, and link-local addresses, which tills fall back to when
// DHCP fails) and this machine (loopback) are served; a job is capped in size, and a connection that sends nothing
// for a while is dropped without printing.

#include "core/platform/task_scope.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <deque>

class QTcpServer;
class QTcpSocket;

namespace tavrin {

class DevLog;
class RawPrinter;
class StationPrinters;

struct PrinterShareOptions {
  quint16 port = 9100;
  QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
  qint64 maxJobBytes = 16 * 1024 * 1024;  // a bigger job is dropped
  int idleTimeoutMs = 30'000;             // a connection silent this long is dropped
};

class PrinterShare : public QObject {
  Q_OBJECT

 public:
  using Options = PrinterShareOptions;

  // `printers`: the device's printer list, whose first spooler printer (local or integrated, with a name) prints
  // the shared jobs. The services outlive this object. One share per process: the firewall rule is asked for at
  // most once in its life.
  PrinterShare(DevLog& log, const RawPrinter& spooler, const StationPrinters& printers, Options options = {},
               QObject* parent = nullptr);
  ~PrinterShare() override;

  // Turns sharing on or off; asking for on after a failed start tries again.
  void apply(bool on);
  bool wanted() const { return wanted_; }
  bool running() const { return !server_.isNull(); }
  // The port being listened on, or 0.
  quint16 listeningPort() const;
  // How many times the firewall rule was asked for (at most once).
  int firewallRuns() const { return firewallRuns_; }

  // Peers on private ranges (10/8, 172.16/12, 192.168/16), link-local IPv4 (169.254/16) and loopback.
  static bool peerAllowed(const QHostAddress& peer);

  // Splits a connection's bytes into the job and the status queries (DLE EOT n) that it answers; `pending` holds
  // a query that has begun but is not complete. Each complete query adds one answer byte to `answers`.
  static void feed(char byte, QByteArray& pending, QByteArray& job, QByteArray& answers);
  // The answer to a status query: on line, cover closed, no error, paper present.
  static constexpr char kReadyStatus = 0x12;

 private:
  void start();
  void stop();
  QCoro::Task<> openFirewall();
  void serve(QTcpSocket* connection);
  void queueJob(QByteArray job, QString peer);
  QCoro::Task<> drain();
  // Drains and then lets the next job start a drain of its own; throws what the drain threw.
  QCoro::Task<> drainAll();
  QCoro::Task<bool> printHere(QByteArray bytes);
  void log(const QString& message, std::optional<QString> detail = std::nullopt, bool warning = false) const;

  DevLog& log_;
  const RawPrinter& spooler_;
  const StationPrinters& printers_;
  const Options options_;
  bool wanted_ = false;
  QPointer<QTcpServer> server_;
  bool firewallTried_ = false;
  int firewallRuns_ = 0;
  std::deque<std::pair<QByteArray, QString>> jobs_;
  bool draining_ = false;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
