// A task that waits through its owner's scope goes on only while its owner lives: gone while the task waits, the
// owner is never touched again, the task lets its locals go, and whoever started or awaited it learns so.
#include "core/platform/task_scope.h"
#include "core/platform/tasks.h"

#include "support/await.h"
#include "support/test_env.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A wait the test ends by hand: `open` resumes the task waiting on it at once, with a value or with a failure.
class Gate {
 public:
  struct Wait {
    Gate* gate;
    bool await_ready() const { return gate->opened_; }
    void await_suspend(std::coroutine_handle<> handle) { gate->waiting_ = handle; }
    int await_resume() const {
      if (gate->fails_) throw std::runtime_error("the line dropped");
      return gate->value_;
    }
  };
  // An awaitable that is not its own awaiter.
  struct Door {
    Gate* gate;
    Wait operator co_await() const { return Wait{gate}; }
  };

  Wait wait() { return Wait{this}; }
  Door door() { return Door{this}; }
  bool waitedOn() const { return bool(waiting_); }
  void open(int value) { finish(value, false); }
  void fail() { finish(0, true); }

 private:
  void finish(int value, bool fails) {
    value_ = value;
    fails_ = fails;
    opened_ = true;
    if (std::coroutine_handle<> waiting = std::exchange(waiting_, {})) waiting.resume();
  }

  std::coroutine_handle<> waiting_;
  int value_ = 0;
  bool fails_ = false;
  bool opened_ = false;
};

// What the tasks did, kept outside the owner so that it can be read after the owner is gone.
struct Trace {
  int reached = 0;     // lines after a wait that ran
  int letGo = 0;       // locals of the tasks let go
  int handled = 0;     // failures the owner's own handler took
};

struct Local {
  Trace* trace;
  ~Local() { ++trace->letGo; }
};

// A step that holds what it needs itself and hands its answer to whoever gave it `told` before it answers.
QCoro::Task<int> answered(Gate& gate, std::function<void(int)> told) {
  const int value = co_await gate.wait();
  told(value);
  co_return value + 1;
}

class Owner {
 public:
  explicit Owner(Trace& trace) : trace_(&trace) {}

  QCoro::Task<int> doubled(Gate& gate) {
    Local local{trace_};
    const int value = co_await scope_(gate.wait());
    ++trace_->reached;
    seen_ = value;
    co_return value * 2;
  }
  // Waits for another task of its own through the same scope.
  QCoro::Task<int> plusOne(Gate& gate) {
    Local local{trace_};
    const int value = co_await scope_(doubled(gate));
    ++trace_->reached;
    co_return value + 1;
  }
  // A task nobody awaits, over the two above.
  QCoro::Task<> remember(Gate& gate) {
    Local local{trace_};
    seen_ = co_await scope_(plusOne(gate));
    ++trace_->reached;
  }
  // Its own handler of failures, which goes on with the owner.
  QCoro::Task<> handling(Gate& gate) {
    try {
      co_await scope_(gate.wait());
      ++trace_->reached;
    } catch (const std::exception&) {
      ++trace_->handled;
      failed_ = true;
    }
  }
  // The awaitables of every kind: one that is not its own awaiter, a task held by the caller, a future, a timer.
  QCoro::Task<int> ofEveryKind(Gate& gate) {
    const int fromDoor = co_await scope_(gate.door());
    QCoro::Task<int> held = doubled(gate);
    const int fromTask = co_await scope_(held);
    QFuture<int> future = QtConcurrent::run([] { return 40; });
    const int fromFuture = co_await scope_(future);
    co_await scope_(QCoro::sleepFor(std::chrono::milliseconds(1)));
    ++trace_->reached;
    co_return fromDoor + fromTask + fromFuture;
  }

  // An answer its caller is owed whether or not the owner lasts: a step of its own waits, and only the owner's part
  // of the answer waits for the owner, through the scope's guard.
  QCoro::Task<int> owed(Gate& gate) {
    std::function<void(int)> told = scope_.guard([this](int value) { seen_ = value; });
    const int value = co_await answered(gate, std::move(told));
    co_return value;
  }

  int seen() const { return seen_; }
  bool failed() const { return failed_; }
  TaskScope& scope() { return scope_; }

 private:
  Trace* trace_;
  int seen_ = 0;
  bool failed_ = false;
  TaskScope scope_;
};

// A caller that is no part of the owner: it keeps what the task ended with.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, Kept<T>* into, bool* ended) {
  *into = co_await keepingFailure(std::move(task));
  *ended = true;
}

// A second owner that awaits the first one's task through its own scope.
class Caller {
 public:
  QCoro::Task<> ask(Owner& owner, Gate& gate, Trace& trace) {
    answer_ = co_await scope_(keepingFailure(owner.doubled(gate)));
    ++trace.reached;
  }
  // The same without keeping the failure: its own handler takes it.
  QCoro::Task<> askDirectly(Owner& owner, Gate& gate, Trace& trace) {
    try {
      co_await scope_(owner.doubled(gate));
      ++trace.reached;
    } catch (const std::exception& e) {
      failure_ = QString::fromUtf8(e.what());
      stopped_ = dynamic_cast<const WorkStopped*>(&e) != nullptr;
    }
  }
  const Kept<int>& answer() const { return answer_; }
  const QString& failure() const { return failure_; }
  bool stopped() const { return stopped_; }

 private:
  Kept<int> answer_;
  QString failure_;
  bool stopped_ = false;
  TaskScope scope_;
};

class TaskScopeTest : public DataTest {
 protected:
  Trace trace;
  Gate gate;
  std::unique_ptr<Owner> owner = std::make_unique<Owner>(trace);
};

TEST_F(TaskScopeTest, WhileTheOwnerLivesATaskGoesOnWithWhatItAwaited) {
  Kept<int> kept;
  bool ended = false;
  keep(owner->plusOne(gate), &kept, &ended);
  ASSERT_TRUE(gate.waitedOn());
  gate.open(5);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(kept.failed());
  EXPECT_EQ(kept.value, 11);
  EXPECT_EQ(owner->seen(), 5);
  EXPECT_EQ(trace.reached, 2);
  EXPECT_EQ(trace.letGo, 2);

  // Every kind of awaitable; a wait that is ready at once (the gate stays open) does not suspend.
  EXPECT_EQ(await(owner->ofEveryKind(gate)), 5 + 10 + 40);
  EXPECT_EQ(trace.reached, 4);
}

// The owner goes while the task waits: for a task of its own, and for one of its own awaited by another of its own.
TEST_F(TaskScopeTest, AnOwnerGoneWhileItsTaskWaitsIsNeverTouchedAgainAndTheCallerLearnsSo) {
  struct Case {
    const char* name;
    bool nested;
  };
  for (const Case& c : {Case{"one task", false}, Case{"a task awaiting another", true}}) {
    SCOPED_TRACE(c.name);
    trace = Trace{};
    gate = Gate{};
    owner = std::make_unique<Owner>(trace);
    Kept<int> kept;
    bool ended = false;
    keep(c.nested ? owner->plusOne(gate) : owner->doubled(gate), &kept, &ended);
    ASSERT_TRUE(gate.waitedOn());
    owner.reset();
    EXPECT_FALSE(ended);
    gate.open(5);
    ASSERT_TRUE(ended);
    EXPECT_EQ(trace.reached, 0);
    EXPECT_EQ(trace.letGo, c.nested ? 2 : 1);
    ASSERT_TRUE(kept.failed());
    EXPECT_TRUE(kept.ownerGone());
    EXPECT_FALSE(kept.value.has_value());
    EXPECT_THROW(kept.rethrow(), OwnerGone);
  }
}

TEST_F(TaskScopeTest, AnOwedAnswerReachesItsCallerAndTheOwnerOnlyWhileItLives) {
  for (const bool ownerGoes : {false, true}) {
    SCOPED_TRACE(ownerGoes ? "the owner goes meanwhile" : "the owner stays");
    gate = Gate{};
    owner = std::make_unique<Owner>(trace);
    Kept<int> kept;
    bool ended = false;
    keep(owner->owed(gate), &kept, &ended);
    ASSERT_TRUE(gate.waitedOn());
    if (ownerGoes) owner.reset();
    gate.open(4);
    ASSERT_TRUE(ended);
    ASSERT_FALSE(kept.failed());
    EXPECT_EQ(*kept.value, 5);
    if (!ownerGoes) {
      EXPECT_EQ(owner->seen(), 4);
      owner->scope().close();
      EXPECT_FALSE(owner->scope().isOpen());
      int seen = 0;
      auto told = owner->scope().guard([&seen](int value) { seen = value; });
      told(7);
      EXPECT_EQ(seen, 0);  // a closed scope's guard calls nothing
    }
  }
}

TEST_F(TaskScopeTest, ATaskNobodyAwaitsEndsInSilenceWhenItsOwnerGoes) {
  runDetached(owner->remember(gate), QPointer<DevLog>(&log()), QStringLiteral("order"), QStringLiteral("a step"));
  QStringList reports;
  Gate second;
  runDetached(owner->remember(second), [&](const QString& failure) { reports << failure; });
  owner.reset();
  gate.open(1);
  second.open(2);
  EXPECT_EQ(trace.reached, 0);
  EXPECT_EQ(trace.letGo, 6);
  EXPECT_EQ(logCount(QStringLiteral("a background step failed")), 0);
  EXPECT_TRUE(reports.isEmpty());
}

TEST_F(TaskScopeTest, ACallerWithAScopeOfItsOwnGoesOnWhenTheOwnerItAskedGoes) {
  Caller caller;
  caller.ask(*owner, gate, trace);
  owner.reset();
  gate.open(3);
  EXPECT_EQ(trace.reached, 1);  // the caller's line, not the owner's
  EXPECT_TRUE(caller.answer().ownerGone());
  EXPECT_EQ(caller.answer().text(), QStringLiteral("stopped: its owner has gone"));

  // Awaited straight through its own scope, the caller's handler takes it as a failure like any other.
  trace = Trace{};
  owner = std::make_unique<Owner>(trace);
  Gate direct;
  caller.askDirectly(*owner, direct, trace);
  owner.reset();
  direct.open(2);
  EXPECT_EQ(trace.reached, 0);
  EXPECT_TRUE(caller.stopped());
  EXPECT_EQ(caller.failure(), QStringLiteral("stopped: what it waited for has closed"));

  // And the other way round: the caller goes, the owner it asked goes on.
  trace = Trace{};
  owner = std::make_unique<Owner>(trace);
  Gate other;
  auto gone = std::make_unique<Caller>();
  gone->ask(*owner, other, trace);
  gone.reset();
  other.open(4);
  EXPECT_EQ(owner->seen(), 4);
  EXPECT_EQ(trace.reached, 1);  // the owner's line, not the caller's
}

// A failure while the owner lives reaches the owner's own handler; once the owner is gone, no handler of its runs,
// whatever the awaited work ended with.
TEST_F(TaskScopeTest, FailuresReachTheOwnersHandlerOnlyWhileItLives) {
  owner->handling(gate);
  gate.fail();
  EXPECT_EQ(trace.handled, 1);
  EXPECT_TRUE(owner->failed());

  // A failure of the awaited task while the owner lives is the caller's to keep, as it was.
  Gate failing;
  Kept<int> kept;
  bool ended = false;
  keep(owner->doubled(failing), &kept, &ended);
  failing.fail();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(kept.failedWith<std::runtime_error>());
  EXPECT_FALSE(kept.ownerGone());
  EXPECT_EQ(kept.text(), QStringLiteral("the line dropped"));

  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "the wait failed" : "the wait answered");
    trace = Trace{};
    owner = std::make_unique<Owner>(trace);
    Gate later;
    Kept<void> ends;
    bool done = false;
    keep(owner->handling(later), &ends, &done);
    owner.reset();
    if (fails) later.fail();
    else later.open(1);
    ASSERT_TRUE(done);
    EXPECT_EQ(trace.handled, 0);
    EXPECT_EQ(trace.reached, 0);
    EXPECT_TRUE(ends.ownerGone());
  }
}

TEST_F(TaskScopeTest, AClosedScopeEndsTheWaitsUnderWayAndDoesNotStartNewOnes) {
  Kept<int> under;
  bool underEnded = false;
  keep(owner->doubled(gate), &under, &underEnded);
  owner->scope().close();
  EXPECT_FALSE(owner->scope().isOpen());
  gate.open(2);
  ASSERT_TRUE(underEnded);
  EXPECT_TRUE(under.ownerGone());

  Gate fresh;
  Kept<int> after;
  bool afterEnded = false;
  keep(owner->doubled(fresh), &after, &afterEnded);
  EXPECT_TRUE(afterEnded);  // at once: the task did not wait
  EXPECT_FALSE(fresh.waitedOn());
  EXPECT_TRUE(after.ownerGone());
  EXPECT_EQ(trace.reached, 0);
  EXPECT_EQ(owner->seen(), 0);
}

// Real waits on the event loop: the owner goes while a timer and a worker's future are under way.
TEST_F(TaskScopeTest, AnOwnerGoneWhileTheEventLoopRunsItsWaitIsNotResumedInto) {
  gate.open(1);  // the first waits are ready at once; the future and the timer are not
  Kept<int> kept;
  bool ended = false;
  keep(owner->ofEveryKind(gate), &kept, &ended);
  ASSERT_FALSE(ended);
  owner.reset();
  ASSERT_TRUE(waitUntil([&] { return ended; }));
  EXPECT_TRUE(kept.ownerGone());
  EXPECT_EQ(trace.reached, 1);  // the task awaited on the way, which ended before its owner went
}

}  // namespace
