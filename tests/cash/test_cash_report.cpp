// The drawer's X and Z slips as golden line lists (tests/cash/golden/): a reading with only a float and sales, a
// reading with a paid out and its reason, a cash-up short by 2.50 with a note and a no-sale, a cash-up without an
// opening time, and the verdict at its edges.

#include "roles/terminal/cash/cash_report.h"

#include "tickets/golden.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::cash;

namespace {

// Turns JSON maps of a drawer's reading or cash-up into receipts and checks the lines that come
// out. `slip` parses a map and fixes the shop, currency and till names, so the tests differ only
// in the map and in `counted`, which is false for a reading and true for a cash-up. The first
// three tests compare the whole line list with a golden file, so any change of wording or layout
// shows there. The last two look at single rows or at the verdict alone.
Receipt slip(const char* map, bool counted) {
  return cashReport(Json::parse(map), "The Crown", "GBP", "Front till", counted);
}

// Finds the verdict by its layout, not its words: the first centred line at scale 2 with a feed of
// 1. Another line laid out like this above it would be returned instead; with no match the text is
// empty.
QString verdictOf(const Receipt& r) {
  for (const ReceiptLine& l : r.lines())
    if (l.scale == 2 && l.align == LineAlign::center && l.feed == 1) return l.text;
  return {};
}

TEST(CashSlips, AReadingWithOnlyAFloatAndSales) {
  EXPECT_GOLDEN("x_float_and_sales.json", test::linesJson(slip(R"({
      "openedAt": "2026-03-02T09:00:00.000", "openedBy": "Ada", "at": "2026-03-02T13:10:00.000",
      "float": 50, "sales": 84.5, "paidIn": 0, "paidOut": 0, "drops": 0, "noSales": 0, "expected": 134.5,
      "entries": [{"kind": "float", "amount": 50, "at": "2026-03-02T09:00:00.000", "staff": "Ada"},
                  {"kind": "sale", "amount": 84.5, "at": "2026-03-02T11:00:00.000"}]})", false)));
}

TEST(CashSlips, AReadingWithAPaidOut) {
  // `at`, `paidIn`, `drops` and `noSales` are left out on purpose: a reading has to print without
  // them.
  EXPECT_GOLDEN("x_paid_out.json", test::linesJson(slip(R"({
      "openedAt": "2026-03-02T09:00:00.000", "openedBy": "Ada", "float": 50, "sales": 0, "paidOut": 10,
      "expected": 40, "entries": [{"kind": "payout", "amount": 10, "at": "2026-03-02T10:05:00.000",
                                   "reason": "Milk", "staff": "Ada"}]})", false)));
}

TEST(CashSlips, ACashUpShortWithANoteAndANoSale) {
  // The sums agree: 50 + 120 + 5 - 10 - 100 = 65, and 62.5 - 65 = -2.5. The last two entries have
  // an unreadable time, and an unknown kind with no time, and must not stop the slip.
  EXPECT_GOLDEN("z_short.json", test::linesJson(slip(R"({
      "openedAt": "2026-03-02T09:00:00.000", "openedBy": "Ada", "closedAt": "2026-03-02T22:31:00.000",
      "closedBy": "Bo", "float": 50, "sales": 120, "paidIn": 5, "paidOut": 10, "drops": 100, "noSales": 1,
      "expected": 65, "counted": 62.5, "variance": -2.5, "note": "Two coins under the tray",
      "entries": [{"kind": "noSale", "amount": 0, "at": "2026-03-02T12:00:00.000", "reason": "Checking the drawer"},
                  {"kind": "drop", "amount": 100, "at": "not a time", "staff": "Bo"},
                  {"kind": "cheque", "amount": 7}]})", true)));
}

TEST(CashSlips, ACashUpWithoutAnOpeningTime) {
  const Receipt r = slip(R"({"openedAt": null, "closedAt": "2026-03-02T22:31:00.000", "closedBy": "Bo",
                             "float": 0, "expected": 0, "counted": 0, "variance": 0})", true);
  QStringList rows;
  // A row without a right-hand part ends in a bare "=", which is why some of the rows below do.
  for (const ReceiptLine& l : r.lines()) rows << l.text + "=" + l.right.value_or("");
  EXPECT_TRUE(rows.contains("Opened=—"));
  EXPECT_TRUE(rows.contains("by=—"));
  EXPECT_TRUE(rows.contains("Counted=02/03 22:31"));
  EXPECT_TRUE(rows.contains("No payouts or no-sales this shift="));
  EXPECT_FALSE(rows.join("|").contains("\""));  // no note: no quoted line
  EXPECT_TRUE(rows.contains("Signed ............................="));
}

TEST(CashSlips, TheVerdictAtItsEdges) {
  // Half a penny either way still balances; 0.0051 no longer does and prints rounded as £0.01. The
  // sign shows only in the words, never in the amount.
  struct Case {
    double variance;
    const char* verdict;
  } cases[] = {{-2.5, "SHORT BY £2.50"}, {0.004, "BALANCED"}, {0.005, "BALANCED"}, {-0.005, "BALANCED"},
               {0.0051, "OVER BY £0.01"}, {-0.0051, "SHORT BY £0.01"}, {3, "OVER BY £3.00"}};
  for (const Case& c : cases)
    EXPECT_EQ(verdictOf(cashReport(Json{{"variance", c.variance}}, "S", "GBP", "T", true)), QString::fromUtf8(c.verdict))
        << c.variance;
  // A missing figure is accepted, as the cases above show with nothing but a variance, but one of
  // the wrong type throws.
  EXPECT_THROW(cashReport(Json{{"float", "ten"}}, "S", "GBP", "T"), JsonError);
}

}  // namespace
