#pragma once
// Callout numbers: the short number a customer hears called out or sees on the order-status board.
//
// Numbers run per trading day, which turns at 04:00 local time: 100 to 999 in the normal range and 1000 to 9999
// in the standby range, each wrapping round to its lowest number. The counters live only in the preferences store.

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

class Callout {
 public:
  static constexpr const char* kDayKey = "callout.day";
  static constexpr const char* kNextKey = "callout.next";
  static constexpr const char* kStandbyDayKey = "callout.day.standby";
  static constexpr const char* kStandbyNextKey = "callout.next.standby";
  static constexpr int kLowest = 100;
  static constexpr int kHighest = 999;
  static constexpr int kStandbyLowest = 1000;
  static constexpr int kStandbyHighest = 9999;

  Callout(Preferences& prefs, const Clock& clock, DevLog& log) : prefs_(prefs), clock_(clock), log_(log) {}

  // The next number of the current trading day as decimal text, stored before it is handed out; none when the
  // preferences store fails (the caller then queues the order without a number). Two issues never hand out the
  // same number.
  QCoro::Task<std::optional<QString>> issue(bool standby = false);

 private:
  std::optional<QString> next(bool standby);

  Preferences& prefs_;
  const Clock& clock_;
  DevLog& log_;
};

}  // namespace tavrin
