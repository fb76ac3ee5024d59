#pragma once
// A private CUPS daemon for one test: its own configuration, spool, cache, state and logs in a temporary folder,
// listening on a socket file there, so that tests drive a real spooler without touching the machine's.
//
// While it lives, CUPS_SERVER (and libcups' server of this thread) point at it; the destructor stops the daemon
// and puts both back. When cupsd is missing or cannot start, available() is false and whyUnavailable() says why;
// the test should skip.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavrin::test {

class PrivateCups {
 public:
  // `extraConfig`: more lines for cupsd.conf (limits a test wants to meet).
  explicit PrivateCups(QByteArray extraConfig = {});
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool available() const { return available_; }
  QString whyUnavailable() const { return why_; }
  QString socketPath() const { return socketPath_; }
  QString folder() const { return dir_.path(); }

  // A raw queue (no driver: the job's bytes go unchanged) named `name` that sends each job to
  // socket://127.0.0.1:<port>. Whether lpadmin succeeded.
  bool addRawQueue(const QString& name, quint16 port);
  // What the last lpadmin printed.
  QString lastAdminOutput() const { return lastAdminOutput_; }
  // The daemon's error log so far, for the messages of a failing test.
  QString errorLog() const;

 private:
  bool start();
  void stop();

  QTemporaryDir dir_;
  QByteArray extraConfig_;
  QString socketPath_;
  std::unique_ptr<QProcess> daemon_;
  bool available_ = false;
  QString why_;
  bool hadServerEnv_ = false;
  QByteArray oldServerEnv_;
  bool serverSet_ = false;
  QString lastAdminOutput_;
};

}  // namespace tavrin::test
