/*
 * Cuts the program's output into lines as `QProcess` reports it, and ends the program without
 * leaving it time to tidy up.
 */
#include "support/killed_host.h"

#include <csignal>

namespace tavrin::test {

KilledHost::KilledHost(const QString& program, const QStringList& arguments, LineHandler onLine,
                       const QProcessEnvironment& extra)
    : onLine_(std::move(onLine)) {
  QObject::connect(&process_, &QProcess::readyReadStandardOutput, this, [this] { read(); });
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (!extra.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    process_.setProcessEnvironment(env);
  }
  process_.start(program, arguments);
}

KilledHost::~KilledHost() {
  // Disconnected first, since the wait below can still read output and would call `onLine_` during
  // destruction.
  process_.disconnect(this);
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QProcessEnvironment KilledHost::withoutScreen() {
  QProcessEnvironment env;
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

bool KilledHost::started(int timeoutMs) { return process_.waitForStarted(timeoutMs); }

void KilledHost::kill() {
  // The process id is 0 when nothing runs, and a signal to 0 would reach the test's own process
  // group.
  if (process_.state() == QProcess::Running) ::kill(pid_t(process_.processId()), SIGKILL);
}

void KilledHost::read() {
  buffer_ += process_.readAllStandardOutput();
  qsizetype end;
  // A read may end mid-line: of `one`, a newline and `tw`, `one` is handed on and `tw` waits for
  // its rest.
  while ((end = buffer_.indexOf('\n')) >= 0) {
    const QString line = QString::fromUtf8(buffer_.left(end)).trimmed();
    buffer_.remove(0, end + 1);
    if (onLine_) onLine_(line);
  }
}

}  // namespace tavrin::test
