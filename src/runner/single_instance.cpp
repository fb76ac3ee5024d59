#include "runner/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtGlobal>

namespace tavrin::runner {

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), key_(std::move(key)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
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
  lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(key_ + QStringLiteral(".lock")));
  // A lock left by a process that died is found stale (its process is gone) and taken over.
  return lock_->tryLock(0);
}

qint64 SingleInstance::holderPid() const {
  qint64 pid = 0;
  QString host;
  QString app;
  if (!lock_ || !lock_->getLockInfo(&pid, &host, &app)) return 0;
  return pid;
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
