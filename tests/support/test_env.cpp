#include "support/test_env.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"

#include <QDir>
#include <QThread>

namespace tavrin::test {

TempDataDir::TempDataDir() : paths_(Paths::under(dir_.path())) {
  QDir().mkpath(paths_.appSupport);
  QDir().mkpath(paths_.documents);
}

QString TempDataDir::prefsFile() const { return paths_.supportFile(QString::fromLatin1(Preferences::kFileName)); }

DataTest::DataTest() = default;

DataTest::~DataTest() { reopen(); }

Preferences& DataTest::prefs() {
  if (!prefs_) prefs_ = std::make_unique<Preferences>(data.prefsFile());
  return *prefs_;
}

DevLog& DataTest::log() {
  if (!log_) {
    log_ = std::make_unique<DevLog>(prefs(), clock, data.paths().documentsFile(QString::fromLatin1(DevLog::kFileName)));
    log_->load();
  }
  return *log_;
}

void DataTest::reopen() {
  if (log_) log_->flushPending();
  log_.reset();
  prefs_.reset();
}

int DataTest::logCount(const QString& message) {
  int n = 0;
  for (const auto& line : log().lines())
    if (line.message == message) ++n;
  return n;
}

std::optional<LogLine> DataTest::logLine(const QString& message) {
  const auto& lines = log().lines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->message == message) return *it;
  return std::nullopt;
}

bool DataTest::logged(const QString& part) {
  for (const auto& line : log().lines())
    if (line.message.contains(part)) return true;
  return false;
}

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
