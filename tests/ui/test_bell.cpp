// The bell, lamp and alarm over the "tavrin/printer" channel: ring timings on a fake clock and the fallbacks when
// nothing answers.
#include "ui/bell.h"

#include "core/platform/native_channel.h"
#include "support/await.h"
#include "ui_fakes.h"

#include <QVariantMap>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs one Bell against a fake clock, so pauses between rings show up as clock times and not as
// real waiting. A test first sets how the channel answers through serve, or sets no handler at
// all, then awaits a call on the bell. What went out on the channel lands in calls, and what fell
// back to the system alert lands in alert.events. Both are stamped from the same clock and
// compared as milliseconds since start, which fixes the order as well as the gaps.
class BellTest : public ::testing::Test {
 protected:
  BellTest() : waits(clock), alert(clock), bell(channels, waits, alert) {}

  // Answers every call on the channel with `answer` and records it with the clock's time.
  void serve(std::function<MethodResult(const QString&, const QVariant&)> answer) {
    // The handler outlives this call, so it holds its own copy of answer. The call is recorded
    // before it is answered, so one that gets an error back is counted too.
    channels.setHandler(Bell::kChannel, [this, answer](const QString& method, const QVariant& arg) {
      calls.push_back({method, arg, clock.monotonicMs()});
      return answer(method, arg);
    });
  }
  std::vector<std::int64_t> ringTimes() const {
    std::vector<std::int64_t> out;
    for (const auto& c : calls)
      if (c.method == "bell") out.push_back(c.at - start);
    return out;
  }
  std::vector<std::pair<QString, std::int64_t>> alerts() const {
    std::vector<std::pair<QString, std::int64_t>> out;
    for (const auto& e : alert.events) out.emplace_back(e.what, e.at - start);
    return out;
  }

  struct Call {
    QString method;
    QVariant arg;
    std::int64_t at;
  };
  // Fields are built in the order they stand here: clock has to come before waits and alert, and
  // those two and channels before bell, because each is handed to the constructors after it. start
  // reads clock and so must also stay below it.
  FakeClock clock;
  FakeWaits waits;
  RecordingAlert alert;
  NativeChannels channels;
  Bell bell;
  std::vector<Call> calls;
  std::int64_t start = clock.monotonicMs();
};

using Alerts = std::vector<std::pair<QString, std::int64_t>>;

}  // namespace

TEST_F(BellTest, RingsTimesNineHundredMillisecondsApart) {
  serve([](const QString&, const QVariant&) { return MethodResult::success(); });
  await(bell.ring(3));
  EXPECT_EQ(ringTimes(), (std::vector<std::int64_t>{0, 900, 1800}));
  EXPECT_TRUE(alert.events.empty());
  // The three rings above are still recorded; without this the check for no calls would fail.
  calls.clear();
  await(bell.ring(0));
  await(bell.ring(-2));
  EXPECT_TRUE(calls.empty());
}

// The count of 1 gives way to five rings 320 ms apart, the last at 4 × 320 = 1280.
TEST_F(BellTest, UrgentRingsFiveTimesWhateverTimesSays) {
  serve([](const QString&, const QVariant&) { return MethodResult::success(); });
  await(bell.ring(1, true));
  EXPECT_EQ(ringTimes(), (std::vector<std::int64_t>{0, 320, 640, 960, 1280}));
}

// Each ring takes a 2000 ms slot with vibrations at 0, 550 and 1100 within it, so the last one
// comes at 4000 + 1100 = 5100.
TEST_F(BellTest, WithoutABellEachRingIsTheSystemAlertWithThreeVibrations) {
  await(bell.ring(3));  // no handler
  const Alerts want = {{"sound", 0},    {"vibrate", 0},    {"vibrate", 550},  {"vibrate", 1100},
                       {"sound", 2000}, {"vibrate", 2000}, {"vibrate", 2550}, {"vibrate", 3100},
                       {"sound", 4000}, {"vibrate", 4000}, {"vibrate", 4550}, {"vibrate", 5100}};
  EXPECT_EQ(alerts(), want);
}

// An error from the channel counts as no bell, just like a missing handler. The three vibrations
// of a normal ring span 1100 ms and would not fit between rings 320 ms apart.
TEST_F(BellTest, UrgentFallbackIsOneSoundAndOneVibrationPerRing) {
  serve([](const QString&, const QVariant&) { return MethodResult::error("E", "no bell"); });
  await(bell.ring(1, true));
  Alerts want;
  for (int i = 0; i < 5; ++i) {
    want.push_back({"sound", i * 320});
    want.push_back({"vibrate", i * 320});
  }
  EXPECT_EQ(alerts(), want);
}

TEST_F(BellTest, WrongSoundsTheAlarmToneOrTheUrgentRing) {
  serve([](const QString& method, const QVariant&) {
    return method == "alarmTone" ? MethodResult::success() : MethodResult::error("E", "x");
  });
  await(bell.wrong());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "alarmTone");
  EXPECT_TRUE(alert.events.empty());
  // Nothing answers: the urgent ring's fallback five times.
  channels.clearHandler(Bell::kChannel);
  await(bell.wrong());
  // Five rings with a sound and a vibration each make 10; the first half left no events behind.
  EXPECT_EQ(alert.events.size(), 10u);
}

TEST_F(BellTest, LampAsksForFiveSecondsAndIgnoresFailures) {
  serve([](const QString&, const QVariant&) { return MethodResult::error("E", "x"); });
  await(bell.lamp());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "redLamp");
  EXPECT_EQ(calls[0].arg.toMap().value("seconds").toInt(), 5);
  EXPECT_TRUE(alert.events.empty());
}

// Level and max must both be numbers in a map: 4.0 passes as 4, while the text "4", a missing
// level or a list gives no volume. A number too big for an int, such as 1e300, stops at
// 2147483647.
TEST_F(BellTest, Volume) {
  struct Case {
    MethodResult answer;
    std::optional<std::pair<int, int>> want;
  } cases[] = {
      {MethodResult::success(QVariantMap{{"level", 4.0}, {"max", 15}}), std::pair{4, 15}},
      {MethodResult::success(QVariantMap{{"level", 7}, {"max", 7}}), std::pair{7, 7}},
      {MethodResult::success(), std::nullopt},
      {MethodResult::success(QVariantMap{{"level", "4"}, {"max", 15}}), std::nullopt},
      {MethodResult::success(QVariantMap{{"max", 15}}), std::nullopt},
      {MethodResult::success(QVariantMap{{"level", 1e300}, {"max", 15}}), std::pair{2147483647, 15}},
      {MethodResult::success(QVariantList{1, 2}), std::nullopt},
      {MethodResult::error("E", "x"), std::nullopt},
  };
  for (auto& c : cases) {
    serve([&](const QString&, const QVariant&) { return c.answer; });
    EXPECT_EQ(await(bell.volume()), c.want);
  }
  channels.clearHandler(Bell::kChannel);
  EXPECT_EQ(await(bell.volume()), std::nullopt);
  EXPECT_EQ(await(bell.setVolume(3)), std::nullopt);
}

TEST_F(BellTest, SetVolume) {
  // Echoes the level sent, so the 9 that comes back shows both that the argument went out under
  // "level" and that the channel's answer is what is returned.
  serve([](const QString&, const QVariant& arg) { return MethodResult::success(arg.toMap().value("level").toInt()); });
  EXPECT_EQ(await(bell.setVolume(9)), 9);
  EXPECT_EQ(calls.back().method, "setAlarmVolume");
  serve([](const QString&, const QVariant&) { return MethodResult::success(QStringLiteral("nine")); });
  EXPECT_EQ(await(bell.setVolume(9)), std::nullopt);
}
