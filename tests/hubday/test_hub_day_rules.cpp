// The Hub tab's rules as tables: its day keys (a fixed 04:00, also on the night the clocks change), the order key,
// the day merged from the hub's answer and the live feed, the statuses seen, sittings, the day's totals and the
// small texts of rows and cards.

#include "roles/terminal/hubday/hub_day_rules.h"

#include "hub_orders.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::hubday;
using namespace tavrin::test;

namespace {

// Without a zone argument QDateTime takes these numbers as local time, so what the clock-change
// row below exercises depends on the zone the tests run in.
QDateTime at(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Keeps the order and any repeats of the list, so comparing its result checks the sorting and
// merging as well as which orders are present.
QStringList keysOf(const QList<Order>& orders) {
  QStringList keys;
  for (const Order& o : orders) keys << orderKey(o);
  return keys;
}

TEST(HubDayKeys, TheTabsDayTurnsAtFourWhateverTheShopSays) {
  // The rows sit on both sides of the turn: 03:59 on 2 March still gives 1 March, and 04:00 gives
  // 2 March. The row at 00:30 on 1 March also has to step back over a month's end.
  struct Case {
    QDateTime now;
    const char* today;
  } cases[] = {
      {at(2026, 3, 2, 3, 59), "2026-03-01"},
      {at(2026, 3, 2, 4, 0), "2026-03-02"},
      {at(2026, 3, 2, 5, 59), "2026-03-02"},  // a shop whose day starts at 06:00 still has today here
      {at(2026, 3, 1, 0, 30), "2026-02-28"},
      // Berlin's clocks go forward at 02:00 on 2026-03-29: 03:30 belongs to the day before, not 24 hours back.
      {at(2026, 3, 29, 3, 30), "2026-03-28"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(todayKey(c.now), c.today) << c.now.toString(Qt::ISODate).toStdString();
    // With no day picked, the wanted key must equal today's key for the same moment.
    EXPECT_EQ(wantKey(std::nullopt, c.now), c.today);
  }
  // A picked date is used as it is. At 03:00 on 2 March today's key would be 2026-03-01, yet
  // neither that nor the four-hour shift touches the picked 20 February.
  EXPECT_EQ(wantKey(QDate(2026, 2, 20), at(2026, 3, 2, 3, 0)), "2026-02-20");
}

TEST(HubDayKeys, AnOrderIsKeyedByItsClientIdElseItsIdElseItsNumber) {
  // An empty client id counts as a missing one, so the second row falls through to the id. The
  // number, last in line, is trimmed before it becomes a key.
  struct Case {
    Json order;
    const char* key;
  } cases[] = {
      {Json{{"clientOrderId", "pos-1"}, {"_id", "o1"}, {"orderNumber", "CROW-41"}}, "pos-1"},
      {Json{{"clientOrderId", ""}, {"_id", "o1"}, {"orderNumber", "CROW-41"}}, "o1"},
      {Json{{"orderNumber", " CROW-41 "}}, "CROW-41"},
  };
  for (const Case& c : cases) EXPECT_EQ(orderKey(Order::fromJson(c.order)), c.key) << c.order.dump();
}

TEST(HubDayMerge, TheDayComesFromTheHubWithTheLiveCopiesOverIt) {
  // The hub's and the live copy of an order share a key but differ in status, so the status left
  // in the merged day tells which copy won.
  const Order hubPaid = orderWith(hubOrder("a", "A-1", "ready"), [](Json& o) { o["paymentStatus"] = "paid"; });
  const Order liveUnpaid = orderWith(hubOrder("a", "A-1", "delivered"), [](Json& o) { o["paymentStatus"] = "unpaid"; });
  // It carries a payment time as well as the refunded status, so the row using it shows that the
  // time alone does not protect the hub's copy from being replaced.
  const Order hubRefunded = orderWith(hubOrder("b", "B-2", "ready"), [](Json& o) {
    o["paymentStatus"] = "refunded";
    o["paidAt"] = "2026-03-02T12:05:00";
  });
  const Order liveB = orderWith(hubOrder("b", "B-2", "delivered"), [](Json& o) { o["paymentStatus"] = "unpaid"; });
  const Order liveOnly = orderOf(hubOrder("c", "C-3"));
  // Two copies under one key within a single hub answer, with another order between them, so that
  // place and data can be checked apart: the result is a, d, with a holding the later status,
  // preparing.
  const Order firstA = orderOf(hubOrder("a", "A-1", "received", 4));
  const Order lastA = orderOf(hubOrder("a", "A-1", "preparing", 9));
  const Order d = orderOf(hubOrder("d", "D-4"));

  // A missing hub value means no answer has come, which is not the same as an answer with no
  // orders. In the rows without one, the live feed stands in only when no day is picked and no
  // link is open.
  struct Case {
    const char* what;
    std::optional<QList<Order>> hub;
    bool picked;
    bool open;
    QList<Order> live;
    QStringList keys;
    QStringList statuses;
  } cases[] = {
      {"a picked day without an answer is empty", std::nullopt, true, false, {liveOnly}, {}, {}},
      {"a picked day is the hub's", QList<Order>{d}, true, false, {liveOnly}, {"d"}, {"received"}},
      {"today, waiting on an open link", std::nullopt, false, true, {liveOnly}, {}, {}},
      {"today, no link: the live feed", std::nullopt, false, false, {liveOnly}, {"c"}, {"received"}},
      {"a paid hub copy stays over an unpaid live one", QList<Order>{hubPaid}, false, true, {liveUnpaid}, {"a"}, {"ready"}},
      {"a refunded hub copy counts as unpaid and is replaced", QList<Order>{hubRefunded}, false, true, {liveB}, {"b"},
       {"delivered"}},
      {"a live order the hub lacks is left out", QList<Order>{d}, false, true, {liveOnly}, {"d"}, {"received"}},
      {"a repeated key keeps its first place with the last data", QList<Order>{firstA, d, lastA}, false, true, {},
       {"a", "d"}, {"preparing", "received"}},
  };
  for (const Case& c : cases) {
    const QList<Order> day = withDay(c.hub, c.picked, c.open, c.live);
    EXPECT_EQ(keysOf(day), c.keys) << c.what;
    QStringList statuses;
    for (const Order& o : day) statuses << o.status;
    EXPECT_EQ(statuses, c.statuses) << c.what;
  }
}

TEST(HubDayMerge, StatusChangesAreNotedFromTheSecondSightingAndForgottenWithTheirOrder) {
  SeenStatuses seen;
  const QDateTime t0 = at(2026, 3, 2, 12, 0);
  // A first sighting stores the status but no change time; otherwise a newly loaded day would show
  // each order as just changed.
  noteChanges({orderOf(hubOrder("a", "A-1")), orderOf(hubOrder("b", "B-2"))}, t0, seen);
  EXPECT_TRUE(seen.changedAt.isEmpty());
  EXPECT_EQ(seen.last.value("a"), "received");
  // Only a differs from its stored status, so it gets the time passed in, t0 plus 5 seconds, while
  // b gets none.
  noteChanges({orderOf(hubOrder("a", "A-1", "ready")), orderOf(hubOrder("b", "B-2"))}, t0.addSecs(5), seen);
  EXPECT_EQ(seen.changedAt.value("a"), t0.addSecs(5));
  EXPECT_FALSE(seen.changedAt.contains("b"));
  // The next day holds other orders: the first day's are forgotten.
  noteChanges({orderOf(hubOrder("z", "Z-9"))}, t0.addSecs(10), seen);
  EXPECT_EQ(seen.last.keys(), QStringList({"z"}));
  EXPECT_TRUE(seen.changedAt.isEmpty());
}

TEST(HubDaySittings, OrdersAreGroupedBySittingEarliestFirstWithTimelessOnesFirst) {
  // A null sitting leaves the field out, and an empty time makes hubOrder leave out createdAt,
  // which is how r0 becomes an order without a time.
  auto sat = [](const char* cid, const char* created, const char* sitting) {
    return orderWith(hubOrder(cid, cid, "received", 1, created), [&](Json& o) {
      if (sitting) o["sitting"] = sitting;
    });
  };
  // The input is out of order on purpose. Sitting s1 must come out as r0 without a time, r1 at
  // 12:00, r2 at 12:30, and x, which has no sitting, must form a group of its own.
  const QList<QList<Order>> groups =
      bySitting({sat("r2", "12:30", "s1"), sat("x", "12:10", nullptr), sat("r1", "12:00", "s1"), sat("r0", "", "s1")});
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(keysOf(groups[0]), QStringList({"r0", "r1", "r2"}));
  EXPECT_EQ(keysOf(groups[1]), QStringList({"x"}));
}

TEST(HubDayTotals, EveryOrderCountsOnceByStatusPaymentAndMethod) {
  auto paid = [](const char* cid, double total, const char* method, double service = 0) {
    return orderWith(hubOrder(cid, cid, "delivered", total), [&](Json& o) {
      o["paymentStatus"] = "paid";
      o["paymentMethod"] = method;
      o["serviceCharge"] = service;
    });
  };
  const QList<Order> day{
      paid("a", 12, "Card", 1.5),
      paid("b", 8, "cash"),
      paid("c", 5, "voucher"),
      // Paid by its card payment's time, while its payment status is not "paid": owed.
      orderWith(hubOrder("d", "d", "ready", 7), [](Json& o) {
        o["payments"] = Json::array({Json{{"isSuccess", true}, {"at", "2026-03-02T12:00:00"}, {"amount", 7}, {"method", "card"}}});
      }),
      orderOf(hubOrder("e", "e", "cancelled", 20)),
      orderWith(hubOrder("f", "f", "delivered", 3), [](Json& o) { o["paymentStatus"] = "refunded"; }),
  };
  // The total is 12 + 8 + 5 + 7 = 32 over four sales, so the owed order is included. The cancelled
  // 20 and the refunded 3 make 23 over two orders and stay out of it. The service charge of 1.5 is
  // reported beside the total, not added to it.
  DayTotals want;
  want.cancelled = 2;
  want.cancelledAmount = 23;
  want.card = 12;
  want.cash = 8;
  want.other = 5;
  want.owed = 7;
  want.owedCount = 1;
  want.sales = 4;
  want.service = 1.5;
  want.total = 32;
  // The structs are compared whole, so a field not set above must keep its default value.
  EXPECT_EQ(dayTotals(day), want);
}

TEST(HubDayTexts, TenderPaymentStateAndWho) {
  // The method is matched without regard to case and found inside longer text, as in "Debit CARD".
  // A paid order with no method reads as card, pay_at_counter gives no tender even when paid, and
  // an unpaid order gives none whatever its method.
  struct TenderCase {
    Json change;
    const char* tender;
  } tenders[] = {
      {Json{{"paymentStatus", "paid"}, {"paymentMethod", "Debit CARD"}}, "card"},
      {Json{{"paymentStatus", "paid"}, {"paymentMethod", "cash"}}, "cash"},
      {Json{{"paymentStatus", "paid"}, {"paymentMethod", "pay_at_counter"}}, ""},
      {Json{{"paymentStatus", "paid"}}, "card"},
      {Json{{"paymentStatus", "paid"}, {"paymentMethod", "Voucher"}}, "voucher"},
      {Json{{"paymentStatus", "unpaid"}, {"paymentMethod", "card"}}, ""},
  };
  for (const TenderCase& c : tenders) {
    Json o = hubOrder("a", "A-1");
    // Overwrites only the keys named in the row; the rest of the order stays as hubOrder built it.
    o.update(c.change);
    EXPECT_EQ(tender(Order::fromJson(o)), c.tender) << c.change.dump();
  }

  // A status other than paid or unpaid is shown in capitals with its underscore kept, and is loud
  // without being paid.
  struct PayCase {
    const char* status;
    const char* text;
    bool paid, loud;
  } pays[] = {{"paid", "paid", true, false}, {"unpaid", "unpaid", false, false},
              {"refunded", "REFUNDED", false, true}, {"part_refunded", "PART_REFUNDED", false, true}};
  for (const PayCase& c : pays) {
    const PayState s = payState(orderWith(hubOrder("a", "A-1"), [&](Json& o) { o["paymentStatus"] = c.status; }));
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.paid, c.paid) << c.status;
    EXPECT_EQ(s.loud, c.loud) << c.status;
  }

  // The device: prefix and outer blanks go first, then a long name is cut to 12 characters plus an
  // ellipsis: "Front counter till" becomes "Front counte…". The hub's own text is longer than that
  // and still stays whole.
  struct WhoCase {
    std::optional<QString> by;
    const char* shown;
  } whos[] = {{std::nullopt, ""},
              {QString("  "), ""},
              {QString("device:Front counter till"), "Front counte…"},
              {QString(" device: Bar "), "Bar"},
              {QString("hub (the room itself, long name)"), "hub (the room itself, long name)"},
              {QString("Anastasia Brown"), "Anastasia Br…"},
              {QString("Kitchen"), "Kitchen"}};
  for (const WhoCase& c : whos) EXPECT_EQ(who(c.by), c.shown) << c.by.value_or("none").toStdString();

  // Only the part after the last dash is kept, so CROW-12-41 gives 41; a number without a dash is
  // returned unchanged.
  EXPECT_EQ(num(orderOf(hubOrder("a", "CROW-12-41"))), "41");
  EXPECT_EQ(num(orderOf(hubOrder("a", "41"))), "41");
}

TEST(HubDayTexts, SittingsTablesDevicesAndColours) {
  // A sitting's heading drops the letter after a table number, so 12B falls under Table 12, while
  // the sheet keeps 12B. A name without digits, such as Patio, leaves "Table " with its trailing
  // blank, which is part of the expected text.
  struct TableCase {
    std::optional<QString> table;
    const char* sitting;
    const char* sheet;
  } tables[] = {{QString("12B"), "Table 12", "Table 12B"}, {QString("A7"), "Table A7", "Table A7"},
                {QString("Patio"), "Table ", "Table Patio"}, {std::nullopt, "Table ", "Counter"},
                {QString("?"), "Table ?", "Counter"}, {QString("Counter"), "Table ", "Counter"}};
  for (const TableCase& c : tables) {
    EXPECT_EQ(sittingTable(c.table), c.sitting) << c.table.value_or("none").toStdString();
    EXPECT_EQ(sheetPlace(c.table), c.sheet) << c.table.value_or("none").toStdString();
  }

  auto from = [](const char* device, const char* source, const char* status = "received") {
    return orderWith(hubOrder("x", "1", status), [&](Json& o) {
      // hubOrder sets a device name by itself, so it is removed first; a null device then means a
      // missing field and "" an empty one.
      o.erase("deviceName");
      if (device) o["deviceName"] = device;
      o["source"] = source;
    });
  };
  // Names are trimmed before they are compared, so these two count as one device, and a single
  // device is shown by name instead of a count.
  EXPECT_EQ(devicesOf({from("Bar", "pos"), from(" Bar ", "pos")}), "Bar");
  // The second order has no device name and is counted by its source, kiosk. In the next check
  // name and source are both blank, so nothing is counted.
  EXPECT_EQ(devicesOf({from("Bar", "pos"), from(nullptr, "kiosk")}), "2 devices");
  EXPECT_EQ(devicesOf({from("", ""), from(nullptr, "")}), "0 devices");

  // A delivered order is in both pairs, so the differing colours show that the other order's
  // status is weighed too.
  EXPECT_EQ(sittingColour({from("a", "pos", "ready"), from("a", "pos", "delivered")}), "#2E7D57");
  EXPECT_EQ(sittingColour({from("a", "pos", "delivered"), from("a", "pos", "cancelled")}), "#9A9285");
  EXPECT_EQ(colourOf("out_for_delivery"), "#274863");
  EXPECT_EQ(colourOf("refunded"), "#A6402E");
}

TEST(HubDayTexts, LineSummariesCountItemsAndTheCardSaysItem) {
  const Order one = orderOf(hubOrder("a", "1", "received", 3, "12:00",
                                     Json::array({Json{{"name", "Chips"}, {"quantity", 1}, {"subtotal", 3}}})));
  EXPECT_EQ(linesSummary(one, false), "Chips · 1 items");
  EXPECT_EQ(linesSummary(one, true), "Chips · 1 item");
  const Order three = orderOf(hubOrder("a", "1", "received", 3, "12:00",
                                       Json::array({Json{{"name", "Chips"}, {"quantity", 2}, {"subtotal", 3}},
                                                    Json{{"name", "Cola"}, {"quantity", 3}, {"subtotal", 3}}})));
  // The two numbers count different things: "+1 more" is the lines after the first, while 5 items
  // is the sum of the quantities, 2 + 3.
  EXPECT_EQ(linesSummary(three, true), "Chips  +1 more · 5 items");
  // An empty array is not null, so hubOrder keeps it and does not fill in its default Chips line.
  EXPECT_EQ(linesSummary(orderOf(hubOrder("a", "1", "received", 0, "12:00", Json::array())), true), "— · 0 items");
}

TEST(HubDaySearch, AnOrderMatchesByNumberPlaceDeviceStaffLinesAndOptions) {
  const Order o = orderWith(hubOrder("pos-77", "CROW-41"), [](Json& m) {
    m["tableNumber"] = "12";
    m["takenBy"] = "Ana";
    m["items"] = Json::array({Json{{"name", "Flat white"}, {"quantity", 1}, {"selectedOptions", Json::array({Json{{"optionName", "Milk"}, {"value", "Oat milk"}}})}}});
  });
  // The searches are in lower case while the order holds CROW-41, Ana and Oat milk, so the order's
  // text must be matched without regard to case. An empty search matches, and "oat" is found only
  // in the value of a chosen option.
  for (const char* yes : {"", "crow", "41", "pos-77", "table 12", "front", "ana", "flat", "oat"})
    EXPECT_TRUE(matches(o, yes)) << yes;
  for (const char* no : {"zz", "kiosk"}) EXPECT_FALSE(matches(o, no)) << no;
}

}  // namespace
