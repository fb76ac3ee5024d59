// The rules of card refunds as tables: the failure dialog by the machine's outcome (its title, its text, whether
// "Record as refunded" is offered), the reader's money and time texts, amounts typed by staff read strictly, the
// hub's message of a refund, and the reader refund's slip and day-book record as golden files.

#include "roles/terminal/refunds/refund_rules.h"

#include "tickets/golden.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrin;
using namespace tavrin::refunds;

namespace {

// Each row gets the same machine message, so the rows also show which outcomes pass it on to staff
// and which replace it with a fixed text.
TEST(RefundRules, TheFailureDialogByOutcome) {
  const QString message = QStringLiteral("Card machine tm-1 is off the network — check the machine itself");
  // Expected where no refund can have happened: the machine's own words come first, then a blank
  // line and the plain statement that no money moved.
  const QString nothing = message + QStringLiteral("\n\nNothing was refunded.");
  // The machine's message is absent here on purpose: after a timeout or a network error the money
  // may have gone, so the text must not claim that nothing was refunded.
  const QString unsure = QStringLiteral(
      "The till could not confirm whether the refund went through.\n\nPlease check the card machine screen for the "
      "result before choosing.");
  struct Case {
    TerminalOutcome outcome;
    const char* title;
    QString text;
    // True in just the two rows whose result is unknown; a wrong true would let staff record a
    // refund that the machine had declined or never started.
    bool unconfirmed;
  } cases[] = {
      {TerminalOutcome::cancelled, "Refund cancelled", "Cancelled on the card machine. Nothing was refunded.", false},
      {TerminalOutcome::declined, "Refund declined", "The card machine declined the refund. Nothing was refunded.", false},
      {TerminalOutcome::offline, "The card machine is off the network", nothing, false},
      {TerminalOutcome::wouldNotStart, "The refund did not start", nothing, false},
      {TerminalOutcome::timedOut, "Refund result cannot be confirmed", unsure, true},
      {TerminalOutcome::networkError, "Refund result cannot be confirmed", unsure, true},
      {TerminalOutcome::expired, "Refund not made", nothing, false},
      {TerminalOutcome::notPaired, "Refund not made", nothing, false},
  };
  for (const Case& c : cases) {
    const RefundFailure f = failureOf(c.outcome, message);
    EXPECT_EQ(f.title, c.title);
    EXPECT_EQ(f.text, c.text) << c.title;
    EXPECT_EQ(f.unconfirmed, c.unconfirmed) << c.title;
  }
}

TEST(RefundRules, TheReadersMoneyAndTimes) {
  EXPECT_EQ(zettleMoney(1250), "£12.50");
  EXPECT_EQ(zettleMoney(5), "£0.05");
  EXPECT_EQ(zettleMoney(0), "£0.00");
  // The minus sign stands after the pound sign, not before it.
  EXPECT_EQ(zettleMoney(-1250), "£-12.50");
  // The smallest 64-bit value has no positive counterpart, so code that simply negated it would
  // overflow; the first three characters are enough to show that sign and digits survive.
  EXPECT_EQ(zettleMoney(std::numeric_limits<std::int64_t>::min()).left(3), "£-9");
  // The current time is passed in, so "Today" does not depend on the day the test runs.
  const QDateTime now(QDate(2026, 3, 2), QTime(18, 0));
  EXPECT_EQ(zettleWhen(QDateTime(QDate(2026, 3, 2), QTime(9, 5)), now), "Today 09:05");
  EXPECT_EQ(zettleWhen(QDateTime(QDate(2026, 2, 27), QTime(23, 59)), now), "27/02 23:59");
}

TEST(RefundRules, AmountsTypedByStaffAreReadStrictly) {
  struct Case {
    const char* typed;
    // No value means the text is not an amount, while 0 is a readable amount that the range check
    // has to refuse later. For rounding, 0.125 is exact in binary and gives 12.5 pence, so 13;
    // 1.005 is stored slightly below its decimal value, so it falls short of 100.5 and gives 100.
    std::optional<std::int64_t> pence;
  } cases[] = {
      {"12,50", 1250},        {" 12.5 ", 1250},     {"12", 1200},           {"12.", 1200},
      {",5", 50},             {"0.125", 13},         {"1.005", 100},          // halves away from zero, on the binary value
      {"0", 0},               {"", std::nullopt},    {"abc", std::nullopt},   {"nan", std::nullopt},
      {"inf", std::nullopt},  {"1e3", std::nullopt}, {"-5", std::nullopt},    {"+5", std::nullopt},
      {"1.2.3", std::nullopt}, {"1234567890123", std::nullopt}, {"12,50,00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readPence(c.typed), c.pence) << c.typed;
  EXPECT_EQ(outOfRangeText(1250), "Refund between £0.01 and £12.50.");
}

TEST(RefundRules, TheHubsMessageOfARefund) {
  // The note's amount is in pounds, unlike the pence used for the reader. Comparing the dumped
  // text fixes the order of the keys as well as their values, and shows that empty fields are left
  // out rather than sent as empty strings.
  RefundNote machine{"refund-1", "pay-1", "tx-1", "", 15, "", "Front till"};
  EXPECT_EQ(takingRefundedMessage(machine).dump(),
            R"({"type":"takingRefunded","refundId":"refund-1","id":"pay-1","providerRef":"tx-1","amount":15.0,"by":"Front till"})");
  // Without a payment id, the reader's reference is what ties this refund to its payment.
  RefundNote reader{"refund-2", "", "", "z-9", 12.5, "Charged twice", "Ana"};
  EXPECT_EQ(takingRefundedMessage(reader).dump(),
            R"({"type":"takingRefunded","refundId":"refund-2","zettleRef":"z-9","amount":12.5,"reason":"Charged twice","by":"Ana"})");
}

TEST(RefundRules, TheReaderRefundsSlipAndDayBookRecord) {
  RefundSlipFacts f;
  f.brandName = "The Crown";
  f.branchName = "High Street";
  f.label = "Table 4";
  f.now = QDateTime(QDate(2026, 3, 2), QTime(18, 4));
  // Minor amounts are whole pence: 1250 of the 2000 paid is a partial refund of £12.50.
  f.refundedMinor = 1250;
  f.card = "Visa •• 4242";
  f.paidMinor = 2000;
  f.paidAt = QDateTime(QDate(2026, 3, 2), QTime(12, 30));
  f.reason = "Charged twice";
  f.staff = "Ana";
  EXPECT_GOLDEN("refund_slip.json", test::linesJson(refundSlip(f)));
  // Without a branch, label, card, reason or staff those lines are left out.
  RefundSlipFacts bare = f;
  // Five fields are emptied and five lines must go, so a blank line left behind by a missing field
  // would fail the count.
  bare.branchName = bare.label = bare.card = bare.reason = bare.staff = QString();
  EXPECT_EQ(refundSlip(bare).lines().size(), refundSlip(f).lines().size() - 5);

  // The amount goes in as positive pence and comes out as negative pounds, 1250 becoming -12.5, in
  // both the total and the payment, so that the two agree.
  const Json record = readerRefundRecord("refund-z-9-1772470000000", f.now, "z-9", "Charged twice", "Table 4", "Ana", 1250);
  EXPECT_EQ(record.dump(),
            R"({"ref":"refund-z-9-1772470000000","at":"2026-03-02T18:04:00.000","refund":true,"refundOf":"z-9",)"
            R"("reason":"Charged twice","label":"Table 4","staff":"Ana","total":-12.5,)"
            R"("payments":[{"method":"card","amount":-12.5}],"items":[]})");
}

}  // namespace
