/*
 * Makes this machine's printer reachable over TCP: it listens on a port, collects what each peer
 * sends as one job and prints the job when the peer closes the connection. serve() wires up a
 * connection, and feed() separates status queries, which are answered at once, from printable
 * bytes. Finished jobs go through queueJob() into one queue, which a single running drain()
 * empties through printHere(). A connection that is silent too long, sends too much or fails loses
 * its job. Coroutines here may outlast the object, so they check or guard it around their waits.
 */
#include "printing/printer_share.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "printing/private_address.h"
#include "printing/raw_printer.h"
#include "printing/station_printers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <QProcess>
#include <qcoro/qcoroprocess.h>
#endif

#include <exception>
#include <memory>

namespace tavrin {

namespace {

const QString kPrint = QStringLiteral("print");
constexpr char kDle = 0x10;
constexpr char kEot = 0x04;

// One accepted connection: its peer, the job so far and a status query that has begun.
struct ShareConnection {
  QString peer;
  QByteArray job;
  // Kept between reads, because TCP may split a three-byte query over several of them.
  QByteArray pending;
  // Dropped and finished exclude each other: whichever is set first decides whether the job is
  // thrown away or queued, and later signals change nothing.
  bool dropped = false;
  bool finished = false;
};

}  // namespace

PrinterShare::PrinterShare(DevLog& log, const RawPrinter& spooler, const StationPrinters& printers, Options options,
                           QObject* parent)
    : QObject(parent), log_(log), spooler_(spooler), printers_(printers), options_(std::move(options)) {}

// Connections and the listener are children: they go with this object, and their unfinished jobs with them.
PrinterShare::~PrinterShare() = default;

void PrinterShare::log(const QString& message, std::optional<QString> detail, bool warning) const {
  log_.add(kPrint, message, std::move(detail), warning ? LogLevel::warn : LogLevel::info);
}

quint16 PrinterShare::listeningPort() const { return server_ ? server_->serverPort() : 0; }

bool PrinterShare::peerAllowed(const QHostAddress& peer) {
  bool isV4 = false;
  const quint32 v4 = peer.toIPv4Address(&isV4);  // also unwraps an IPv4-mapped IPv6 address
  // Among genuine IPv6 peers, only loopback is accepted.
  if (!isV4) return peer.isLoopback();
  const QHostAddress a(v4);
  static const QHostAddress linkLocal(QStringLiteral("169.254.0.0"));
  return a.isLoopback() || a.isInSubnet(linkLocal, 16) || isPrivateIPv4(a);
}

// Sorts one byte at a time. An ordinary byte goes straight to the job; a DLE is held back until
// the next bytes show whether it begins a query. DLE followed by "A" puts both bytes in the job,
// while DLE EOT 4 adds one answer and leaves the job as it was.
void PrinterShare::feed(char byte, QByteArray& pending, QByteArray& job, QByteArray& answers) {
  const bool wasEmpty = pending.isEmpty();
  pending.append(byte);
  if (wasEmpty && byte != kDle) {
    job.append(pending);
    pending.clear();
  } else if (pending.size() == 2 && pending.at(1) != kEot) {
    job.append(pending);
    pending.clear();
  } else if (pending.size() == 3) {
    // DLE EOT n, whatever n is: answered, and not part of the job.
    answers.append(kReadyStatus);
    pending.clear();
  }
}

void PrinterShare::apply(bool on) {
  // Comparing the wish alone would not do: when sharing is wanted but not running, a repeated
  // apply(true) must still reach start() and try again.
  if (wanted_ == on && running() == on) return;
  wanted_ = on;
  if (on) start();
  else stop();
}

void PrinterShare::start() {
  if (server_) return;
  const Options& o = options_;
  auto* server = new QTcpServer(this);
  // Connected before listen(), so no early connection is missed. The loop empties the backlog, as
  // one signal may stand for several waiting peers.
  connect(server, &QTcpServer::newConnection, this, [this, server] {
    while (QTcpSocket* connection = server->nextPendingConnection()) serve(connection);
  });
  if (!server->listen(o.listenAddress, o.port)) {
    log(QStringLiteral("could not share this printer"),
        QStringLiteral("port %1: %2").arg(o.port).arg(server->errorString()), true);
    server->deleteLater();
    return;
  }
  // Set only once listening has succeeded, so a failed start leaves no listener behind and the
  // next start() is not turned back by the check at its top.
  server_ = server;
  log(QStringLiteral("sharing this printer on the network"),
      QStringLiteral("listening on port %1").arg(server->serverPort()));
  // Started without waiting; it finishes on its own, and nothing it meets leaves it.
  runDetached(openFirewall(), [self = QPointer<PrinterShare>(this)](const QString& failure) {
    if (self) self->log(QStringLiteral("firewall rule not added"), failure, true);
  });
}

void PrinterShare::stop() {
  QTcpServer* server = server_.data();
  // Cleared before closing, so listeningPort() answers 0 from here on even though the listener is
  // deleted later.
  server_.clear();
  if (!server) return;
  // Connections already taken run to their end: they are not children of the listener.
  server->close();
  server->deleteLater();
  log(QStringLiteral("stopped sharing this printer"));
}

QCoro::Task<> PrinterShare::openFirewall() {
  // Tried once per object: switching the share off and on again does not run the rule program a
  // second time.
  if (firewallTried_) co_return;
  firewallTried_ = true;
  ++firewallRuns_;
#ifdef Q_OS_WIN
  // The share may be destroyed during either wait below. The process belongs to the coroutine, so
  // only this pointer has to be checked before members are used again.
  QPointer<PrinterShare> alive(this);
  QProcess process;
  const bool started = co_await qCoro(process).start(
      QStringLiteral("netsh"),
      {QStringLiteral("advfirewall"), QStringLiteral("firewall"), QStringLiteral("add"), QStringLiteral("rule"),
       QStringLiteral("name=Tavrin printer share"), QStringLiteral("dir=in"), QStringLiteral("action=allow"),
       QStringLiteral("protocol=TCP"), QStringLiteral("localport=9100")});
  if (!alive) co_return;
  if (!started) {
    log(QStringLiteral("firewall rule not added"), QStringLiteral("netsh could not be started"), true);
    co_return;
  }
  const bool finished = co_await qCoro(process).waitForFinished(30'000);
  if (!alive) co_return;
  if (!finished) {
    log(QStringLiteral("firewall rule not added"), QStringLiteral("netsh did not finish"), true);
    co_return;
  }
  // An exit code means something only after a normal exit, so a crash must not count as success.
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
    log(QStringLiteral("firewall opened for the shared printer"), QStringLiteral("TCP 9100 inbound allowed"));
  else
    log(QStringLiteral("firewall rule not added"),
        QStringLiteral("needs administrator — add an inbound rule for TCP 9100"), true);
#else
  // This system has no rule program of its own to run; its firewall is configured outside the application.
  log(QStringLiteral("no firewall rule on this system"),
      QStringLiteral("TCP %1 inbound is left to the system's firewall").arg(options_.port));
  co_return;
#endif
}

void PrinterShare::serve(QTcpSocket* connection) {
  const Options& o = options_;
  // Shared by the handlers below, which run at different times and must see the same job and
  // flags.
  auto state = std::make_shared<ShareConnection>();
  state->peer = connection->peerAddress().toString();
  // Checked before any handler is attached, so nothing a refused peer sends is read into a job.
  if (!peerAllowed(connection->peerAddress())) {
    log(QStringLiteral("shared printer turned a connection away"),
        QStringLiteral("from ") + state->peer + QStringLiteral(", outside the shop's network"), true);
    connection->abort();
    connection->deleteLater();
    return;
  }
  // The socket starts as a child of the listener. Without this, stop() would delete it together
  // with the listener and cut off a job still arriving.
  connection->setParent(this);
  auto* idle = new QTimer(connection);
  idle->setSingleShot(true);
  idle->setInterval(o.idleTimeoutMs);

  auto drop = [this, connection, state, idle](const QString& why) {
    if (state->dropped || state->finished) return;
    // Set before abort(), which can emit disconnected at once; that handler would otherwise queue
    // the partial job for printing.
    state->dropped = true;
    idle->stop();
    log(QStringLiteral("shared printer dropped a job"), why + QStringLiteral(" from ") + state->peer, true);
    connection->abort();
  };

  auto read = [connection, state, drop, maxBytes = o.maxJobBytes] {
    if (state->dropped || state->finished) return;
    const QByteArray got = connection->readAll();
    QByteArray answers;
    for (char byte : got) feed(byte, state->pending, state->job, answers);
    // This also runs from the disconnected handler, when there is no one left to answer.
    if (!answers.isEmpty() && connection->state() == QAbstractSocket::ConnectedState)
      connection->write(answers);  // a failure to answer is ignored
    // Held-back query bytes count towards the limit too. A job of exactly the limit passes; one
    // byte more drops it.
    if (state->job.size() + state->pending.size() > maxBytes)
      drop(QStringLiteral("over %1 bytes").arg(maxBytes));
  };

  connect(connection, &QIODevice::readyRead, this, [read, idle, state] {
    // Each arrival restarts the timer, so it limits silence and not the total length of a job.
    if (!state->dropped) idle->start();
    read();
  });
  connect(idle, &QTimer::timeout, this, [drop, idleMs = o.idleTimeoutMs] {
    drop(QStringLiteral("nothing for %1 s").arg(idleMs / 1000.0));
  });
  connect(connection, &QAbstractSocket::errorOccurred, this,
          [drop, connection](QAbstractSocket::SocketError error) {
            // The peer closing is how a job ends; any other error loses the job.
            if (error != QAbstractSocket::RemoteHostClosedError) drop(connection->errorString());
          });
  connect(connection, &QAbstractSocket::disconnected, this, [this, connection, state, read, idle] {
    // The last bytes may still sit in the socket's buffer. This read can itself drop the job for
    // its size, so the flags are checked after it.
    read();
    idle->stop();
    connection->deleteLater();
    if (state->dropped || state->finished) return;
    state->finished = true;
    // A query cut short by the close, such as a lone DLE at the end, was data after all and is
    // printed with the job.
    state->job.append(state->pending);
    state->pending.clear();
    // A peer that only asked for the status leaves an empty job, and nothing is queued.
    if (!state->job.isEmpty()) queueJob(std::move(state->job), state->peer);
  });
  // Started before any byte has come, so a peer that connects and stays silent is dropped as well.
  idle->start();
  // Picks up bytes that arrived before the handlers were connected, for which readyRead may not
  // come again.
  read();
}

void PrinterShare::queueJob(QByteArray job, QString peer) {
  jobs_.emplace_back(std::move(job), std::move(peer));
  // A drain under way takes the new job in its own loop. A second one would print two jobs at the
  // same time.
  if (draining_) return;
  // Jobs print one after the other, in the order in which their peers closed their connections.
  draining_ = true;
  runDetached(drainAll(), [self = QPointer<PrinterShare>(this)](const QString& failure) {
    if (self) self->log(QStringLiteral("shared printer could not print a job"), failure, true);
  });
}

QCoro::Task<> PrinterShare::drainAll() {
  // The failure is held until the flag has been reset. If it escaped here, draining_ would stay
  // true and later jobs would queue without ever printing.
  const Kept<void> drained = co_await scope_(keepingFailure(drain()));
  draining_ = false;
  drained.rethrow();
}

QCoro::Task<> PrinterShare::drain() {
  while (!jobs_.empty()) {
    auto [bytes, peer] = std::move(jobs_.front());
    // Removed before printing starts, so each job is tried once; a failed one is logged and not
    // put back.
    jobs_.pop_front();
    const QString detail = QStringLiteral("%1 bytes from %2").arg(bytes.size()).arg(peer);
    bool printed = false;
    QString failure;
    // Caught per job, so one failure does not keep the jobs behind it from printing.
    try {
      // The share may go while the job prints; then the jobs still queued go with it.
      printed = co_await scope_(printHere(std::move(bytes)));
    } catch (const std::exception& e) {
      failure = QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    if (printed) log(QStringLiteral("shared printer took a job"), detail);
    else log(QStringLiteral("shared printer could not print a job"), detail + failure, true);
  }
}

QCoro::Task<bool> PrinterShare::printHere(QByteArray bytes) {
  // What is needed after the wait is taken now: the share may go while the runner answers.
  const RawPrinter& spooler = spooler_;
  QString printer;
  // The first local or integrated printer with a non-blank host name is used, in the order of the
  // list.
  for (const auto& p : printers_.printers())
    if ((p.local() || p.integrated()) && !p.host().trimmed().isEmpty()) {
      printer = p.host();
      break;
    }
  if (printer.isEmpty()) {
    const QStringList names = co_await spooler.list();
    // With no configured name, the system's list decides only if it holds exactly one printer.
    // With none or several there is no clear choice, and the job is reported as not printed.
    if (names.size() != 1) co_return false;
    printer = names.front();
  }
  co_return co_await spooler.printRaw(printer, std::move(bytes));
}

}  // namespace tavrin
