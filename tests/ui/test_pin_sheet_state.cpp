// The PIN sheet's state: an entry checks itself when complete, wrong PINs and mismatches, changing a PIN through
// the server, and keys that are not digits.
#include "ui/pin_sheet_state.h"

#include "core/platform/preferences.h"
#include "ui/staff_pin.h"
#include "net/http_client.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Opens sheets over a real StaffPin whose change request goes to the fake server, and collects
// what the two callbacks deliver. The collecting lists belong to the fixture, so they outlive a
// sheet that a test destroys early.
class PinSheetTest : public DataTest {
 protected:
  // The address is given as a function, so StaffPin asks for it when needed instead of keeping a
  // copy. The member built here has no PIN hash, so the four-digit staff starting PIN is the one
  // that opens the sheet.
  PinSheetTest() : pins(prefs(), http, [this] { return server.baseUrl(); }) {
    prefs().setString(StaffPin::kBossStartKey, "246810");
    prefs().setString(StaffPin::kStaffStartKey, "1357");
    staff.id = QStringLiteral("s1");
    staff.name = QStringLiteral("Ana");
    staff.role = QStringLiteral("staff");
  }

  std::unique_ptr<PinSheetState> open(StaffMember m, bool change = false) {
    PinSheetState::Params p;
    p.member = std::move(m);
    p.deviceToken = QStringLiteral("tok");
    // Reads p.member, not m, because m has been moved from by now.
    p.digits = StaffPin::digitsFor(p.member);
    p.change = change;
    p.onNewHash = [this](const QString& h) { newHashes << h; };
    p.onVerified = [this](const QString& pin) { verified << pin; };
    return std::make_unique<PinSheetState>(pins, std::move(p));
  }

  // Sends one character at a time, as the keypad does; a push of several characters at once is
  // ignored.
  static void type(PinSheetState& s, const QString& digits) {
    for (const QChar c : digits) s.push(QString(c));
  }

  FakeHttpServer server;
  NetworkHttpClient http;
  StaffPin pins;
  StaffMember staff;
  QStringList newHashes;
  QStringList verified;
};

}  // namespace

TEST_F(PinSheetTest, RightPinClosesTheSheetAtTheLastDigit) {
  auto sheet = open(staff);
  QSignalSpy done(sheet.get(), &PinSheetState::done);
  EXPECT_EQ(sheet->title(), "Enter your PIN");
  // The notice shows because this member still uses the starting PIN.
  EXPECT_TRUE(sheet->startingNotice());
  EXPECT_TRUE(sheet->offersChange());
  type(*sheet, "135");
  EXPECT_EQ(sheet->filled(), 3);
  EXPECT_EQ(done.count(), 0);
  sheet->push("7");
  // The count is checked without running the event loop: the last digit verifies and emits done
  // inside push().
  EXPECT_EQ(done.count(), 1);
  EXPECT_EQ(verified, QStringList{"1357"});
}

TEST_F(PinSheetTest, WrongPinClearsTheDotsAndTheNextDigitClearsTheMessage) {
  auto sheet = open(staff);
  QSignalSpy done(sheet.get(), &PinSheetState::done);
  type(*sheet, "1111");
  EXPECT_EQ(sheet->filled(), 0);
  EXPECT_EQ(sheet->error(), "That PIN is not right");
  sheet->push("1");
  EXPECT_EQ(sheet->error(), "");
  EXPECT_EQ(sheet->filled(), 1);
  EXPECT_EQ(done.count(), 0);
  // No limit on attempts.
  for (int i = 0; i < 20; ++i) type(*sheet, i == 0 ? "111" : "2222");
  // The entry is empty again here. The "1" typed above plus the first round's "111" made one wrong
  // PIN, and each "2222" after it made another, so these four digits form an entry of their own.
  type(*sheet, "1357");
  EXPECT_EQ(done.count(), 1);
}

TEST_F(PinSheetTest, KeysThatAreNotOneDigitAreIgnored) {
  auto sheet = open(staff);
  // Includes a digit from another script and a digit string of full PIN length: only a single
  // character from 0 to 9 is accepted.
  for (const char* key : {"", "12", "a", "-", "١", " ", "⌫", "1357", "0x1"}) sheet->push(QString::fromUtf8(key));
  EXPECT_EQ(sheet->filled(), 0);
  sheet->backspace();  // on an empty entry: nothing
  EXPECT_EQ(sheet->filled(), 0);
  type(*sheet, "13");
  sheet->backspace();
  EXPECT_EQ(sheet->filled(), 1);
  // A long run of digits: the entry never passes its length; the fourth digit submits.
  type(*sheet, QString(1000, QLatin1Char('9')));
  // One digit was left, so the first three nines complete "1999", which is wrong and clears the
  // entry; the rest keep filling and clearing in fours.
  EXPECT_LE(sheet->filled(), 4);
}

TEST_F(PinSheetTest, BossTypesSixDigits) {
  StaffMember boss = staff;
  boss.role = QStringLiteral("owner");
  auto sheet = open(boss);
  QSignalSpy done(sheet.get(), &PinSheetState::done);
  EXPECT_EQ(sheet->digits(), 6);
  type(*sheet, "1357");
  // Four digits, even the staff starting PIN, do not submit a boss's entry, since the length comes
  // from the role. The two zeros then complete 135700, which is wrong.
  EXPECT_EQ(done.count(), 0);
  EXPECT_EQ(sheet->filled(), 4);
  type(*sheet, "00");
  EXPECT_EQ(sheet->error(), "That PIN is not right");
  type(*sheet, "246810");
  EXPECT_EQ(done.count(), 1);
}

TEST_F(PinSheetTest, ChangingAPin) {
  server.respond("POST", "/api/device/staff/s1/pin", ScriptedResponse::json({{"pinHash", "newhash"}}));
  auto sheet = open(staff);
  QSignalSpy done(sheet.get(), &PinSheetState::done);
  // From here the sheet goes through three entries: current PIN, new PIN, and the new PIN again.
  sheet->startChange();
  EXPECT_EQ(sheet->title(), "Your current PIN");
  EXPECT_FALSE(sheet->offersChange());
  type(*sheet, "1357");
  EXPECT_EQ(sheet->title(), "New PIN");
  // The notice goes once the current PIN is accepted, although the member still has the starting
  // PIN.
  EXPECT_FALSE(sheet->startingNotice());
  // The staff starting PIN is refused as a new PIN.
  type(*sheet, "1357");
  EXPECT_EQ(sheet->error(), "Pick something other than 1357");
  EXPECT_EQ(sheet->title(), "New PIN");
  type(*sheet, "2468");
  EXPECT_EQ(sheet->title(), "Type it again");
  // A different repeat asks for the new PIN again, not the current one.
  type(*sheet, "2469");
  // The current PIN entered earlier is kept through the mismatch; the request body below still
  // carries it.
  EXPECT_EQ(sheet->error(), "Those did not match — start again");
  EXPECT_EQ(sheet->title(), "New PIN");
  type(*sheet, "2468");
  type(*sheet, "2468");
  // The matching repeat starts the request at once, and its answer needs the event loop, so busy
  // can be checked here before done arrives.
  EXPECT_TRUE(sheet->busy());
  // Keys do nothing while the change is sent.
  sheet->push("1");
  sheet->startChange();
  EXPECT_EQ(sheet->filled(), 0);
  ASSERT_TRUE(done.wait(5000));
  EXPECT_FALSE(sheet->busy());
  EXPECT_EQ(newHashes, QStringList{"newhash"});
  EXPECT_EQ(server.lastRequest().body, R"({"current":"1357","next":"2468"})");
  // A change reports through onNewHash alone; onVerified is not called, not even for the current
  // PIN typed at the start.
  EXPECT_TRUE(verified.isEmpty());
}

TEST_F(PinSheetTest, RefusedChangeShowsTheServersMessageAndKeepsTheCurrentPin) {
  // The message carries an "Exception: " prefix to show that the sheet strips it before display.
  server.respond("POST", "/api/device/staff/s1/pin",
                 ScriptedResponse::json({{"message", "Exception: Choose a PIN that is not the starting one."}}, 400));
  auto sheet = open(staff, /*change=*/true);
  EXPECT_EQ(sheet->title(), "Your current PIN");
  type(*sheet, "1357");
  type(*sheet, "4444");
  type(*sheet, "4444");
  ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
  EXPECT_EQ(sheet->error(), "Choose a PIN that is not the starting one.");
  // The sheet returns to the new PIN step, so the user does not have to type the current PIN
  // again.
  EXPECT_EQ(sheet->title(), "New PIN");
  EXPECT_TRUE(newHashes.isEmpty());
}

TEST_F(PinSheetTest, ChangeThatFinishesAfterTheSheetWentStillStoresTheHash) {
  server.respond("POST", "/api/device/staff/s1/pin", ScriptedResponse::json({{"pinHash", "late"}}).delay(100));
  auto sheet = open(staff, true);
  type(*sheet, "1357");
  type(*sheet, "8642");
  type(*sheet, "8642");
  // Destroys the sheet while the delayed answer is still on its way. The hash must still reach the
  // callback, which captures the fixture and not the sheet; otherwise the server would have the
  // new PIN and the till would not.
  sheet.reset();
  ASSERT_TRUE(waitUntil([&] { return !newHashes.isEmpty(); }));
  EXPECT_EQ(newHashes, QStringList{"late"});
}
