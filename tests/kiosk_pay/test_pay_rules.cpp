// The pay screen's and the sheets' rules as tables: the status line of every word the card machine shows and of one
// it does not know, the voucher code as typed, scanned and shown, the reward dialog's greeting and the notices.

#include "roles/kiosk/pay/pay_rules.h"

#include <gtest/gtest.h>

using namespace tavrin::kiosk_pay;

// Calls the text rules directly with plain values and compares the exact strings and keys they
// return, with no screen, device API or card machine behind them. A voucher code passes through
// several of them: voucherTyped and voucherBackspace return the new entry for the caller to keep,
// voucherClean reduces an entry to its code, and voucherShown lays that code out for the eye. The
// table loops use EXPECT and name the row, so one wrong row does not hide the rows after it.
TEST(PayRules, EveryMachineWordHasItsStatusLineAndAnyOtherWaits) {
  // Two keys here are easily confused: "pay_wait" belongs to words the rule knows, such as
  // CONNECTING, while "pay_waiting" is the answer to a word it does not know. Matching is by exact
  // case, so "present_card" gets the second.
  const std::pair<const char*, const char*> cases[] = {
      {"PRESENT_CARD", "pay_present"},
      {"RE_PRESENT_CARD", "pay_present_again"},
      {"PRESENT_ONLY_ONE_CARD", "pay_one_card"},
      {"INSERT_CARD", "pay_insert"},
      {"BAD_SWIPE", "pay_bad_swipe"},
      {"PIN_ENTRY", "pay_pin"},
      {"PLEASE_WAIT", "pay_wait"},
      {"CONNECTING", "pay_wait"},
      {"CONNECTION_MADE", "pay_wait"},
      {"REQUEST_SENT", "pay_wait"},
      {"RETRYING", "pay_wait"},
      {"PROCESSING_ERROR", "pay_machine_fault"},
      {"SIGNATURE_VERIFICATION_PROCESS_COMPLETED", "pay_signature_ok"},
      {"SIGNATURE_VERIFICATION_PROCESS_COULD_NOT_BE_COMPLETED", "pay_needs_signature"},
      {"SIGNATURE_VERIFICATION_TIMEOUT", "pay_needs_signature"},
      {"SIGNATURE_VERIFICATION", "pay_needs_signature"},
      {"SIGNATURE_VERIFICATION_IN_PROGRESS", "pay_needs_signature"},
      {"TRANSACTION_FINISHED", "pay_finishing"},
      {"UNABLE_TO_CANCEL", "pay_going_through"},
      {"REMOVE_CARD", "pay_take_card"},
      {"APPROVED", "pay_approved"},
      {"DECLINED", "pay_declined"},
      {"DECLINED_BY_CARD", "pay_declined"},
      {"CARD_EXPIRED", "pay_expired"},
      {"CARD_NOT_SUPPORTED", "pay_not_accepted"},
      {"CARD_ERROR", "pay_unreadable"},
      {"ATTEMPTING_CANCEL", "pay_cancelling"},
      {"CANCELLING", "pay_cancelling"},
      {"TRANSACTION_STARTED", "pay_ready"},
      // Words outside the table, a word in the wrong case, and none.
      {"WAITING_FOR_GODOT", "pay_waiting"},
      {"present_card", "pay_waiting"},
      {"", "pay_waiting"},
  };
  for (const auto& [word, key] : cases) EXPECT_EQ(payLine(QString::fromLatin1(word)), QString::fromLatin1(key)) << word;
}

TEST(PayRules, TheVoucherCodeIsReadFromWhatWasTypedOrScanned) {
  const struct {
    const char* entered;
    const char* clean;
    const char* shown;
  } cases[] = {
      {"https://x.y/v/ab12-cd34ef", "AB12CD34", "AB12-CD34"},
      {"  ab1  ", "AB1", "AB1"},
      {"abcd", "ABCD", "ABCD"},
      {"abcde", "ABCDE", "ABCD-E"},
      {"a.b,c!d e-f", "ABCDEF", "ABCD-EF"},
      {"x/y/", "", ""},
      {"ÄBC1é", "BC1", "BC1"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // The table has accented letters, so it is read as UTF-8; as Latin-1 each would turn into two
    // characters.
    EXPECT_EQ(voucherClean(QString::fromUtf8(c.entered)), QString::fromUtf8(c.clean)) << c.entered;
    // The dash comes only with a fifth character: ABCD stays as it is, ABCDE becomes ABCD-E.
    EXPECT_EQ(voucherShown(voucherClean(QString::fromUtf8(c.entered))), QString::fromUtf8(c.shown)) << c.entered;
  }
}

TEST(PayRules, TheOnScreenKeysStopAtEightAndBackspaceKeepsTheCodeLessOne) {
  QString entered;
  // Each result is fed back in as the next entry, as voucherTyped keeps nothing between calls.
  for (const char* key : {"A", "B", "1", "2", "C", "D", "3", "4"}) entered = voucherTyped(entered, QString::fromLatin1(key));
  EXPECT_EQ(voucherShown(voucherClean(entered)), QStringLiteral("AB12-CD34"));
  EXPECT_EQ(voucherTyped(entered, QStringLiteral("Z")), entered);  // a ninth key changes nothing
  // A long scan is reduced to its code less one character in one step.
  const QString scan = QStringLiteral("https://shop.example/receipt/") + QString(150, QLatin1Char('x')) +
                       QStringLiteral("/ab12cd34");
  EXPECT_EQ(voucherBackspace(scan), QStringLiteral("AB12CD3"));
  // Backspace on an empty entry must stay harmless and give an empty one.
  EXPECT_EQ(voucherBackspace(QString()), QString());
}

TEST(PayRules, HardwareKeysJoinWhilePrintableAndUnderTwoHundred) {
  // The limit looks at the length before the key: at 199 held the key joins and makes 200, at 200
  // it is refused. A space is printable and joins; tab, escape and an empty key text do not.
  const struct {
    int held;
    const char* character;
    bool joins;
  } cases[] = {{0, "a", true}, {199, "a", true}, {200, "a", false}, {0, "\t", false}, {0, "\x1b", false}, {0, "", false},
               {10, " ", true}};
  for (const auto& c : cases)
    EXPECT_EQ(keyJoins(QString(c.held, QLatin1Char('x')), QString::fromLatin1(c.character)), c.joins)
        << c.held << " " << c.character;
}

TEST(PayRules, GreetingsAndNotices) {
  // "Guest" stands for a customer without a name, so it is greeted exactly like an empty name.
  EXPECT_EQ(rewardGreeting(QStringLiteral("Guest")), QStringLiteral("Congratulations! 🎉"));
  EXPECT_EQ(rewardGreeting(QString()), QStringLiteral("Congratulations! 🎉"));
  EXPECT_EQ(rewardGreeting(QStringLiteral("Ann")), QStringLiteral("Congratulations, Ann! 🎉"));
  // The double nearest to 2.675 lies slightly below it, so two decimals give 2.67 and not 2.68.
  EXPECT_EQ(voucherNotice(2.675), QStringLiteral("Voucher accepted — £2.67 off"));
  EXPECT_EQ(voucherNotice(3), QStringLiteral("Voucher accepted — £3.00 off"));
  EXPECT_EQ(partnerNotice(QStringLiteral("Acme"), QStringLiteral("£5 off today")),
            QStringLiteral("Acme applied — £5 off today!"));
  // The stamp is promised from £5.00 to pay, hence the rows at 4.99 and 5.00. A ready reward
  // replaces the stamp count and the promise, even with £9 to pay. A name is put in front unless
  // it is empty or "Guest".
  const struct {
    const char* name;
    bool ready;
    double payable;
    const char* text;
  } loyalty[] = {
      {"Guest", false, 4.99, "3 / 10 stamps"},
      {"Guest", false, 5.00, "3 / 10 stamps — +1 with this order"},
      {"Ann", false, 4.99, "Ann · 3 / 10 stamps"},
      {"", true, 9, "Your reward is ready — show your card at the counter"},
      {"Ann", true, 9, "Ann · Your reward is ready — show your card at the counter"},
  };
  for (const auto& c : loyalty)
    EXPECT_EQ(loyaltyNotice(QString::fromUtf8(c.name), c.ready, 3, 10, c.payable), QString::fromUtf8(c.text)) << c.name;
}
