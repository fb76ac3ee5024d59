// Tasks nobody awaits report their failure and go no further; awaited tasks keep their failure for the caller.
#include "core/platform/tasks.h"

#include "support/await.h"
#include "support/test_env.h"

#include <QTimer>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs tasks that end after a short wait on the event loop through the two ways of handling a
// failure. runDetached() is for tasks nobody awaits and turns a failure into a log line or a call
// to a handler; keepingFailure() gives an awaiting caller a Kept that holds either the value or
// the failure. Refused is a type of its own so that the tests can tell it from other runtime
// errors.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A task that fails after a turn of the event loop (so the failure arrives when no caller is on the stack).
QCoro::Task<> failsLater(int kind) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  if (kind == 0) throw std::runtime_error("disk gone");
  if (kind == 1) throw Refused("not now");
  // An int is no std::exception and has no text to pass on: the log then names only the step, and
  // a handler is told "unknown error".
  throw 42;
}

QCoro::Task<int> answers(int value) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  co_return value;
}

class Tasks : public DataTest {
 protected:
  int failedLines() { return logCount(QStringLiteral("a background step failed")); }
};

TEST_F(Tasks, ADetachedFailureIsLoggedWithWhatFailedAndTheEventLoopGoesOn) {
  runDetached(failsLater(0), QPointer<DevLog>(&log()), QStringLiteral("order"), QStringLiteral("a working tick"),
              LogLevel::warn);
  // An expected failure is passed over; an unknown one still names what failed.
  bool refusalSeen = false;
  runDetached(failsLater(1), DetachedReport{.log = &log(), .channel = QStringLiteral("order"),
                                            .what = QStringLiteral("reading the board"),
                                            .expected = [&](const std::exception& e) {
                                              refusalSeen = dynamic_cast<const Refused*>(&e) != nullptr;
                                              // True means the failure was expected, and no line
                                              // is logged for it.
                                              return refusalSeen;
                                            }});
  runDetached(failsLater(2), QPointer<DevLog>(&log()), QStringLiteral("device"), QStringLiteral("branding"));
  // The refusal leaves no line to count, so its flag is waited for as well; the lambda that sets
  // it refers to a local of this test.
  ASSERT_TRUE(waitUntil([&] { return failedLines() == 2 && refusalSeen; }));
  const auto lines = log().lines();
  ASSERT_GE(lines.size(), 2u);
  // Counted from the end, so lines logged earlier do not matter.
  const LogLine& first = lines[lines.size() - 2];
  EXPECT_EQ(first.tag, QStringLiteral("order"));
  EXPECT_EQ(first.detail, QStringLiteral("a working tick: disk gone"));
  EXPECT_EQ(first.level, LogLevel::warn);
  EXPECT_EQ(lines.back().tag, QStringLiteral("device"));
  EXPECT_EQ(lines.back().detail, QStringLiteral("branding"));
  EXPECT_EQ(lines.back().level, LogLevel::error);
  EXPECT_FALSE(logged(QStringLiteral("reading the board")));

  QStringList reports;
  bool answered = false;
  runDetached(failsLater(2), [&](const QString& failure) { reports << failure; });
  runDetached(answers(1).then([&](int) { answered = true; }), [&](const QString& failure) { reports << failure; });
  ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty() && answered; }));
  // One report from two tasks: the one that answered never calls its failure handler.
  EXPECT_EQ(reports, QStringList{QStringLiteral("unknown error")});
}

TEST_F(Tasks, AnAwaitedTaskKeepsItsValueOrItsFailure) {
  const Kept<int> value = await(keepingFailure(answers(7)));
  EXPECT_FALSE(value.failed());
  EXPECT_EQ(value.value, 7);
  // Without a failure, rethrow() does nothing.
  EXPECT_NO_THROW(value.rethrow());

  const Kept<void> failure = await(keepingFailure(failsLater(1)));
  ASSERT_TRUE(failure.failed());
  EXPECT_TRUE(failure.failedWith<Refused>());
  // A base class matches as well, as in a catch clause, while the unrelated logic_error does not.
  EXPECT_TRUE(failure.failedWith<std::runtime_error>());
  EXPECT_FALSE(failure.failedWith<std::logic_error>());
  EXPECT_THROW(failure.rethrow(), Refused);
}

}  // namespace
