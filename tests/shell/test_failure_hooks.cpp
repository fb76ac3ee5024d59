// Failures are told once in ten minutes each: which ones count as the same, the record's bound, and the two hooks
// (screens, and work nobody awaited) that log and report them.
#include "core/platform/task_scope.h"
#include "shell/failure_hooks.h"
#include "shell/launch_links.h"
#include "support/test_env.h"

#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Checks that a failure is told once in ten minutes, first on the record that decides what is
// news, then through the hooks that log and report it. Failures enter the hooks from a QML
// engine's errors, from direct calls, or from coroutines started with runCaught. The record builds
// a key from the error and its stack, and only news goes on to the log and the report. The fixture
// joins the hooks to a real log and to a report that keeps what it is given.
QStringList g_handled;
// Qt takes a plain function as message handler, which cannot carry state, so the messages go to a
// global list.
void capture(QtMsgType, const QMessageLogContext&, const QString& message) { g_handled << message; }

class RecordingReport : public FailureReport {
 public:
  struct Report {
    QString error, kind;
    std::optional<QString> stack;
  };
  QList<Report> reports;
  void report(const QString& error, const QString& kind, const std::optional<QString>& stack) override {
    reports.append({error, kind, stack});
  }
};

TEST(FailureRecord, KeyIsTheFirstErrorLineAndTheFirstNonBlankStackLine) {
  struct Case {
    QString error;
    std::optional<QString> stack;
    QString key;
  };
  // A missing stack and a blank one give the same key, with nothing after the bar. Carriage
  // returns are dropped, but the indentation of the stack line stays.
  const Case cases[] = {
      {"Bad state\nmore detail", QString("\n   \n#0 build (a.dart:1)\n#1 x"), "Bad state|#0 build (a.dart:1)"},
      {"Bad state", std::nullopt, "Bad state|"},
      {"Bad state", QString("  \n \t\n"), "Bad state|"},
      {"One\r\nTwo", QString("  at f (q.qml:3)\r\n"), "One|  at f (q.qml:3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureRecord::keyOf(c.error, c.stack), c.key) << c.error.toStdString();
}

TEST(FailureRecord, SameFailureToldOnceInTenMinutes) {
  FakeClock clock;
  FailureRecord record(clock);
  const std::optional<QString> stack = QString("#0 build\n#1 layout");
  EXPECT_TRUE(record.isNews("boom\nfirst", stack));
  // One millisecond short of ten minutes (600,000 ms).
  clock.advance(599'999);
  // Same first line and same first stack line, though the rest differs.
  EXPECT_FALSE(record.isNews("boom\nsecond", QString("#0 build\n#1 paint")));
  // Exactly ten minutes after the first telling it is news again, so the refused call just before
  // did not restart the wait.
  clock.advance(1);
  EXPECT_TRUE(record.isNews("boom", stack));
  // A different first stack line is another failure.
  EXPECT_TRUE(record.isNews("boom", QString("#0 paint")));
  EXPECT_FALSE(record.isNews("boom", QString("#0 paint")));
}

TEST(FailureRecord, MoreThanTwoHundredFailuresEmptyTheRecord) {
  FakeClock clock;
  FailureRecord record(clock);
  EXPECT_TRUE(record.isNews("told a minute ago", std::nullopt));
  clock.advance(60'000);
  // Each text differs, so with the one told earlier the record holds 1 + 200 = 201 keys. Passing
  // 200 does not empty it by itself; the next new failure does.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(record.isNews(QString("failure %1").arg(i), std::nullopt));
  EXPECT_EQ(record.size(), 201);
  // 201 keys: the next new one empties the record first.
  EXPECT_TRUE(record.isNews("one more", std::nullopt));
  EXPECT_EQ(record.size(), 1);
  // Only a minute has passed since it was first told, so it is news solely because the record was
  // emptied.
  EXPECT_TRUE(record.isNews("told a minute ago", std::nullopt));
}

class HooksTest : public DataTest {
 protected:
  HooksTest() : hooks(clock) {
    hooks.attachLog(log());
    hooks.setReport(&report);
  }
  int lines(const QString& message) {
    int n = 0;
    for (const auto& l : log().lines())
      if (l.message == message) ++n;
    return n;
  }
  // Declared before the hooks, so it is destroyed after them and their pointer to it stays valid.
  RecordingReport report;
  FailureHooks hooks;
};

TEST_F(HooksTest, AScreenThatFailsIsLoggedAndReportedOnce) {
  QQmlEngine engine;
  hooks.watch(engine);
  QTemporaryDir dir;
  const QString path = dir.filePath("Broken.qml");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The failing binding stands on the third line of this text, which is where the ":3" expected at
  // the end of the stack comes from.
  f.write("import QtQuick\nItem {\n  property int n: missing.count\n}\n");
  f.close();
  QQmlComponent component(&engine, QUrl::fromLocalFile(path));
  g_handled.clear();
  const QtMessageHandler kept = qInstallMessageHandler(capture);
  for (int i = 0; i < 2; ++i) {
    // A binding that fails does not stop the object from being created, so both rounds yield an
    // item and both raise the error.
    std::unique_ptr<QObject> item(component.create());
    EXPECT_TRUE(item);
  }
  // Put back before the checks, so that later messages no longer land in the list.
  qInstallMessageHandler(kept);
  // The handler that was there before sees the error every time, news or not.
  EXPECT_EQ(g_handled.filter("missing is not defined").size(), 2) << g_handled.join("\n").toStdString();
  const QString message = "a screen failed to draw: ReferenceError: missing is not defined";
  EXPECT_EQ(lines(message), 1);
  ASSERT_EQ(report.reports.size(), 1);
  EXPECT_EQ(report.reports[0].kind, "draw");
  EXPECT_EQ(report.reports[0].error, "ReferenceError: missing is not defined");
  ASSERT_TRUE(report.reports[0].stack);
  // Only the end is compared, because the temporary directory differs from run to run.
  EXPECT_TRUE(report.reports[0].stack->endsWith("Broken.qml:3")) << report.reports[0].stack->toStdString();
  const auto line = log().newest(1).front();
  EXPECT_EQ(line.level, LogLevel::error);
  EXPECT_EQ(line.tag, "app");
  EXPECT_EQ(line.detail, report.reports[0].stack);
}

TEST_F(HooksTest, StackDetailIsTheFirstSixLines) {
  hooks.screenFailed("E", QString("1\n2\n3\n4\n5\n6\n7\n8"));
  EXPECT_EQ(log().newest(1).front().detail, std::optional<QString>("1 | 2 | 3 | 4 | 5 | 6"));
  // Without a stack the detail is absent, not an empty string.
  hooks.screenFailed("F", std::nullopt);
  EXPECT_EQ(log().newest(1).front().detail, std::nullopt);
}

QCoro::Task<> throwsLater() {
  // Suspends first, so the exception comes after runCaught() has returned and no caller is left to
  // catch it.
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  throw std::runtime_error("the drawer jammed");
}

TEST_F(HooksTest, AnErrorThatEscapesUnawaitedWorkIsToldAsZoneAndTheProcessGoesOn) {
  runCaught(throwsLater(), &hooks);
  runCaught(throwsLater(), &hooks);
  // A task started after the two wakes after both (equal timers fire in the order they were started).
  bool after = false;
  // The flag is passed as a parameter, not captured: the lambda object is gone at the end of this
  // statement, while parameters live on in the coroutine's frame.
  runCaught([](bool& done) -> QCoro::Task<> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    done = true;
  }(after), &hooks);
  // Waiting for the later task gives the second failure time to arrive, so a count of one means it
  // was held back and not merely late.
  ASSERT_TRUE(waitUntil([&] { return after && lines("an error escaped: the drawer jammed") >= 1; }));
  EXPECT_EQ(lines("an error escaped: the drawer jammed"), 1);
  ASSERT_EQ(report.reports.size(), 1);
  EXPECT_EQ(report.reports[0].kind, "zone");
  EXPECT_NE(QString(FailureHooks::kDrawKind), QString(FailureHooks::kZoneKind));
}

// A task that ended because its owner went escaped nothing: it is not told.
class Waiter {
 public:
  QCoro::Task<> later(bool& reached) {
    // The wait goes through the scope, which ties the rest of this coroutine to the life of its
    // Waiter.
    co_await scope_(QCoro::sleepFor(std::chrono::milliseconds(1)));
    reached = true;
  }

 private:
  TaskScope scope_;
};

TEST_F(HooksTest, ATaskWhoseOwnerWentIsNotToldAsAnEscape) {
  auto waiter = std::make_unique<Waiter>();
  bool reached = false;
  runCaught(waiter->later(reached), &hooks);
  // The owner goes while the sleep is still pending, so the line that sets the flag must not run.
  waiter.reset();
  bool after = false;
  runCaught([](bool& done) -> QCoro::Task<> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    done = true;
  }(after), &hooks);
  ASSERT_TRUE(waitUntil([&] { return after; }));
  EXPECT_FALSE(reached);
  EXPECT_TRUE(report.reports.empty());
}

TEST_F(HooksTest, WithoutALogYetFailuresStillReachTheReport) {
  // A separate set of hooks that is never given a log, only a report.
  FailureHooks early(clock);
  RecordingReport r;
  early.setReport(&r);
  early.escaped("before the log");
  EXPECT_EQ(r.reports.size(), 1);
}

}  // namespace
