// A kitchen display left on for a day: what it remembers of cancelled tickets (met and pulled) stays as large as
// the last 6 hours' cancellations, however long the screen runs.

#include "roles/kds/rules/kds_rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrin::kds {
namespace {

TEST(KdsDay, CancelledTicketsMetAndPulledStayBoundedOverADay) {
  const QDateTime start(QDate(2026, 3, 2), QTime(6, 0), Qt::UTC);
  CancelledTickets tickets;
  ShowRules rules;
  rules.station = QStringLiteral("grill");
  QList<Order> feed;  // what the feed holds: the last 8 hours of orders
  qsizetype seenFirst = 0, clearedFirst = 0, seenLast = 0, clearedLast = 0;
  int cancelled = 0;
  // A new order every 30 s, one in ten cancelled 5 minutes in; the screen rebuilds every 15 s and the kitchen pulls
  // a cancelled ticket a minute after the screen first met it, every other one.
  for (int tick = 0; tick < 24 * 240; ++tick) {
    const QDateTime now = start.addSecs(qint64(tick) * 15);
    if (tick % 2 == 0) {
      Order o;
      o.id = QStringLiteral("o-%1").arg(tick / 2);
      o.orderNumber = QStringLiteral("CROW-%1").arg(tick / 2);
      o.status = QStringLiteral("received");
      o.orderType = QStringLiteral("collection");
      o.createdAt = now;
      OrderItem line;
      line.name = QStringLiteral("Burger");
      line.quantity = 1;
      line.station = QStringLiteral("grill");
      o.items << line;
      feed << o;
    }
    for (Order& o : feed)
      if (o.id.mid(2).toInt() % 10 == 7 && o.createdAt->secsTo(now) >= 300 && o.status != QLatin1String("cancelled")) {
        o.status = QStringLiteral("cancelled");
        ++cancelled;
      }
    while (!feed.isEmpty() && feed.first().createdAt->secsTo(now) > 8 * 3600) feed.removeFirst();
    for (const Order& o : shownOrders(feed, rules, now, tickets)) {
      if (o.status != QLatin1String("cancelled") || o.id.mid(2).toInt() % 20 != 7) continue;
      if (const auto met = tickets.firstMet(o.id); met && met->secsTo(now) >= 60) tickets.clear(o.id, now);
    }
    if (tick < 6 * 240) {
      seenFirst = std::max(seenFirst, tickets.seenCount());
      clearedFirst = std::max(clearedFirst, tickets.clearedCount());
    } else if (tick >= 18 * 240) {
      seenLast = std::max(seenLast, tickets.seenCount());
      clearedLast = std::max(clearedLast, tickets.clearedCount());
    }
  }
  ASSERT_GE(cancelled, 24 * 12 - 1);
  // 6 hours hold 72 cancellations, half of them pulled; the last 6 hours hold no more than the first.
  EXPECT_GT(seenFirst, 60);
  EXPECT_LE(seenLast, 74);
  EXPECT_LE(clearedLast, 38);
  EXPECT_LE(seenLast, seenFirst + 2);
  EXPECT_LE(clearedLast, clearedFirst + 2);
}

}  // namespace
}  // namespace tavrin::kds
