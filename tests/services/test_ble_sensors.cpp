// The Bluetooth sensor service on a platform without a scanner, and its report throttle.
#include "core/platform/clock.h"
#include "services/ble_sensors.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace tavrin;

TEST(BleSensors, ASensorIsDueWhenNeverReportedOrItsIntervalHasPassed) {
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  const std::vector<BleWatch> watch{{"aa01", "Fridge", 300}, {"bb02", "Freezer", 300}, {"cc03", "Cellar", 60}};
  // aa01 has two readings, 3.0 before 9.0, and they come after the one of bb02, so the result
  // cannot simply follow the first entry of the list.
  const QList<BleReading> readings{{"bb02", 4.5, -60, now}, {"aa01", 3.0, -70, now}, {"aa01", 9.0, -70, now}};
  struct Case {
    int aa01SecondsAgo;  // -1: never reported
    bool due;
  };
  // The interval of aa01 is 300 s and its end counts as passed: 299 s ago is not due, 300 s ago
  // is. With -1 the sensor has no entry in `last`, which makes it due at once.
  for (const Case c : {Case{299, false}, Case{300, true}, Case{-1, true}, Case{0, false}}) {
    QHash<QString, QDateTime> last;
    if (c.aa01SecondsAgo >= 0) last.insert(QStringLiteral("aa01"), now.addSecs(-c.aa01SecondsAgo));
    last.insert(QStringLiteral("bb02"), now.addSecs(-10));
    const auto due = dueReports(watch, readings, last, now);
    // bb02 was reported 10 s ago; cc03 has no reading.
    ASSERT_EQ(due.size(), c.due ? 1u : 0u) << c.aa01SecondsAgo;
    if (c.due) {
      EXPECT_EQ(due[0].first.mac, QStringLiteral("aa01"));
      EXPECT_EQ(due[0].second.celsius, 3.0) << "the first reading of the sensor is reported";
    }
  }
  // Readings of sensors that nobody watches give no report, even when none was ever sent.
  EXPECT_TRUE(dueReports({}, readings, {}, now).empty());
}

TEST(BleSensors, WithoutAScannerTheServiceStaysIdleAndListensToNothing) {
  FakeClock clock;
  BleSensorService service(clock);
  int notified = 0;
  QObject::connect(&service, &BleSensorService::changed, [&] { ++notified; });
  service.start(true, true);
  service.serve(true, true, {{"aa01", "Fridge", 300}});
  tavrin::test::await(service.serveTasks(false, false, {}));
  EXPECT_FALSE(service.scanning());
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(service.lastReported().isEmpty());
  // Without a scanner listen() still has to finish, with an empty result; a task that never ended
  // would hang the wait here.
  EXPECT_TRUE(tavrin::test::await(service.listen()).isEmpty());
  service.dispose();
}
