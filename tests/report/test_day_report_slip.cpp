// The printed day report as golden line lists (tests/report/golden/): the daily turnover layout in Swiss francs
// (tenders named in any case, "Other" only above 0.005, the start hour 04 when the map has none, the unpaid block),
// the bank reconciliation layout, and a bank view without the bank's figures; a figure of the wrong kind fails the
// build.

#include "roles/terminal/report/day_report_slip.h"

#include "tickets/golden.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::report;

namespace {

const QDateTime kPrinted(QDate(2026, 3, 2), QTime(23, 5));

Receipt slipOf(const char* map, const char* currency = "CHF") {
  return dayReportSlip(Json::parse(map), "The Crown", QString::fromLatin1(currency), "Front till", kPrinted);
}

TEST(DayReportSlip, DailyTurnover) {
  EXPECT_GOLDEN("day_turnover_chf.json", test::linesJson(slipOf(R"({
      "day": "2026-03-02", "takings": 182.4, "service": 6.5, "orders": 14, "items": 31.7, "owed": 12.5, "owedCount": 2,
      "tenders": [{"method": "Card", "amount": 120.0}, {"method": "CASH", "amount": 50.4},
                  {"method": "voucher", "amount": 12.0}, {"amount": 0.004}]})")));
}

TEST(DayReportSlip, NothingOwedAndNoOtherTenderPrintNeither) {
  const Receipt slip = slipOf(R"({"day": "2026-03-02", "dayStartsAt": 6, "owed": 0.005,
                                  "tenders": [{"method": "card", "amount": 1}, {"method": "gift", "amount": 0.005}]})",
                              "GBP");
  QStringList texts;
  for (const ReceiptLine& l : slip.lines()) texts << l.text;
  EXPECT_TRUE(texts.contains("2026-03-02 (06:00 - 06:00)"));
  EXPECT_FALSE(texts.contains("Other"));
  EXPECT_FALSE(texts.join("|").contains("Unpaid"));
  EXPECT_FALSE(texts.contains("of which service charge"));
}

TEST(DayReportSlip, BankReconciliation) {
  EXPECT_GOLDEN("day_bank.json", test::linesJson(slipOf(R"({
      "day": "2026-03-02", "mode": "bank", "dayStartsAt": 0, "takings": 170.4,
      "tenders": [{"method": "card", "amount": 99}],
      "bank": {"cardGross": 130, "cardRefunds": 10, "cardNet": 120, "cardTips": 4.5, "cardCount": 9,
               "cashNet": 50.4, "cashCount": 5}})",
                                                        "GBP")));
  // Refunds of exactly 0.005 print neither the gross nor the refunds; absent nets fall back on the tenders.
  const Receipt small = slipOf(R"({"mode": "bank", "tenders": [{"method": "card", "amount": 7}],
                                   "bank": {"cardRefunds": 0.005}})", "GBP");
  QStringList rows;
  for (const ReceiptLine& l : small.lines()) rows << l.text + "=" + l.right.value_or("");
  EXPECT_FALSE(rows.join("|").contains("Card gross"));
  EXPECT_TRUE(rows.contains("CARD NET (BANK)=£7.00"));
  EXPECT_TRUE(rows.contains("Cash net=£0.00"));
}

TEST(DayReportSlip, ABankViewWithoutTheBanksFiguresPrintsTheTurnoverLines) {
  EXPECT_GOLDEN("day_bank_without_figures.json",
                test::linesJson(slipOf(R"({"day": "2026-03-02", "mode": "bank", "bank": [1],
                                           "tenders": [{"method": "cash", "amount": 3.2}], "takings": 3.2})", "EUR")));
}

TEST(DayReportSlip, AFigureOfTheWrongKindFailsTheBuild) {
  for (const char* bad : {R"({"takings": "lots"})", R"({"tenders": {"method": "card"}})", R"({"tenders": [3]})",
                          R"({"tenders": [{"method": "card", "amount": "3"}]})", R"({"orders": [1]})"})
    EXPECT_THROW(slipOf(bad), JsonError) << bad;
}

}  // namespace
