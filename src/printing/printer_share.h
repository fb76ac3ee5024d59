#pragma once
// Sharing this till's spooler printer with the rest of the shop: a listener on TCP 9100 that behaves like a
// network printer. It answers status queries as a printer that is ready and prints each job, once its peer has
// closed the connection, on the till's spooler printer. Other devices add the till as a network printer.
//
// Only peers on the shop's own network (private ranges, and link-local addresses, which tills fall back to when
// DHCP fails) and this machine (loopback) are served; a job is capped in size, and a connection that sends nothing
// for a while is dropped without printing.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <deque>

class QTcpServer;
class QTcpSocket;

namespace tavrin {

class PrinterShare : public QObject {
  Q_OBJECT

 public:
  struct Options {
    quint16 port = 9100;
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    qint64 maxJobBytes = 16 * 1024 * 1024;  // a bigger job is dropped
    int idleTimeoutMs = 30'000;             // a connection silent this long is dropped
  };
  // Takes effect at the next start of the listener.
  static void setOptions(const Options& options);
  static Options options();

  // Turns sharing on or off; asking for on after a failed start tries again.
  static QCoro::Task<> apply(bool on);
  static bool wanted();
  static bool running();
  // The port being listened on, or 0.
  static quint16 listeningPort();
  // How many times the firewall rule was asked for in this process (at most once).
  static int firewallRuns();

  // Peers on private ranges (10/8, 172.16/12, 192.168/16), link-local IPv4 (169.254/16) and loopback.
  static bool peerAllowed(const QHostAddress& peer);

  // Splits a connection's bytes into the job and the status queries (DLE EOT n) that it answers; `pending` holds
  // a query that has begun but is not complete. Each complete query adds one answer byte to `answers`.
  static void feed(char byte, QByteArray& pending, QByteArray& job, QByteArray& answers);
  // The answer to a status query: on line, cover closed, no error, paper present.
  static constexpr char kReadyStatus = 0x12;

 private:
  explicit PrinterShare(QObject* parent = nullptr);
  static PrinterShare& instance();

  void start();
  void stop();
  QCoro::Task<> openFirewall();
  void serve(QTcpSocket* connection);
  void queueJob(QByteArray job, QString peer);
  QCoro::Task<> drain();
  static QCoro::Task<bool> printHere(QByteArray bytes);

  bool wanted_ = false;
  QPointer<QTcpServer> server_;
  bool firewallTried_ = false;
  int firewallRuns_ = 0;
  std::deque<std::pair<QByteArray, QString>> jobs_;
  bool draining_ = false;
};

}  // namespace tavrin
