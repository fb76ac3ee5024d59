#include "runner/single_instance.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tavrin::runner {

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), key_(std::move(key)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
#ifndef Q_OS_WIN
  if (lockFd_ >= 0) ::close(lockFd_);
#endif
}

QString SingleInstance::sessionKey() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  QString key = QStringLiteral("Tavrin.SingleInstance.") + (user.isEmpty() ? QStringLiteral("default") : user);
  const QString session = qEnvironmentVariable("XDG_SESSION_ID");
  if (!session.isEmpty()) key += QLatin1Char('.') + session;
  return key;
}

bool SingleInstance::acquire() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(key_ + QStringLiteral(".lock"));
#ifdef Q_OS_WIN
  lock_ = std::make_unique<QLockFile>(path);
  // A lock left by a process that died is found stale (its process is gone) and taken over.
  return lock_->tryLock(0);
#else
  lockPath_ = path;
  if (lockFd_ >= 0) return true;
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Each open of the file is locked on its own, so a second instance in this same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only a lock held elsewhere refuses the start; a folder whose files cannot be locked at all does not keep the
    // application from starting.
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    if (held) return false;
    return true;
  }
  lockFd_ = fd;
  // The holder's process id, for a second start to read. Nobody needs it to survive a crash of the machine (the
  // lock does not), so it is not synced.
  const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
  if (::ftruncate(fd, 0) == 0) {
    const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    Q_UNUSED(written);
  }
  return true;
#endif
}

qint64 SingleInstance::holderPid() const {
#ifdef Q_OS_WIN
  qint64 pid = 0;
  QString host;
  QString app;
  if (!lock_ || !lock_->getLockInfo(&pid, &host, &app)) return 0;
  return pid;
#else
  if (lockPath_.isEmpty()) return 0;
  QFile file(lockPath_);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return file.readLine(32).trimmed().toLongLong();
#endif
}

bool SingleInstance::raiseOther(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  do {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (socket.waitForConnected(200)) {
      socket.write("raise\n");
      socket.waitForBytesWritten(500);
      socket.disconnectFromServer();
      return true;
    }
    QThread::msleep(50);
  } while (!deadline.hasExpired());
  return false;
}

bool SingleInstance::listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Holding the lock, any socket of that name was left by an instance that died.
  QLocalServer::removeServer(key_);
  if (!server_->listen(key_)) return false;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->readAll().contains("raise")) Q_EMIT raiseRequested();
        peer->disconnectFromServer();
      });
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    }
  });
  return true;
}

}  // namespace tavrin::runner
