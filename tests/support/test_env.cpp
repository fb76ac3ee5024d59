#include "support/test_env.h"

#include "core/dev_log.h"
#include "core/local_store.h"
#include "core/paths.h"
#include "core/preferences.h"

#include <QDir>
#include <QThread>

namespace tavrin::test {

static void resetStores() {
  DevLog::instance().resetForTests();
  LocalStore::resetInstance();
  Preferences::resetInstance();
}

TempDataDir::TempDataDir() {
  resetStores();
  Paths::overrideRoot(dir_.path());
  QDir().mkpath(support());
  QDir().mkpath(documents());
}

TempDataDir::~TempDataDir() {
  resetStores();
  Paths::overrideRoot(QString());
}

QString TempDataDir::support() const { return QDir(dir_.path()).filePath(QStringLiteral("support")); }
QString TempDataDir::documents() const { return QDir(dir_.path()).filePath(QStringLiteral("documents")); }

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

}  // namespace tavrin::test
