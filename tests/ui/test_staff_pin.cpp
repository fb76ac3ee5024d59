// Staff PINs: the boss rule, lengths, the hash form, verification with and without a PIN hash, and the change and
// reset calls against a fake server.
#include "ui/staff_pin.h"

#include "core/platform/preferences.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Leaving out the hash gives a member still on the starting PIN. An empty string is a different
// case: a hash that is present but matches nothing.
StaffMember member(const QString& id, const QString& role, std::optional<QString> hash = std::nullopt) {
  StaffMember m;
  m.id = id;
  m.name = QStringLiteral("Sam");
  m.role = role;
  m.pinHash = std::move(hash);
  return m;
}

// Computes the expected hash straight from Qt, so the tests do not check StaffPin against itself.
// The result is lowercase hex.
QString sha(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Sets both starting PINs in the preferences before each test, six digits for bosses and four for
// other staff, because StaffPin has no built-in ones.
class StaffPinTest : public DataTest {
 protected:
  StaffPinTest() : pins(prefs(), http, [this] { return server.baseUrl(); }) {
    prefs().setString(StaffPin::kBossStartKey, "246810");
    prefs().setString(StaffPin::kStaffStartKey, "1357");
  }
  FakeHttpServer server;
  NetworkHttpClient http;
  StaffPin pins;
};

}  // namespace

// The role must match exactly: another case or a trailing space makes the member ordinary staff,
// with four digits instead of six.
TEST(StaffPinRulesTest, BossesAndLengths) {
  struct Case {
    QString role;
    bool boss;
  } cases[] = {{"manager", true}, {"owner", true},  {"Manager", false}, {"owner ", false},
               {"staff", false},  {"", false},      {"OWNER", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(StaffPin::isBoss(member("s1", c.role)), c.boss) << c.role.toStdString();
    EXPECT_EQ(StaffPin::digitsFor(member("s1", c.role)), c.boss ? 6 : 4) << c.role.toStdString();
  }
}

TEST(StaffPinRulesTest, HashForm) {
  // The PIN, a colon, the staff id and the salt, which begins with its own colon.
  EXPECT_EQ(StaffPin::hashWith("0123", "abc", ":lirota.pqx.w3"), sha("0123:abc:lirota.pqx.w3"));
  // SHA-256 gives 32 bytes, which is 64 characters in hex.
  EXPECT_EQ(StaffPin::hashWith("0123", "abc", ":lirota.pqx.w3").size(), 64);
  // Leading zeros count; the staff id is part of the hash.
  EXPECT_NE(StaffPin::hashWith("0123", "abc", ":s"), StaffPin::hashWith("123", "abc", ":s"));
  // With the id in the hash, two people who choose the same PIN get different hashes, and a hash
  // copied to another member does not verify.
  EXPECT_NE(StaffPin::hashWith("1234", "a", ":s"), StaffPin::hashWith("1234", "b", ":s"));
}

TEST(StaffPinRulesTest, PinText) {
  EXPECT_TRUE(StaffPin::isPinText("0000", 4));
  EXPECT_FALSE(StaffPin::isPinText("000", 4));
  EXPECT_FALSE(StaffPin::isPinText("00000", 4));
  EXPECT_FALSE(StaffPin::isPinText("12a4", 4));
  // Has the right number of characters, so it is refused for what they are and not for the length.
  EXPECT_FALSE(StaffPin::isPinText("١٢٣٤", 4));  // digits of another script
  // The lengths agree at zero, yet an empty text is still not a PIN.
  EXPECT_FALSE(StaffPin::isPinText("", 0));
}

// Without a hash of their own, members are checked against the starting PIN of their role only, so
// a boss's starting PIN does not open a staff member's entry, nor the other way round.
TEST_F(StaffPinTest, StartingPinsVerifyOnlyTheirClass) {
  const StaffMember boss = member("m1", "manager");
  const StaffMember staff = member("s1", "staff");
  EXPECT_TRUE(pins.verify(boss, "246810"));
  EXPECT_TRUE(pins.verify(staff, "1357"));
  EXPECT_FALSE(pins.verify(staff, "246810"));
  EXPECT_FALSE(pins.verify(boss, "1357"));
  EXPECT_FALSE(pins.verify(staff, "1358"));
  EXPECT_FALSE(pins.verify(staff, ""));
  EXPECT_TRUE(StaffPin::isDefault(staff));
}

TEST_F(StaffPinTest, OwnHashVerifiesItsPinOnly) {
  // The hash is made for the same id the member has; with another id the right PIN would fail.
  const StaffMember m = member("s1", "staff", pins.hash("9999", "s1"));
  EXPECT_FALSE(StaffPin::isDefault(m));
  EXPECT_TRUE(pins.verify(m, "9999"));
  // Once a member has a hash, the starting PIN stops working for them.
  EXPECT_FALSE(pins.verify(m, "1357"));
  // A hash that happens to be the starting PIN's verifies the starting PIN.
  EXPECT_TRUE(pins.verify(member("s1", "staff", pins.hash("1357", "s1")), "1357"));
  // An empty hash (a change answered without one) verifies nothing.
  EXPECT_FALSE(pins.verify(member("s1", "staff", QString()), ""));
  // An empty hash does not fall back to the starting PIN either: only a missing hash does.
  EXPECT_FALSE(pins.verify(member("s1", "staff", QString()), "1357"));
}

// A starting PIN counts only if it has exactly the digits its role needs. The rows try one digit
// too few, one too many, a letter among the digits, and nothing.
TEST_F(StaffPinTest, StartingPinSettingsOfTheWrongFormVerifyNothing) {
  struct Case {
    QString boss, staff;
  } cases[] = {{"12345", "123"}, {"1234567", "12345"}, {"12a456", "12b4"}, {"", ""}};
  for (const auto& c : cases) {
    prefs().setString(StaffPin::kBossStartKey, c.boss);
    prefs().setString(StaffPin::kStaffStartKey, c.staff);
    EXPECT_FALSE(pins.defaultFor(member("m1", "owner")));
    EXPECT_FALSE(pins.defaultFor(member("s1", "staff")));
    // Typing the very text of the malformed setting must fail too, so the setting is checked for
    // form and not merely compared.
    EXPECT_FALSE(pins.verify(member("m1", "owner"), c.boss));
    EXPECT_FALSE(pins.verify(member("s1", "staff"), c.staff));
  }
  // Unset: there is no built-in starting PIN.
  prefs().remove(StaffPin::kBossStartKey);
  prefs().remove(StaffPin::kStaffStartKey);
  EXPECT_FALSE(pins.staffStartingPin());
  // With the settings removed, a member without a hash cannot verify at all, not even with an
  // obvious guess such as four zeros.
  EXPECT_FALSE(pins.verify(member("s1", "staff"), "0000"));
}

TEST_F(StaffPinTest, TheSaltIsASetting) {
  // No salt was stored yet, so this is the default.
  EXPECT_EQ(pins.salt(), ":lirota.pqx.w3");
  prefs().setString(StaffPin::kSaltKey, ":other");
  // The same object picks up the stored value, so the salt is read again for a hash rather than
  // kept from construction. A changed salt therefore stops the hashes made with the old one from
  // verifying.
  EXPECT_EQ(pins.hash("1234", "s1"), sha("1234:s1:other"));
}

TEST_F(StaffPinTest, ChangeSendsTheRequestAndAnswersTheNewHash) {
  // The slash in the id is sent as %2F, so the id stays one segment of the path.
  server.respond("POST", "/api/device/staff/s%2F1/pin", ScriptedResponse::json({{"ok", true}, {"pinHash", "abc123"}}));
  EXPECT_EQ(await(pins.change("1357", "tok", "2468", "s/1")), "abc123");
  const RecordedRequest r = server.lastRequest();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/api/device/staff/s%2F1/pin");
  ASSERT_GE(r.headerList.size(), 2);
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("x-device-token"), "tok");
  EXPECT_EQ(r.body, R"({"current":"1357","next":"2468"})");
}

TEST_F(StaffPinTest, ResetSendsTheBossProofAndAnswersTheStartingPin) {
  server.respond("POST", "/api/device/staff/s1/pin/reset", ScriptedResponse::json({{"ok", true}, {"pin", "1357"}}));
  EXPECT_EQ(await(pins.reset("tok", "m1", "246810", "s1")), "1357");
  EXPECT_EQ(server.lastRequest().body, R"({"managerId":"m1","managerPin":"246810"})");
  // No "pin" in the answer: "".
  server.respond("POST", "/api/device/staff/s1/pin/reset", ScriptedResponse::json({{"ok", true}}));
  // A missing "pin" is a success with an empty text, so a caller has to tell an empty answer from
  // a real PIN.
  EXPECT_EQ(await(pins.reset("tok", "m1", "246810", "s1")), "");
}

// Success without a "pinHash" answers an empty hash. On failure the server's message is used only
// when it is a string; a number, another key or an array body falls back to the fixed text.
TEST_F(StaffPinTest, AnswersOfChangeAndReset) {
  struct Case {
    ScriptedResponse answer;
    std::optional<QString> hash;   // the answer when it succeeds
    std::optional<QString> error;  // the message when it fails
  } cases[] = {
      {ScriptedResponse::json({{"ok", true}}), QString(), std::nullopt},
      {ScriptedResponse::json({{"message", "The current PIN is not right."}}, 400), std::nullopt,
       QStringLiteral("The current PIN is not right.")},
      {ScriptedResponse::json({{"error", "x"}}, 403), std::nullopt, QStringLiteral("Could not change the PIN")},
      {ScriptedResponse::json({{"message", 12}}, 500), std::nullopt, QStringLiteral("Could not change the PIN")},
      {ScriptedResponse::json(Json::array({1, 2}), 500), std::nullopt, QStringLiteral("Could not change the PIN")},
  };
  for (auto& c : cases) {
    server.respond("POST", "/api/device/staff/s1/pin", c.answer);
    // Each row sets either hash or error, so the ASSERT in the branch that was taken catches a
    // case that ended the wrong way, before the empty optional is read.
    try {
      const QString hash = await(pins.change("1357", "tok", "2468", "s1"));
      ASSERT_TRUE(c.hash) << "succeeded where it should fail";
      EXPECT_EQ(hash, *c.hash);
    } catch (const SessionError& e) {
      ASSERT_TRUE(c.error) << e.what();
      EXPECT_EQ(e.text(), *c.error);
    }
  }
  server.respond("POST", "/api/device/staff/s1/pin/reset", ScriptedResponse::json(Json::object(), 401));
  try {
    await(pins.reset("tok", "m1", "246810", "s1"));
    // Reached only if await() returned normally; a refused call throws out of it.
    FAIL() << "a refused reset must fail";
  } catch (const SessionError& e) {
    EXPECT_EQ(e.text(), "Could not reset the PIN");
  }
}

TEST_F(StaffPinTest, BodyThatIsNotJsonFailsWhateverTheStatus) {
  server.respond("POST", "/api/device/staff/s1/pin", ScriptedResponse::text("<html>ok</html>", 200));
  // The body is parsed before the status decides, so even a 200 fails here, and with JsonError
  // rather than the SessionError of a refusal.
  EXPECT_THROW(await(pins.change("1357", "tok", "2468", "s1")), JsonError);
}

TEST_F(StaffPinTest, NoAnswerPassesTheNetworkFailureOn) {
  // Nothing listens there: the request gets no answer at all.
  StaffPin gone(prefs(), http, [] { return QStringLiteral("http://127.0.0.1:9"); });
  // HttpError comes through unchanged, so a caller can tell a server that never answered from one
  // that refused.
  EXPECT_THROW(await(gone.change("1357", "tok", "2468", "s1")), HttpError);
}
