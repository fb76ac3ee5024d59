#pragma once
// One instance per user session. The first instance holds a lock file in the session's runtime folder (the role
// of a session-local mutex) and listens on a local socket; a second start finds the lock taken, asks the first
// instance over the socket to come to the front, and ends. Where the system locks open files (flock), the lock is
// the file's lock itself: the system lets go of it when the process ends however it ends, so no lock is ever left
// behind and nothing has to be written to the disk before the window opens; the file holds the holder's process id.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace tavrin::runner {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The per-session key: "Tavrin.SingleInstance.", the user's name and, where the system names one, the session.
  static QString sessionKey();

  // Takes the instance lock; false when another instance of this session holds it.
  bool acquire();
  // Asks the instance that holds the lock to come to the front, trying until `timeoutMs` passes (it may still be
  // starting); true when it was reached.
  bool raiseOther(int timeoutMs = 2000);
  // The process id of the instance that holds the lock, or 0 (after a failed `acquire`).
  qint64 holderPid() const;
  // Starts listening for such requests; call only while holding the lock.
  bool listen();

 Q_SIGNALS:
  void raiseRequested();

 private:
  QString key_;
#ifdef Q_OS_WIN
  std::unique_ptr<QLockFile> lock_;
#else
  QString lockPath_;
  int lockFd_ = -1;
#endif
  QLocalServer* server_ = nullptr;
};

}  // namespace tavrin::runner
