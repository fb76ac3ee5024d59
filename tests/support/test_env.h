#pragma once
// Shared pieces of the tests: a temporary data folder, a fake clock with the services built on it, and waiting on
// the event loop.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tavrin {
class Preferences;
}  // namespace tavrin

namespace tavrin::test {

// A fresh temporary folder with the application's "support" and "documents" folders in it, removed with the
// object.
class TempDataDir {
 public:
  TempDataDir();
  QString root() const { return dir_.path(); }
  QString support() const { return paths_.appSupport; }
  QString documents() const { return paths_.documents; }
  const Paths& paths() const { return paths_; }
  // The preferences file's path in the support folder.
  QString prefsFile() const;

 private:
  QTemporaryDir dir_;
  Paths paths_;
};

// A fixture with a temporary data folder, a fake clock and the preferences store and device log over them, each
// made on first use (so a test can lay out files first) and dropped by `reopen` (so the next use reads from disk,
// as after a restart).
class DataTest : public ::testing::Test {
 protected:
  DataTest();
  ~DataTest() override;
  Preferences& prefs();
  DevLog& log();
  // Flushes and drops the preferences store and the log.
  void reopen();
  // The log's lines whose message is `message`: how many, and the newest.
  int logCount(const QString& message);
  std::optional<LogLine> logLine(const QString& message);
  // Whether a line's message holds `part`.
  bool logged(const QString& part);

  TempDataDir data;
  FakeClock clock;

 private:
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<DevLog> log_;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held. The time-out is stretched
// by TAVRIN_TEST_WAIT_SCALE (environment or build setting; the sanitizer build runs slower), so that it stays
// generous: a condition that holds returns as soon as it does.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop until every event posted before the call (queued calls included) has been delivered.
bool nextTurn(int timeoutMs = 5000);

}  // namespace tavrin::test
