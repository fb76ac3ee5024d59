// The states behind the till's screens, against the fake cloud: the clock-in code (the service's address and its
// life, the till's own signed address, the countdown, the error without a token, a closed dialog), and the till
// layout's save through the manager API (only what changed, one category after another, a refusal shown as it
// prints itself).

#include "till_env.h"

#include "roles/terminal/clock_qr.h"
#include "roles/terminal/rules/clock_code.h"
#include "roles/terminal/till_layout_state.h"
#include "services/menu_repo.h"

#include <QSignalSpy>
#include <QTimer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class ClockQrCode : public TillTest {
 protected:
  std::unique_ptr<ClockQrState> newCode() {
    return std::make_unique<ClockQrState>(graph.http, *session, prefs(), clock);
  }
};

TEST_F(ClockQrCode, TheServicesAddressAndItsLifeCountDownRedFromTenSeconds) {
  pair();
  // The life comes as text here and as a number in the last test of this class; both must be read
  // as seconds.
  cloud.respond("GET", "/api/device/attendance-qr",
                ScriptedResponse::json({{"url", "https://attendance.example/c/123"}, {"ttlSeconds", "90"}}));
  auto code = newCode();
  await(code->generateNow());
  EXPECT_EQ(code->url(), "https://attendance.example/c/123");
  EXPECT_EQ(code->ttl(), 90);
  EXPECT_TRUE(code->counting());
  EXPECT_DOUBLE_EQ(code->ring(), 1.0);  // full until fewer than 60 s are left
  const RecordedRequest asked = cloud.lastRequest();
  EXPECT_EQ(asked.header("x-device-token"), kTillToken.toUtf8());
  // tick() takes one second off: 90 - 79 = 11 is the last value that is not urgent, and the tick
  // after it gives 10, where urgent() begins.
  for (int i = 0; i < 79; ++i) code->tick();
  EXPECT_EQ(code->countdownText(), "Expires in: 11s");
  EXPECT_FALSE(code->urgent());
  code->tick();
  EXPECT_TRUE(code->urgent());
  for (int i = 0; i < 9; ++i) code->tick();
  EXPECT_EQ(code->ttl(), 1);
  code->tick();
  EXPECT_TRUE(code->expired());
  EXPECT_EQ(code->countdownText(), "Expired (0s)");
  EXPECT_FALSE(code->counting());  // a code is never renewed by itself
  for (const LogLine& l : log().lines()) EXPECT_FALSE(l.detail.value_or(l.message).contains("attendance.example"));
}

TEST_F(ClockQrCode, WithoutAnAddressTheTillSignsOneWithTheBranchesTrimmedToken) {
  // The spaces must be gone before signing, and the ampersand must be escaped in the address, or
  // it would end the token parameter there.
  pair(tillProfile("pos", Json{{"nfcToken", " ab&c "}}));
  cloud.respond("GET", "/api/device/attendance-qr", ScriptedResponse::json({{"url", ""}}));
  prefs().setString(clock_code::kHostKey, "clock.example");
  auto code = newCode();
  await(code->generateNow());
  // Read after the request, yet equal to the signed time because the bench's clock stands still
  // meanwhile; otherwise ts and sig would both differ.
  const std::int64_t ts = clock.nowMs();
  // The signature covers the trimmed token as it is, not its escaped form. arg() fills the lowest
  // marker first, so %1 and then %2 are replaced and %26 stays as the escaped ampersand; a third
  // arg() would overwrite it.
  EXPECT_EQ(code->url(), QString("https://clock.example/nfc/clock?token=ab%26c&ts=%1&sig=%2")
                             .arg(ts)
                             .arg(clock_code::signatureOf("ab&c", ts)));
  EXPECT_EQ(code->ttl(), 60);
  for (const LogLine& l : log().lines()) {
    EXPECT_FALSE(l.message.contains("ab&c") || l.detail.value_or("").contains("ab&c"));
    EXPECT_FALSE(l.message.contains("nfc/clock") || l.detail.value_or("").contains("nfc/clock"));
  }
}

TEST_F(ClockQrCode, NoTokenAndNoAddressIsAnErrorWithoutACountdown) {
  pair();
  // The service fails and the default profile has no nfcToken, so neither source gives an address.
  // loading() must end on this path too.
  cloud.respond("GET", "/api/device/attendance-qr", ScriptedResponse::make(503));
  auto code = newCode();
  await(code->generateNow());
  EXPECT_EQ(code->error(), "Attendance token not configured for this branch yet. Please contact a manager.");
  EXPECT_TRUE(code->url().isEmpty());
  EXPECT_FALSE(code->loading());
  EXPECT_FALSE(code->counting());
}

TEST_F(ClockQrCode, ACodeThatIsBornExpiredStopsAtItsFirstTickAndAClosedDialogTakesNoAnswer) {
  pair();
  // A life of 0 is taken as given, not replaced by the 60 seconds of a self-signed code: expired()
  // holds before a tick, and the first tick ends the count.
  cloud.respond("GET", "/api/device/attendance-qr",
                ScriptedResponse::json({{"url", "https://attendance.example/c/1"}, {"ttlSeconds", 0}}));
  auto code = newCode();
  await(code->generateNow());
  EXPECT_TRUE(code->expired());
  code->tick();
  EXPECT_FALSE(code->counting());

  cloud.respond("GET", "/api/device/attendance-qr",
                ScriptedResponse::json({{"url", "https://attendance.example/c/2"}, {"ttlSeconds", 60}}).delay(200));
  auto late = newCode();
  // The answer is held for 200 ms and the dialog closes after 20, so close() falls while the
  // request is under way. With late as its context, the timer cannot fire on a destroyed state.
  QTimer::singleShot(20, late.get(), [&] { late->close(); });
  await(late->generateNow());
  EXPECT_TRUE(late->url().isEmpty());
  EXPECT_FALSE(late->counting());
}

// Gives the tests a till that has read its menu and a manager who is signed in. layout is declared
// after till and so is destroyed before it, while the menu it was given still exists.
class TillLayout : public TillTest {
 protected:
  void SetUp() override {
    pair();
    // Served before the till is made, so that its menu check finds it. a, b and c already sit
    // where the layout would put them; d has no slot but an order of 3, so it alone differs.
    serveMenu(Json::parse(R"([
      {"_id": "a", "name": "Mains", "posSlot": "top", "posOrder": 0},
      {"_id": "b", "name": "Drinks", "posSlot": "top", "posOrder": 1},
      {"_id": "c", "name": "Sides", "posSlot": "side", "posOrder": 0},
      {"_id": "d", "name": "Desserts", "posOrder": 3}])"));
    till = newTill();
    ASSERT_TRUE(waitUntil([&] { return till->menu()->categories().size() == 4; }));
    cloud.queue("POST", "/api/auth/login",
                ScriptedResponse::json({{"kind", "staff"},
                                        {"token", "mgr-token"},
                                        {"tenant", {{"subdomain", "the-crown"}, {"name", "The Crown"}}},
                                        {"staff", {{"firstName", "Ada"}, {"lastName", "Lovelace"}, {"role", "manager"}}}}));
    await(manager->signIn("ada@example.com", "pw"));
    layout.setMenu(till->menu());
    layout.setManager(manager.get());
    // The QML engine calls this once a component's properties are set; here the test does, after
    // the menu and the manager are in place.
    layout.componentComplete();
  }
  QList<RecordedRequest> patches() { return cloud.requestsTo("PATCH", "/api/manage/menu/categories/d"); }

  std::unique_ptr<TerminalRoleApp> till;
  TillLayoutState layout;
};

TEST_F(TillLayout, ASaveSendsOnlyTheCategoriesThatChangedThenReadsTheMenuAgain) {
  EXPECT_EQ(layout.held().top, (QStringList{"a", "b"}));
  EXPECT_EQ(layout.held().side, QStringList{"c"});
  cloud.respond("PATCH", "/api/manage/menu/categories/d", ScriptedResponse::json(Json::object()));
  QSignalSpy saved(&layout, &TillLayoutState::saved);
  // The till has already asked for the version by now, so a growing count, not a non-zero one,
  // shows the new read.
  const int checks = int(cloud.requestsTo("GET", "/api/device/menu-version").size());
  await(layout.saveNow());
  ASSERT_EQ(saved.size(), 1);
  // Only the category that is in neither slot but still carries a place is sent.
  EXPECT_EQ(std::count_if(cloud.requests().begin(), cloud.requests().end(),
                          [](const RecordedRequest& r) { return r.method == "PATCH"; }),
            1);
  ASSERT_EQ(patches().size(), 1);
  EXPECT_EQ(patches()[0].body, R"({"posSlot":null,"posOrder":0})");
  EXPECT_EQ(patches()[0].header("authorization"), "Bearer mgr-token");
  // The menu is read again: its saved copy, then a version check.
  EXPECT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/menu-version").size() > checks; }));
}

TEST_F(TillLayout, ARefusalStopsTheSaveShowsItsTextAndKeepsTheScreen) {
  // Three categories now differ: a becomes side 1, b moves up from top 1 to top 0, and d still has
  // its old order. a is accepted and b refused, so the missing request for d shows where the save
  // stopped.
  layout.place("a", "side");  // top: b; side: c, a
  cloud.respond("PATCH", "/api/manage/menu/categories/a", ScriptedResponse::json(Json::object()));
  cloud.respond("PATCH", "/api/manage/menu/categories/b", ScriptedResponse::json({{"message", "Nope"}}, 422));
  QSignalSpy saved(&layout, &TillLayoutState::saved);
  await(layout.saveNow());
  EXPECT_EQ(saved.size(), 0);
  EXPECT_EQ(layout.error(), "Exception: Nope");
  EXPECT_FALSE(layout.saving());
  const auto sentA = cloud.requestsTo("PATCH", "/api/manage/menu/categories/a");
  ASSERT_EQ(sentA.size(), 1);
  EXPECT_EQ(sentA[0].body, R"({"posSlot":"side","posOrder":1})");
  EXPECT_TRUE(patches().isEmpty());  // nothing after the refusal
  EXPECT_EQ(layout.held().side, (QStringList{"c", "a"}));

  // Replaces the 422 answer. With no message in the reply, the error names the status instead. The
  // kept screen lets the same save be tried again.
  cloud.respond("PATCH", "/api/manage/menu/categories/b", ScriptedResponse::make(500));
  await(layout.saveNow());
  EXPECT_EQ(layout.error(), "Exception: HTTP 500");
}

}  // namespace
