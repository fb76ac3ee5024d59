// The day adder: bills and rung orders added up into the day-report map.

#include "core/domain/day_adder.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The clock time matters as well as the date. A bill whose own time can't be read is counted at
// this moment, and with the rows starting at hour 4 that is row 0. The tests that pass 4 as the
// first hour rely on the two agreeing.
const QDateTime kDay(QDate(2026, 1, 15), QTime(4, 0));

// Fields in extra are written after "at" and "total", so an extra with either key replaces the
// argument. A key that is not given stays absent, which is how the tests reach the adder's
// defaults.
Json bill(const char* at, double total, Json extra = Json::object()) {
  Json b = Json{{"at", at}, {"total", total}};
  for (auto& [k, v] : extra.items()) b[k] = v;
  return b;
}

// Orders go through Order::fromJson, so these tests also depend on how that reader takes each
// field. All of them carry the same _id, and the rung orders below are still counted one by one.
Order order(const char* status, double total, const char* paymentStatus, Json lines, const char* createdAt,
            const char* takenBy = nullptr, const char* device = nullptr) {
  Json o = Json{{"_id", "o"}, {"status", status}, {"totalAmount", total}, {"paymentStatus", paymentStatus},
                {"items", std::move(lines)}, {"createdAt", createdAt}};
  // Both names are left out, not written as null or empty, when no pointer is given. The staff
  // figures fall back from one to the other.
  if (takenBy) o["takenBy"] = takenBy;
  if (device) o["deviceName"] = device;
  return Order::fromJson(o);
}

TEST(DayAdder, AnEmptyDayHasEveryKeyInOrder) {
  // The keys are compared as a sequence, so Json has to keep the order in which keys are inserted.
  // A map sorted by key would put "busiest" first.
  const Json m = addUpDay(Json::array(), kDay, 4);
  std::vector<std::string> keys;
  for (auto& [k, v] : m.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"day", "orders", "items", "rung", "owed", "owedCount", "fromTheRoom",
                                            "takings", "service", "tips", "tenders", "staff", "discounts",
                                            "sitting", "hours", "busiest", "top"}));
  EXPECT_EQ(m["day"], "2026-01-15");
  EXPECT_EQ(m["orders"], 0);
  EXPECT_EQ(m["fromTheRoom"], false);
  EXPECT_TRUE(m["sitting"].is_null());
  EXPECT_TRUE(m["busiest"].is_null());
  // Even a day without bills has its full 24 rows. The check is fatal because the next lines index
  // into the list. Rows run from the first hour passed in: row 0 is 04, and row 20 is (4 + 20) %
  // 24 = 00.
  ASSERT_EQ(m["hours"].size(), 24u);
  EXPECT_EQ(m["hours"][0]["hour"], "04");
  EXPECT_EQ(m["hours"][20]["hour"], "00");
  EXPECT_EQ(m["discounts"], (Json{{"total", 0.0}, {"free", 0}, {"reasons", Json::array()}}));
  // Any whole number is taken modulo 24.
  EXPECT_EQ(addUpDay(Json::array(), kDay, -1)["hours"][0]["hour"], "23");
}

TEST(DayAdder, BillsAloneGiveTheOrderFigures) {
  // The first bill has a blank staff name, a fractional quantity and two payments. The second has
  // an unreadable time and a payment without a method. Each of these must still be counted, not
  // dropped.
  const Json sales = Json::array(
      {bill("2026-01-15T12:10:00", 15, {{"tip", 1}, {"service", 2}, {"staff", " "},
                                        {"items", Json::array({Json{{"name", "Tea"}, {"qty", 2.9}, {"subtotal", 5}}})},
                                        {"payments", Json::array({Json{{"method", "cash"}, {"amount", 10}},
                                                                  Json{{"method", "card"}, {"amount", 5}}})},
                                        {"openedAt", "2026-01-15T11:00:00"}}),
       bill("bad time", 4, {{"staff", "Sam"}, {"payments", Json::array({Json{{"amount", 4}}})},
                            {"openedAt", "2026-01-15T04:00:00"}})});
  const Json m = addUpDay(sales, kDay, 4);
  EXPECT_EQ(m["orders"], 2);
  // Quantities are cut to whole numbers, not rounded: 2.9 teas count as 2, here and in the top
  // list.
  EXPECT_EQ(m["items"], 2);
  EXPECT_EQ(m["takings"], 19.0);
  EXPECT_EQ(m["tips"], 1.0);
  EXPECT_EQ(m["service"], 2.0);
  // Payments are gathered by method. One without a method keeps its own row under the empty name,
  // so the tenders still add up to the takings: 10 + 5 + 4 = 19.
  EXPECT_EQ(m["tenders"], (Json::array({Json{{"method", "cash"}, {"amount", 10.0}, {"count", 1}},
                                        Json{{"method", "card"}, {"amount", 5.0}, {"count", 1}},
                                        Json{{"method", ""}, {"amount", 4.0}, {"count", 1}}})));
  // A staff name of blanks counts as no name.
  EXPECT_EQ(m["staff"][0]["name"], "Unattributed");
  EXPECT_EQ(m["top"], (Json::array({Json{{"name", "Tea"}, {"qty", 2}, {"amount", 5.0}}})));
  // The bill without a readable time falls in the day's own hour; its sitting (0 minutes) is not kept.
  EXPECT_EQ(m["hours"][0]["orders"], 1);
  // 12:10 belongs to hour 12, which is row 12 - 4 = 8.
  EXPECT_EQ(m["hours"][8]["orders"], 1);
  // From 11:00 to 12:10 is 70 minutes. With a single sitting kept, "minutes" and "longest" are the
  // same.
  EXPECT_EQ(m["sitting"], (Json{{"minutes", 70}, {"longest", 70}, {"covers", 1}}));
}

TEST(DayAdder, DiscountsCountAboveHalfAPenny) {
  // The first discount is exactly at the limit of 0.005 and is left out, so the total is 0.006 + 2
  // + 1 = 3.006. The second bill is the free one: its own total is no more than half a penny while
  // its discount counts.
  const Json sales = Json::array({bill("2026-01-15T12:00:00", 10, {{"discount", 0.005}}),
                                  bill("2026-01-15T12:00:00", 0.005, {{"discount", 0.006}, {"discountReason", " "}}),
                                  bill("2026-01-15T12:00:00", 9, {{"discount", 2}, {"discountReason", "Staff"}}),
                                  bill("2026-01-15T12:00:00", 9, {{"discount", 1}, {"discountReason", " Staff"}})});
  const Json d = addUpDay(sales, kDay, 4)["discounts"];
  EXPECT_DOUBLE_EQ(d["total"].get<double>(), 3.006);
  EXPECT_EQ(d["free"], 1);
  // A blank reason becomes "No reason given", but other reasons are not trimmed, so "Staff" and "
  // Staff" stay apart. The larger amount comes first: 2, then 1, then 0.006.
  ASSERT_EQ(d["reasons"].size(), 3u);
  EXPECT_EQ(d["reasons"][0]["reason"], "Staff");
  EXPECT_EQ(d["reasons"][1]["reason"], " Staff");
  EXPECT_EQ(d["reasons"][2], (Json{{"reason", "No reason given"}, {"amount", 0.006}, {"count", 1}, {"free", 1}}));
}

TEST(DayAdder, SittingsAreKeptBetweenNoneAndEightHours) {
  // The bill is paid at 20:00 in each case, so the opening time alone sets the length of the
  // sitting.
  auto sitting = [](const char* opened) {
    return addUpDay(Json::array({bill("2026-01-15T20:00:00", 1, {{"openedAt", opened}})}), kDay, 4)["sitting"];
  };
  // 12:01 to 20:00 is 479 minutes, the longest whole-minute sitting that is kept. Opening at 12:00
  // makes exactly 480, and that is already dropped. Opening at the moment of payment, or after it,
  // gives no sitting either.
  EXPECT_EQ(sitting("2026-01-15T12:01:00")["minutes"], 479);
  // A table paid within its first minute is a settled table of 0 minutes.
  EXPECT_EQ(sitting("2026-01-15T19:59:30"), (Json{{"minutes", 0}, {"longest", 0}, {"covers", 1}}));
  EXPECT_TRUE(sitting("2026-01-15T12:00:00").is_null());
  EXPECT_TRUE(sitting("2026-01-15T20:00:00").is_null());
  EXPECT_TRUE(sitting("2026-01-15T21:00:00").is_null());
}

TEST(DayAdder, RungOrdersGiveTheOrderFiguresAndBillsTheMoney) {
  const Json lines = Json::array({Json{{"name", "Pie"}, {"quantity", 2}, {"subtotal", 8}}});
  // Three of these orders are live and add up to 8 + 4 + 1 = 13. The cancelled and the refunded
  // one carry 99 each, so counting either would show at once in the rung figure.
  const QList<Order> rung{order("ready", 8, "unpaid", lines, "2026-01-15T13:30:00", " Ann "),
                          order("received", 4, "paid", lines, "2026-01-15T13:40:00", nullptr, "Till 2"),
                          order("cancelled", 99, "unpaid", lines, "2026-01-15T13:50:00"),
                          order("refunded", 99, "refunded", lines, "2026-01-15T13:50:00"),
                          order("ready", 1, "unpaid", Json::array(), "2026-01-15T18:00:00")};
  const Json sales = Json::array({bill("2026-01-15T14:00:00", 12, {{"staff", "Sam"},
                                   {"items", Json::array({Json{{"name", "Tea"}, {"qty", 1}, {"subtotal", 2}}})},
                                   {"payments", Json::array({Json{{"method", "cash"}, {"amount", 12}}})}})});
  const Json m = addUpDay(sales, kDay, 4, rung);
  EXPECT_EQ(m["fromTheRoom"], true);
  EXPECT_EQ(m["orders"], 3);
  EXPECT_EQ(m["items"], 4);
  EXPECT_EQ(m["rung"], 13.0);
  // Only the unpaid live orders are owed: 8 + 1. The paid order of 4 is rung but not owed.
  EXPECT_EQ(m["owed"], 9.0);
  EXPECT_EQ(m["owedCount"], 2);
  EXPECT_EQ(m["takings"], 12.0);
  // The name is the trimmed taker, else the device, else "Unattributed". Sam is on the bill only
  // and does not appear. Revenue is the order's total, not its lines: Till 2 shows 4 although its
  // line says 8.
  EXPECT_EQ(m["staff"], (Json::array({Json{{"name", "Ann"}, {"orders", 1}, {"items", 2}, {"revenue", 8.0}},
                                      Json{{"name", "Till 2"}, {"orders", 1}, {"items", 2}, {"revenue", 4.0}},
                                      Json{{"name", "Unattributed"}, {"orders", 1}, {"items", 0}, {"revenue", 1.0}}})));
  // The top list adds up line subtotals, 8 + 8, whatever the order totals say. The tea on the bill
  // is left out because the dishes come from the rung orders.
  EXPECT_EQ(m["top"], (Json::array({Json{{"name", "Pie"}, {"qty", 4}, {"amount", 16.0}}})));
  // Two hours with two orders each would tie; here 13:00 has two, 18:00 one.
  EXPECT_EQ(m["busiest"]["hour"], "13");
  EXPECT_EQ(m["hours"][10]["orders"], 0);  // the bill at 14:00 is not an order here

  // Only dead orders: still from the room, with no orders.
  const Json dead = addUpDay(Json::array(), kDay, 4, {rung[2]});
  EXPECT_EQ(dead["fromTheRoom"], true);
  EXPECT_EQ(dead["orders"], 0);
}

TEST(DayAdder, TheBusiestHourIsTheFirstInRowOrder) {
  // Both hours have one bill, so the position of the rows breaks the tie. Starting at 4, hour 05
  // is row 1 and 02 is row 22. Starting at 0, 02 is row 2 and comes before 05.
  const Json sales = Json::array({bill("2026-01-15T02:00:00", 1), bill("2026-01-15T05:00:00", 1)});
  EXPECT_EQ(addUpDay(sales, kDay, 4)["busiest"]["hour"], "05");
  EXPECT_EQ(addUpDay(sales, kDay, 0)["busiest"]["hour"], "02");
}

TEST(DayAdder, WrongKindsFailTheWholeCall) {
  // Each sale has one field of the wrong kind. Numeric text such as "12" is not converted, and one
  // bad bill gives an exception, not a report that lacks it.
  for (const Json& sale : {Json{{"total", "12"}}, Json{{"items", Json::object()}},
                           Json{{"items", Json::array({1})}}, Json{{"payments", Json::array({Json{{"amount", "x"}}})}},
                           Json{{"items", Json::array({Json{{"qty", "2"}}})}}})
    EXPECT_THROW(addUpDay(Json::array({sale}), kDay, 4), JsonError) << sale.dump();
  EXPECT_THROW(addUpDay(Json::array({1}), kDay, 4), JsonError);
  // Text read where text is wanted may be any value.
  EXPECT_NO_THROW(addUpDay(Json::array({Json{{"staff", 7}, {"discountReason", false}, {"discount", 1}}}), kDay, 4));
}

}  // namespace
