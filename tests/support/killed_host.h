#pragma once
// A headless host program a durability test starts, listens to and kills with SIGKILL at a moment it chooses.
//
// Each whole line the program prints on its standard output is handed, trimmed, to `onLine` as it comes (from the
// event loop, so a test sees lines while it waits on a condition). Its standard error goes to the test's own. A host
// still running when the object goes is killed and waited for; no line is handed on after that.

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin::test {

class KilledHost : public QObject {
 public:
  using LineHandler = std::function<void(const QString& line)>;

  // Starts `program` with `arguments`, in this process's environment with `extra` on top.
  KilledHost(const QString& program, const QStringList& arguments, LineHandler onLine,
             const QProcessEnvironment& extra = QProcessEnvironment());
  ~KilledHost() override;
  // The extra environment of a host that runs without a screen.
  static QProcessEnvironment withoutScreen();
  KilledHost(const KilledHost&) = delete;
  KilledHost& operator=(const KilledHost&) = delete;

  // Whether the program got going within `timeoutMs`.
  bool started(int timeoutMs = 5000);
  // Sends SIGKILL to the program if it is running.
  void kill();
  bool ended() const { return process_.state() == QProcess::NotRunning; }

 private:
  void read();

  QProcess process_;
  QByteArray buffer_;
  LineHandler onLine_;
};

}  // namespace tavrin::test
