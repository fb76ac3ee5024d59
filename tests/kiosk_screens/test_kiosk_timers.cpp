// The kiosk's activity pulse and its deadlines on a fake clock: the dining screen's 45 s and its restart on a
// touch, the slideshow's repeat, and listeners that leave with their owner.

#include "core/platform/clock.h"
#include "roles/kiosk/screens/kiosk_activity.h"
#include "roles/kiosk/screens/kiosk_deadline.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace tavrin {
namespace {

TEST(KioskActivity, PokeAnswersTheValueBeforeAndTellsListeners) {
  KioskActivity pulse;
  QSignalSpy told(&pulse, &KioskActivity::pulseChanged);
  const int before = pulse.pulse();
  EXPECT_EQ(pulse.poke(), before);
  EXPECT_EQ(pulse.pulse(), before + 1);
  EXPECT_EQ(told.count(), 1);
}

TEST(KioskActivity, AListenerLeavesWithItsPage) {
  KioskActivity pulse;
  int heardByGone = 0, heardByShown = 0;
  auto gone = std::make_unique<QObject>();
  QObject shown;
  QObject::connect(&pulse, &KioskActivity::pulseChanged, gone.get(), [&] { ++heardByGone; });
  QObject::connect(&pulse, &KioskActivity::pulseChanged, &shown, [&] { ++heardByShown; });
  pulse.poke();
  gone.reset();
  pulse.poke();
  EXPECT_EQ(heardByGone, 1);
  EXPECT_EQ(heardByShown, 2);
}

TEST(KioskDeadline, ExpiresOnlyOnceTheClockHasReachedIt) {
  FakeClock clock;
  KioskDeadline idle(clock, 45000);
  QSignalSpy expired(&idle, &KioskDeadline::expired);
  idle.start();
  clock.advance(44000);
  idle.check();
  EXPECT_EQ(expired.count(), 0);
  EXPECT_EQ(idle.remainingMs(), 1000);
  // A touch at 44 s gives another full 45 s.
  idle.restart();
  clock.advance(44999);
  idle.check();
  EXPECT_EQ(expired.count(), 0);
  clock.advance(1);
  idle.check();
  EXPECT_EQ(expired.count(), 1);
  EXPECT_FALSE(idle.active());
  // Once is all: a one-shot deadline does not expire again.
  clock.advance(100000);
  idle.check();
  EXPECT_EQ(expired.count(), 1);
}

TEST(KioskDeadline, StoppedNeverExpires) {
  FakeClock clock;
  KioskDeadline idle(clock, 1000);
  QSignalSpy expired(&idle, &KioskDeadline::expired);
  idle.start();
  idle.stop();
  clock.advance(5000);
  idle.check();
  EXPECT_EQ(expired.count(), 0);
}

TEST(KioskDeadline, RepeatingSetsTheNextDeadline) {
  FakeClock clock;
  KioskDeadline slideshow(clock, 6000);
  slideshow.setRepeat(true);
  QSignalSpy expired(&slideshow, &KioskDeadline::expired);
  slideshow.start();
  for (int i = 1; i <= 3; ++i) {
    clock.advance(5999);
    slideshow.check();
    EXPECT_EQ(expired.count(), i - 1);
    clock.advance(1);
    slideshow.check();
    EXPECT_EQ(expired.count(), i);
    EXPECT_TRUE(slideshow.active());
  }
}

TEST(KioskDeadline, TheEventLoopLooksWhenItIsDue) {
  // The timer only says when to look; with the system clock a short deadline expires by itself.
  Clock clock;
  KioskDeadline soon(clock, 5);
  QSignalSpy expired(&soon, &KioskDeadline::expired);
  soon.start();
  EXPECT_TRUE(expired.wait(5000));
  EXPECT_EQ(expired.count(), 1);
}

TEST(KioskDeadline, HeldTimeForTheHiddenHold) {
  FakeClock clock;
  KioskDeadline hold(clock, 3000);
  hold.start();
  clock.advance(2900);
  EXPECT_EQ(hold.elapsedMs(), 2900);
}

}  // namespace
}  // namespace tavrin
