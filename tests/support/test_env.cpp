/*
 * Gives a test its own data folders, with preferences and log opened on first use, and lets it
 * wait for asynchronous work. Waiting runs the event loop on the calling thread until a condition
 * holds or a scaled time limit passes.
 */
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
  // Pending lines are written out first, and the log goes before the preferences it was built on.
  // The next prefs() or log() builds a new object from the files, as after a restart; references
  // taken earlier are dead.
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
  // Searches from the end, so the newest of several equal messages is returned.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->message == message) return *it;
  return std::nullopt;
}

bool DataTest::logged(const QString& part) {
  for (const auto& line : log().lines())
    if (line.message.contains(part)) return true;
  return false;
}

namespace {

double waitScale() {
  static const double scale = [] {
    bool ok = false;
    const double given = qEnvironmentVariable("TAVRIN_TEST_WAIT_SCALE").toDouble(&ok);
    // The environment wins over the build's value, but anything below 1 or not a number is
    // ignored. With 3, a 2000 ms limit becomes 6000 ms.
    if (ok && given >= 1) return given;
#ifdef TAVRIN_TEST_WAIT_SCALE
    return double(TAVRIN_TEST_WAIT_SCALE);
#else
    return 1.0;
#endif
  }();
  return scale;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  const qint64 limit = qint64(timeoutMs * waitScale());
  QElapsedTimer t;
  t.start();
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of 0, without processing events.
  while (!done()) {
    if (t.elapsed() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

bool nextTurn(int timeoutMs) {
  // Posted events are delivered in the order they were posted.
  QObject context;
  bool delivered = false;
  // If the wait times out, destroying `context` drops the posted call, so it cannot write to
  // `delivered` after this function returns.
  QMetaObject::invokeMethod(&context, [&delivered] { delivered = true; }, Qt::QueuedConnection);
  return waitUntil([&] { return delivered; }, timeoutMs);
}

}  // namespace tavrin::test
