#pragma once
// Shared pieces of the tests: a temporary data folder that the application's folders point into, a fake clock,
// and waiting on the event loop.

#include "core/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace tavrin::test {

// Points the application-support and documents folders into a fresh temporary folder for the life of the object,
// and resets the process-wide stores (preferences, device log, local store) on the way in and out.
class TempDataDir {
 public:
  TempDataDir();
  ~TempDataDir();
  QString root() const { return dir_.path(); }
  QString support() const;
  QString documents() const;

 private:
  QTemporaryDir dir_;
};

// A fixture with a TempDataDir and a fake clock installed.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::install(&clock); }
  void TearDown() override { Clock::install(nullptr); }
  TempDataDir data;
  FakeClock clock;
};

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for `ms` milliseconds.
void spin(int ms);

}  // namespace tavrin::test
