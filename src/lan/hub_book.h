#pragma once
// Two questions to the shop hub over whichever hub links the caller has: a day's payments, added up by card and
// cash with refunds, tips and counts (`hubBookToday`), and a day's orders (`hubDayOrders`). Both give none when no
// hub answers within 4 s, so that the caller can fall back to its own figures.

#include "core/domain/json.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace tavrin {

class Clock;

namespace lan {

class MasterClient;

struct HubBookTotal {
  double card = 0;  // net card money of the day (amounts less refunds)
  int cardCount = 0;
  double cash = 0;  // net money of every other method
  int cashCount = 0;
  std::vector<Json> lines;  // one per payment counted, newest first
  double refunded = 0;
  double tips = 0;  // of the payments not refunded in full
  double taken() const { return card + cash; }
};

struct HubBookQuestion {
  bool bank = false;           // the calendar day from midnight
  std::optional<QString> day;  // YYYY-MM-DD; none: the current day
  int dayStartsAt = 4;
  int timeoutMs = 4000;
};

QCoro::Task<std::optional<HubBookTotal>> hubBookToday(std::vector<MasterClient*> clients, const Clock& clock,
                                                      HubBookQuestion question = {});
QCoro::Task<std::optional<std::vector<Json>>> hubDayOrders(std::vector<MasterClient*> clients, bool bank,
                                                           std::optional<QString> day, int timeoutMs = 4000);

// The adding up of a "takings" answer (the list of payments) for the question's window.
HubBookTotal addUpTakings(const Json& takings, const QDateTime& now, const HubBookQuestion& question);

}  // namespace lan
}  // namespace tavrin
