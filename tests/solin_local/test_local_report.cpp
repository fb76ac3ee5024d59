// The whole shop's day report: its window (the trading day, a named day, the bank's calendar day, the nights the
// clocks change), what counts as a payment, a refund or a taking, tables closed with money owed, and how long the
// tables paid that day sat.

#include "solin_local/shop_fixture.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The time is in the machine's local zone and the year is fixed at 2026, so a test names only what
// it is about: local(1, 16, 2, 30) is half past two in the night of 16 January.
QDateTime local(int month, int day, int hour, int minute = 0) {
  return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}
// Documents carry UTC text while the tests speak in local time. In Berlin 04:00 on 15 January is
// stored as 2026-01-15T03:00:00.000Z, so the report has to turn the shop's hours into instants
// before it compares.
std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

class Report : public ShopTest {
 protected:
  void SetUp() override {
    menuChoice = "empty";
    install();
  }
  // Builds a successful payment with an id unique within the test (p1, p2 and so on).
  Json pay(const char* method, double amount, const QDateTime& at, Json extra = Json::object()) {
    Json p = Json{{"_id", "p" + std::to_string(++serial)}, {"method", method}, {"amount", amount}, {"at", iso(at)},
                  {"isSuccess", true}};
    // The extra fields go in last, so they can replace a default as well as add to it: the
    // "ignored" order below turns isSuccess to false this way.
    for (auto& [k, v] : extra.items()) p[k] = v;
    return p;
  }
  // Puts a delivered order straight into the shop's store, past the device API, so it can have a
  // creation time or a shape of the test's choosing. Its total is 0 unless extra says otherwise.
  void order(const char* id, const QDateTime& created, Json payments, Json extra = Json::object()) {
    Json o = Json{{"_id", id}, {"orderNumber", std::string("N-") + id}, {"status", "delivered"},
                  {"totalAmount", 0}, {"createdAt", iso(created)}, {"updatedAt", iso(created)},
                  {"items", Json::array()}, {"payments", std::move(payments)}};
    for (auto& [k, v] : extra.items()) o[k] = v;
    db().put("orders", o);
  }
  Json report(const QString& query = {}) { return get("/api/device/report/day" + query); }
  int serial = 0;
};

// The day starts at 04:00, so at 02:30 on 16 January the window still runs from 04:00 on the 15th
// up to, but not including, 04:00 on the 16th. The amounts 1, 2, 4 and 8 give a different sum for
// each set of orders: 6 can only be b and c, which pins both edges.
TEST_F(Report, BeforeTheStartHourTheWindowIsYesterdays) {
  clock.set(local(1, 16, 2, 30));
  order("a", local(1, 15, 3, 59), Json::array({pay("cash", 1, local(1, 15, 3, 59))}));
  order("b", local(1, 15, 4, 0), Json::array({pay("cash", 2, local(1, 15, 4, 0))}));
  order("c", local(1, 16, 3, 59), Json::array({pay("cash", 4, local(1, 16, 3, 59))}));
  order("d", local(1, 16, 4, 0), Json::array({pay("cash", 8, local(1, 16, 4, 0))}));
  const Json r = report();
  EXPECT_EQ(r["day"], "2026-01-15");
  EXPECT_EQ(r["bank"]["cashGross"], 6.0);
  EXPECT_EQ(r["orders"], 2);  // rung in the window
  EXPECT_EQ(r["hours"][0]["hour"], "04");

  // An explicit window wins; an unreadable one falls back to the day asked for.
  EXPECT_EQ(report("?from=" + QUrl::toPercentEncoding(QString::fromStdString(iso(local(1, 15, 3, 0)))) +
                   "&to=" + QUrl::toPercentEncoding(QString::fromStdString(iso(local(1, 15, 5, 0)))))["bank"]["cashGross"],
            3.0);
  // An unreadable from or to is passed over in silence, but an unreadable day is answered with a
  // message. An empty day counts as none given.
  EXPECT_EQ(report("?from=x&to=y&day=2026-01-15")["bank"]["cashGross"], 6.0);
  EXPECT_EQ(report("?day=")["day"], "2026-01-15");
  EXPECT_EQ(call("GET", "/api/device/report/day?day=tuesday").json()["message"], "day must be YYYY-MM-DD.");
  // The bank's day is the calendar day, whatever the shop's hour.
  db().setMetaJson("branch", Json{{"tradingDayStartHour", 5.9}});
  // The start hour 5.9 is cut to 5 and has no say in the bank's window, which is midnight to
  // midnight on the 16th: c and d, 4 + 8 = 12. The payment of d lies after the clock's 02:30, so
  // the window reaches the end of the day and does not stop at now.
  const Json bank = report("?mode=bank");
  EXPECT_EQ(bank["day"], "2026-01-16");
  EXPECT_EQ(bank["dayStartsAt"], 0);
  EXPECT_EQ(bank["tradingDayStartHour"], 5);
  EXPECT_EQ(bank["bank"]["cashGross"], 12.0);
  EXPECT_EQ(bank["hours"][0]["hour"], "00");

}

// The trading day of 28 March runs from 03:00 UTC to 02:00 UTC, 23 hours. A window made by adding
// 24 hours to its start would also take "next", paid at 02:30 UTC, and give 6 instead of 2.
TEST_F(Report, TheNightsTheClocksChangeAreWholeDays) {
  // Berlin: clocks forward at 02:00 on 29 March, back at 03:00 on 25 October.
  clock.set(local(3, 29, 3, 30));
  order("before", local(3, 28, 3, 30), Json::array({pay("cash", 1, local(3, 28, 3, 30))}));
  order("in", local(3, 28, 23, 0), Json::array({pay("cash", 2, local(3, 28, 23, 0))}));
  order("next", local(3, 29, 4, 30), Json::array({pay("cash", 4, local(3, 29, 4, 30))}));
  EXPECT_EQ(report()["bank"]["cashGross"], 2.0);
  EXPECT_EQ(report("?day=2026-03-28")["bank"]["cashGross"], 2.0);

  clock.set(local(10, 26, 5));
  order("autumn", local(10, 26, 3, 30), Json::array({pay("cash", 8, local(10, 26, 3, 30))}));
  EXPECT_EQ(report("?day=2026-10-25")["bank"]["cashGross"], 8.0);  // a 25-hour day
}

TEST_F(Report, PaymentsRefundsAndTakingsOfTheDay) {
  const QDateTime noon = local(1, 15, 12);
  order("split", noon, Json::array({pay("cash", 10, noon), pay("Card", 5, noon.addSecs(60), {{"tip", 1}})}),
        {{"totalAmount", 15}, {"takenBy", "Sam"}, {"serviceCharge", 1.5}});
  order("refunded", noon, Json::array({pay("card", 12, noon), pay("refund", -12, noon.addSecs(120))}),
        {{"status", "refunded"}, {"totalAmount", 12}});
  order("partly", noon, Json::array({pay("card", 9, noon), pay("refund", -4, noon.addSecs(120))}),
        {{"totalAmount", 9}});
  // None of these three counts: one is voided, one failed, and one was paid at 03:00, which still
  // belongs to the 14th. Their large amounts would stand out in the sums.
  order("ignored", noon,
        Json::array({pay("cash", 100, noon, {{"voidedAt", iso(noon)}}), pay("cash", 200, noon, {{"isSuccess", false}}),
                     pay("cash", 300, local(1, 15, 3))}),
        {{"totalAmount", 1}});
  db().put("takings", Json{{"_id", "t1"}, {"at", iso(noon)}, {"method", "Card"}, {"amount", 6}, {"label", "Deposit"}});
  db().put("takings", Json{{"_id", "t2"}, {"at", iso(noon)}, {"method", "card"}, {"amount", 7}, {"table", 4}});
  db().put("takings", Json{{"_id", "t3"}, {"at", iso(local(1, 14, 12))}, {"method", "cash"}, {"amount", 50}});

  const Json r = report("?day=2026-01-15");
  // Refunds are counted as positive money: 12 + 4 = 16. Both orders were paid by card, so the bank
  // figures below take the refunds off the card side.
  EXPECT_EQ(r["refunds"], (Json{{"count", 2}, {"amount", 16.0}}));
  // Cash is 10 from "split" and 6 from t1, the taking whose method is spelled "Card". Card is 5 +
  // 12 + 9 from the orders and 7 from t2, so 33, less 16 refunded leaves 17. t3 is from the day
  // before.
  EXPECT_EQ(r["bank"], (Json{{"cashGross", 16.0}, {"cashNet", 16.0}, {"cashCount", 2}, {"cashRefunds", 0.0},
                             {"cardGross", 33.0}, {"cardNet", 17.0}, {"cardCount", 4}, {"cardRefunds", 16.0},
                             {"cardTips", 1.0}, {"totalNet", 33.0}}));
  // 15 + 12 + 9 = 36: refunds are not taken off, and the total of the order without a counted
  // payment is not in it.
  EXPECT_EQ(r["takings"], 36.0);  // the sales of orders; takings are not sales
  EXPECT_EQ(r["tips"], 1.0);
  // Tenders go by the method as it is spelled, so the 5 paid by "Card" is not in this 12 + 9.
  EXPECT_EQ(r["tenders"][0], (Json{{"method", "card"}, {"amount", 21.0}, {"count", 2}}));
  // Four order payments and two takings; refunds are not listed. The payment a minute past noon
  // comes last, and at equal times the takings follow the orders' payments.
  ASSERT_EQ(r["payments"].size(), 6u);
  EXPECT_EQ(r["payments"][5]["orderNumber"], "N-split");  // sorted by time
  EXPECT_EQ(r["payments"][5]["method"], "card");
  EXPECT_EQ(r["payments"][3]["label"], "Deposit");
  EXPECT_EQ(r["payments"][4]["tableNumber"], "4");
}

// The clock is moved between the calls because the length of a sitting comes from when its table
// was opened and closed. The sittings last 40 minutes and 30 seconds; their average, 20.25, is
// shown as 20.
TEST_F(Report, ATableSatAtAndPaidIsASettledSitting) {
  // Table 5 opened at noon, a round sent, and closed in cash forty minutes later; table 6 paid within a minute.
  clock.set(local(1, 15, 12));
  post("/api/device/tables", Json{{"tableNumber", "5"}, {"clientSessionId", "tab-5"}});
  post("/api/device/orders", orderPayload("pos-1", 12.5, 1, "5"));
  clock.set(local(1, 15, 12, 40));
  post("/api/device/tables", Json{{"tableNumber", "6"}, {"clientSessionId", "tab-6"}});
  post("/api/device/orders", orderPayload("pos-2", 4, 1, "6"));
  ASSERT_EQ(call("POST", "/api/device/tables/tab-5/close", Json{{"method", "cash"}}).status, 200);
  clock.set(local(1, 15, 12, 40).addSecs(30));
  ASSERT_EQ(call("POST", "/api/device/tables/tab-6/close", Json{{"method", "card"}}).status, 200);

  const Json r = report("?day=2026-01-15");
  EXPECT_EQ(r["takings"], 16.5) << r.dump();
  EXPECT_EQ(r["sitting"], (Json{{"minutes", 20}, {"longest", 40}, {"covers", 2}})) << r.dump();
}

// One unreadable order must not cost the shop its whole report: the answer is still 200 and counts
// the good one. Only the start of the log detail, the order's id, is compared, as the rest is the
// error's own text.
TEST_F(Report, AnOrderTheAdderCannotReadIsLeftOutAndLogged) {
  const QDateTime noon = local(1, 15, 12);
  order("good", noon, Json::array({pay("cash", 3, noon)}));
  order("odd", noon, Json::array(), {{"items", "not a list"}});
  const Answer a = call("GET", "/api/device/report/day?day=2026-01-15");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.json()["orders"], 1);
  EXPECT_EQ(logLine("an order of the day could not be read for the report")->detail.value_or("").left(5), "odd: ");
}

// What is owed is summed over the session's orders, less what was paid: 20 + (7.5 - 5) = 22.5. The
// cancelled order adds nothing, and table 8 is not listed, though 3 is unpaid there, because
// nobody forced it closed.
TEST_F(Report, ATableClosedByForceShowsWhatWasOwed) {
  const QDateTime noon = local(1, 15, 12);
  db().put("tablesessions", Json{{"_id", "s1"}, {"tableNumber", "7"}, {"status", "closed"}, {"forcedBy", "Ann"},
                                 {"forcedReason", "Walked out"}, {"closedAt", iso(noon)}});
  db().put("tablesessions", Json{{"_id", "s2"}, {"tableNumber", "8"}, {"status", "closed"}, {"closedAt", iso(noon)}});
  order("x1", noon, Json::array(), {{"sessionId", "s1"}, {"totalAmount", 20}});
  order("x2", noon, Json::array({pay("cash", 5, noon)}), {{"sessionId", "s1"}, {"totalAmount", 7.5}});
  order("x3", noon, Json::array(), {{"sessionId", "s1"}, {"totalAmount", 3}, {"status", "cancelled"}});
  order("x4", noon, Json::array(), {{"sessionId", "s2"}, {"totalAmount", 3}});
  EXPECT_EQ(report("?day=2026-01-15")["unpaidTables"],
            Json::array({Json{{"table", "7"}, {"owed", 22.5}, {"reason", "Walked out"}, {"by", "Ann"}}}));
}

}  // namespace
