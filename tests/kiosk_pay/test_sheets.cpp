// The kiosk's scan sheet and voucher sheet against a fake device API on 127.0.0.1: which check each scan goes to and
// in what order, the refusals' messages, blanks and overlong scans, the join panel's address, the code read from
// keys and scans, submitting, and an answer after a sheet has closed.

#include "pay_bench.h"

#include "roles/kiosk/pay/sheet_states.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Drives both sheets key by key, as a scanner or a customer would, and checks three things: the
// signal a sheet emits, the requests the device API received, and what stays in the kiosk's state.
// A sheet works on the state it is given in open(), so a discount taken through one sheet outlives
// it and has to be released before the next case. Answers are scripted before the keys are sent,
// and idle() is awaited before requests are counted, so that a count of none means none was sent.
const QString kMember = QStringLiteral("0123456789abcdef01234567");
// The last field is the member code that the scripted partner answer in startKiosk gives back.
const QString kPass = QStringLiteral("DERAVEZOZUV:x:acme:ABCDEFGH23");

// Turns the loyalty card on in the ordinary kiosk profile; the join address may be empty, as in
// the last test.
Json loyaltyProfile(const QString& joinUrl) {
  Json p = kioskProfile();
  p["branch"]["loyaltyCard"] = true;
  p["branch"]["loyaltyJoinUrl"] = jr::ss(joinUrl);
  return p;
}

// Adds to the bench a kiosk with one item in the basket, £6.50 to pay, which is enough for a stamp
// and leaves £4.50 after a £2 voucher.
class SheetsTest : public PayBench {
 protected:
  // The default profile runs no loyalty card; tests that need one pass loyaltyProfile. The partner
  // check is scripted here for every test, with £5 off and no percentage, which gives the notice
  // "£5 off today".
  void startKiosk(const Json& profile = kioskProfile()) {
    pair(profile);
    await(session->refreshMaster());
    start();
    state->add(menu[0], 1, {});
    cloud.respond("POST", "/api/device/partner/verify",
                  ScriptedResponse::json({{"member", {{"code", "ABCDEFGH23"}, {"name", "Ann"}}},
                                          {"partner", {{"name", "Acme"}, {"dailyAmount", 5}, {"percent", 0}}}}));
  }
  // The closing call with an empty text and true is Enter, which ends the scan and sends it to its
  // check.
  void typeInto(ScanSheetState& s, const QString& text) {
    for (const QChar c : text) s.key(QString(c), false);
    s.key(QString(), true);
  }
  // Lets a test assert its premise first, so a profile that did not take effect is not mistaken
  // for a wrong route.
  bool loyaltyOn() { return session->loyaltyCard(); }
};

// Without a loyalty card, four digits go to the identify check and a pass to the partner check.
// Five digits and a member number are refused on the kiosk itself, without a request.
TEST_F(SheetsTest, EachScanGoesToItsCheckInTurn) {
  startKiosk();
  ASSERT_FALSE(loyaltyOn());
  cloud.respond("POST", "/api/device/identify", ScriptedResponse::json({{"customerId", "cu-1"}, {"firstName", "Bea"}}));
  struct Case {
    const char* name;
    QString scan;
    const char* route;      // the check it went to; none: no request
    bool accepted;
    QString message;
    QString notice;
  } cases[] = {
      {"four digits, no loyalty card", "1234", "/api/device/identify", true, "", "Hello, Bea"},
      {"five digits", "12345", nullptr, false, "That is not a code from the app.", ""},
      {"a loyalty card where none is run", kMember, nullptr, false, "That is not a code from the app.", ""},
      {"a partner pass", kPass, "/api/device/partner/verify", true, "", "Acme applied — £5 off today!"},
  };
  for (const Case& c : cases) {
    // The state outlives the sheet, so a pass taken by one row would otherwise still be applied in
    // the next.
    state->discounts().releasePartnerPass();
    cloud.clearRequests();
    ScanSheetState sheet;
    QSignalSpy accepted(&sheet, &ScanSheetState::accepted);
    sheet.open(*state);
    EXPECT_EQ(state->discounts().scanSheetsOpen(), 1) << c.name;
    typeInto(sheet, c.scan);
    // A scan ends either in the signal or in a message, so both are waited for; a wait for the
    // signal alone would time out on the refused rows.
    ASSERT_TRUE(waitUntil([&] { return !sheet.busy() && (accepted.size() == 1 || !sheet.message().isEmpty()); }))
        << c.name;
    ASSERT_TRUE(idle());
    EXPECT_EQ(accepted.size(), c.accepted ? 1 : 0) << c.name;
    EXPECT_EQ(sheet.message(), c.message) << c.name;
    if (c.accepted) {
      // The signal carries the kind of scan first and the notice second.
      EXPECT_EQ(accepted.first().at(1).toString(), c.notice) << c.name;
    }
    EXPECT_EQ(cloud.requests().size(), c.route ? 1u : 0u) << c.name;
    if (c.route) {
      EXPECT_EQ(cloud.requests().front().path, QString::fromLatin1(c.route)) << c.name;
    }
    // The buffer is emptied after a refusal too, otherwise the next scan would be joined to the
    // refused one.
    EXPECT_TRUE(sheet.buffer().isEmpty()) << c.name;
    sheet.close();
    EXPECT_EQ(state->discounts().scanSheetsOpen(), 0) << c.name;
  }
}

TEST_F(SheetsTest, WithTheLoyaltyCardThePassComesFirstThenTheCard) {
  startKiosk(loyaltyProfile(QStringLiteral("https://join.example/crown")));
  ASSERT_TRUE(loyaltyOn());
  cloud.respond("POST", "/api/device/loyalty/card",
                ScriptedResponse::json({{"member", {{"name", "Guest"}, {"currentStamps", 3}, {"target", 10}}}}));
  {
    ScanSheetState sheet;
    QSignalSpy accepted(&sheet, &ScanSheetState::accepted);
    sheet.open(*state);
    EXPECT_EQ(sheet.heading(), QStringLiteral("Scan your Crown Card"));
    EXPECT_TRUE(sheet.showJoin());
    typeInto(sheet, kPass);
    ASSERT_TRUE(waitUntil([&] { return accepted.size() == 1; }));
    EXPECT_EQ(accepted.first().at(0).toString(), QStringLiteral("partner"));
    // A pass that was recognised must not be tried as a loyalty card as well.
    EXPECT_EQ(requests("POST", "/api/device/loyalty/card"), 0);
  }
  // Releases the £5 pass so that the stamp notice below is worked out from the full £6.50.
  state->discounts().releasePartnerPass();
  ScanSheetState sheet;
  QSignalSpy accepted(&sheet, &ScanSheetState::accepted);
  sheet.open(*state);
  typeInto(sheet, QStringLiteral("12345"));
  ASSERT_TRUE(waitUntil([&] { return !sheet.message().isEmpty(); }));
  EXPECT_EQ(sheet.message(), QStringLiteral("That is not a Crown Card."));
  // Goes into the same sheet that has just refused a scan, which must still take another; the
  // blanks around the number are trimmed.
  typeInto(sheet, QStringLiteral("  ") + kMember + QStringLiteral("  "));
  ASSERT_TRUE(waitUntil([&] { return accepted.size() == 1; }));
  EXPECT_EQ(accepted.first().at(0).toString(), QStringLiteral("loyalty"));
  // A member called "Guest" is not greeted; £6.50 to pay earns a stamp.
  EXPECT_EQ(accepted.first().at(1).toString(), QStringLiteral("3 / 10 stamps — +1 with this order"));
  // The one request is the pass from the first sheet; neither the five digits nor the member
  // number went to the partner check.
  EXPECT_EQ(requests("POST", "/api/device/partner/verify"), 1);
}

TEST_F(SheetsTest, BlanksLongScansAndAJoinAddressTooLongForACode) {
  // The address is 3021 characters long, and the largest QR code holds 2953 bytes.
  startKiosk(loyaltyProfile(QStringLiteral("https://join.example/") + QString(3000, QLatin1Char('j'))));
  ScanSheetState sheet;
  sheet.open(*state);
  typeInto(sheet, QStringLiteral("    "));
  // Enter on blanks alone is ignored: nothing is checked and no refusal is shown.
  EXPECT_FALSE(sheet.busy());
  EXPECT_TRUE(sheet.message().isEmpty());
  for (int i = 0; i < 250; ++i) sheet.key(QStringLiteral("7"), false);
  EXPECT_EQ(sheet.buffer().size(), 200);
  sheet.key(QStringLiteral("\t"), false);  // a control character is not kept
  EXPECT_EQ(sheet.buffer().size(), 200);
  // No panel for an address no QR code holds, and one line in the log however often the sheet asks.
  EXPECT_FALSE(sheet.showJoin());
  EXPECT_FALSE(sheet.showJoin());
  int lines = 0;
  for (const LogLine& line : log().lines())
    if (line.message.contains(QLatin1String("too long for a QR code"))) ++lines;
  EXPECT_EQ(lines, 1);
  // A sheet that was never opened has no state to read the address from and must answer false.
  EXPECT_EQ(ScanSheetState().showJoin(), false);
}

TEST_F(SheetsTest, AScanEndingWhileOneIsCheckedIsDroppedAndAnAnswerAfterClosingOnlyChangesTheState) {
  startKiosk();
  cloud.respond("POST", "/api/device/identify",
                ScriptedResponse::json({{"customerId", "cu-1"}, {"firstName", "Bea"}}).delay(200));
  // Held by pointer so that the sheet can be destroyed while its answer, delayed by 200 ms, is
  // still on the way.
  auto sheet = std::make_unique<ScanSheetState>();
  QSignalSpy accepted(sheet.get(), &ScanSheetState::accepted);
  sheet->open(*state);
  typeInto(*sheet, QStringLiteral("1234"));
  EXPECT_TRUE(sheet->busy());
  // The second scan is not queued for later, which is why one request is counted at the end.
  typeInto(*sheet, QStringLiteral("5678"));
  sheet.reset();
  ASSERT_TRUE(idle());
  EXPECT_EQ(requests("POST", "/api/device/identify"), 1);
  // The answer is written to the kiosk's state, not to the sheet, so the customer is known
  // although the sheet is gone.
  EXPECT_EQ(state->discounts().customerId(), QStringLiteral("cu-1"));
  EXPECT_EQ(state->discounts().scanSheetsOpen(), 0);
}

// Hardware keys arrive through key(), whose two flags are Enter and backspace, and on-screen keys
// through type(). A code can be applied from six characters: with five, canApply() is false and
// Enter sends nothing.
TEST_F(SheetsTest, TheVoucherSheetReadsItsCodeAndSubmitsIt) {
  startKiosk();
  cloud.respond("POST", "/api/device/voucher/check", ScriptedResponse::json({{"ok", true}, {"amount", 2}}));
  struct Case {
    const char* name;
    std::function<void(VoucherSheetState&)> keys;
    QString shown;
    bool canApply;
    bool sent;  // Enter sends the code to the check
  } cases[] = {
      {"a scanned link", [](VoucherSheetState& v) {
         for (const QChar c : QStringLiteral("https://x.y/v/ab12-cd34ef")) v.key(QString(c), false, false);
       }, "AB12-CD34", true, true},
      {"five characters", [](VoucherSheetState& v) {
         for (const char* k : {"A", "B", "1", "2", "C"}) v.type(QString::fromLatin1(k));
       }, "AB12-C", false, false},
      {"six characters", [](VoucherSheetState& v) {
         for (const char* k : {"A", "B", "1", "2", "C", "D"}) v.type(QString::fromLatin1(k));
       }, "AB12-CD", true, true},
      {"a ninth key", [](VoucherSheetState& v) {
         for (const char* k : {"A", "B", "1", "2", "C", "D", "3", "4", "9"}) v.type(QString::fromLatin1(k));
       }, "AB12-CD34", true, true},
      {"backspace after a long scan", [](VoucherSheetState& v) {
         for (const QChar c : QStringLiteral("https://shop.example/r/ab12cd34")) v.key(QString(c), false, false);
         // Backspace works on the code and not on the raw link: AB12CD34 becomes AB12CD3, still
         // long enough to apply.
         v.key(QString(), false, true);
       }, "AB12-CD3", true, true},
  };
  for (const Case& c : cases) {
    // An accepted row leaves its voucher in the state, so it is released before the next row
    // starts.
    state->discounts().releaseVoucher();
    cloud.clearRequests();
    VoucherSheetState sheet;
    QSignalSpy closed(&sheet, &VoucherSheetState::closeWith);
    sheet.open(*state);
    c.keys(sheet);
    EXPECT_EQ(sheet.shown(), c.shown) << c.name;
    EXPECT_EQ(sheet.canApply(), c.canApply) << c.name;
    sheet.key(QString(), true, false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(requests("POST", "/api/device/voucher/check"), c.sent ? 1 : 0) << c.name;
    if (c.sent) {
      // The dash is only for display: AB12-CD34 is sent as AB12CD34.
      EXPECT_EQ(cloud.requestsTo("POST", "/api/device/voucher/check").at(0).json()["code"],
                QString(c.shown).remove(QLatin1Char('-')).toStdString()) << c.name;
      ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; })) << c.name;
      EXPECT_TRUE(closed.first().at(0).toBool()) << c.name;
    }
    sheet.close();
  }
  // 200 characters from the hardware keyboard at most.
  VoucherSheetState sheet;
  sheet.open(*state);
  for (int i = 0; i < 230; ++i) sheet.key(QStringLiteral("x"), false, false);
  // entered() holds the raw keys, so it grows well past the eight characters of a code.
  EXPECT_EQ(sheet.entered().size(), 200);
}

TEST_F(SheetsTest, AVoucherTheCloudTakesAfterTheSheetHasClosedStaysAppliedAndClosesNothing) {
  startKiosk();
  cloud.respond("POST", "/api/device/voucher/check", ScriptedResponse::json({{"ok", true}, {"amount", 2}}).delay(200));
  auto sheet = std::make_unique<VoucherSheetState>();
  QSignalSpy closed(sheet.get(), &VoucherSheetState::closeWith);
  sheet->open(*state);
  for (const char* k : {"A", "B", "1", "2", "C", "D"}) sheet->type(QString::fromLatin1(k));
  sheet->submit();
  // Waits until the request has arrived, so that the close falls between the question and its
  // answer.
  ASSERT_TRUE(waitUntil([&] { return requests("POST", "/api/device/voucher/check") == 1; }));
  sheet->close();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(closed.isEmpty());
  // The scripted answer names no code, so the one kept is the one submitted.
  EXPECT_EQ(state->discounts().voucherCode(), QStringLiteral("AB12CD"));
  EXPECT_DOUBLE_EQ(state->payable(), 4.5);
  EXPECT_EQ(state->discounts().scanSheetsOpen(), 0);
}

// The raw entry has to be recognised before it is cleaned: cut to a voucher code the member number
// would read 01234567, long enough to be sent to the voucher check.
TEST_F(SheetsTest, TheVoucherSheetTakesAPassOrACardForWhatTheyAre) {
  startKiosk(loyaltyProfile(QString()));
  cloud.respond("POST", "/api/device/loyalty/card",
                ScriptedResponse::json({{"member", {{"name", "Ann Lee"}, {"currentStamps", 3}, {"target", 10}}}}));
  {
    VoucherSheetState sheet;
    QSignalSpy closed(&sheet, &VoucherSheetState::closeWith);
    sheet.open(*state);
    for (const QChar c : kPass) sheet.key(QString(c), false, false);
    sheet.submit();
    ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
    // False tells that the sheet closes without a voucher; the notice for the pass or card comes
    // as the second argument.
    EXPECT_FALSE(closed.first().at(0).toBool());
    EXPECT_EQ(closed.first().at(1).toString(), QStringLiteral("Acme applied — £5 off today!"));
  }
  state->discounts().releasePartnerPass();
  VoucherSheetState sheet;
  QSignalSpy closed(&sheet, &VoucherSheetState::closeWith);
  sheet.open(*state);
  for (const QChar c : kMember) sheet.key(QString(c), false, false);
  sheet.submit();
  ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }));
  EXPECT_FALSE(closed.first().at(0).toBool());
  EXPECT_EQ(closed.first().at(1).toString(), QStringLiteral("Ann Lee · 3 / 10 stamps — +1 with this order"));
  EXPECT_EQ(requests("POST", "/api/device/voucher/check"), 0);
}

}  // namespace
