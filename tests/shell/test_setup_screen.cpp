// The set-up page's state: the keypad's limits, pairing with the "Branch master?" question asked by the root,
// failures shown as text, and the server address.
#include "screens/setup_screen_state.h"
#include "support/shell/shell_bench.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Tests SetupScreenState with the bench's session and fake cloud. Keypad digits gather in a code,
// and pair() hands it to the session and returns before the outcome is known; the outcome shows in
// busy, error and the finished signal, so the tests wait on those. For some roles a question
// stands between a successful pairing and finished. The state is given pointers to objects the
// bench holds, so the bench is declared first and destroyed last.
class SetupTest : public ::testing::Test {
 protected:
  SetupTest() {
    bench.load();
    state = std::make_unique<SetupScreenState>();
    state->setSession(bench.session.get());
    state->setManager(bench.manager.get());
    state->setQuestions(&bench.questions);
  }
  // Presses one key per character, because digit() ignores a string of several digits.
  void type(const QString& digits) {
    for (QChar c : digits) state->digit(QString(c));
  }
  ShellBench bench;
  std::unique_ptr<SetupScreenState> state;
};

TEST_F(SetupTest, KeypadTakesTwelveDigitsAtMost) {
  type("123456789012");
  EXPECT_EQ(state->code(), "123456789012");
  state->digit("3");
  EXPECT_EQ(state->code(), "123456789012");
  state->backspace();
  EXPECT_EQ(state->code(), "12345678901");
  state->clear();
  EXPECT_EQ(state->code(), "");
  state->backspace();  // nothing to remove
  EXPECT_EQ(state->code(), "");
  // Anything but a single digit is ignored: a letter, or two digits at once.
  state->digit("x");
  state->digit("12");
  EXPECT_EQ(state->code(), "");
}

TEST_F(SetupTest, EmptyCodeShowsTheSessionsMessageAndReenablesTheButton) {
  state->pair();
  ASSERT_TRUE(waitUntil([&] { return !state->busy(); }));
  EXPECT_EQ(state->error(), "Enter the 6-digit code from Panel → Devices.");
  // Five digits get past the check for an empty code but not the one for length. The keypad allows
  // up to twelve, so the length is judged only when pairing.
  type("12345");
  state->pair();
  ASSERT_TRUE(waitUntil([&] { return !state->busy(); }));
  EXPECT_EQ(state->error(), "That is not a 6-digit code.");
  EXPECT_EQ(state->code(), "12345");  // kept for another try
  EXPECT_FALSE(bench.session->isPaired());
}

TEST_F(SetupTest, RefusedClaimShowsTheServersMessage) {
  bench.cloud.respond("POST", "/api/device/claim",
                      ScriptedResponse::json({{"message", "Exception: That code has expired."}}, 410));
  type("123456");
  state->pair();
  ASSERT_TRUE(waitUntil([&] { return !state->busy(); }));
  // The text comes from the message field of the 410 reply, with the leading "Exception: " taken
  // off.
  EXPECT_EQ(state->error(), "That code has expired.");
}

TEST_F(SetupTest, PosAndKitchenAreAskedAboutTheHubOthersAreNot) {
  struct Case {
    QString role;
    bool asked;
    std::optional<bool> answer;  // none: dismissed without an answer
    bool master;
  };
  // One asked role answers yes and the other no, so both outcomes are covered. A row with asked
  // set must carry an answer, because the loop dereferences it.
  const Case cases[] = {
      {"pos", true, true, true},   {"kitchen", true, false, false}, {"waiter", false, {}, false},
      {"kiosk", false, {}, false}, {"status-board", false, {}, false}, {"signage", false, {}, false},
      {"mobile-till", false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role.toStdString());
    bench.unpair();
    bench.answerPairingAs(c.role);
    // The spy listens to one state object, and every round ends by making a new one, so it is
    // created anew each time.
    QSignalSpy finished(state.get(), &SetupScreenState::finished);
    state->clear();
    type("123456");
    state->pair();
    // A failed pairing ends with busy off and a successful one with the session paired. Waiting
    // for either lets a failure show its error at once instead of running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return bench.session->isPaired() || !state->busy(); }));
    ASSERT_TRUE(bench.session->isPaired()) << state->error().toStdString();
    if (c.asked) {
      ASSERT_TRUE(waitUntil([&] { return bench.questions.asking(); }));
      EXPECT_EQ(bench.questions.title(), "Branch master?");
      EXPECT_EQ(bench.questions.noText(), "Not this one");
      EXPECT_EQ(bench.questions.yesText(), "Yes, make it master");
      EXPECT_TRUE(bench.questions.text().endsWith("\n\nExactly ONE device per branch should be the master."));
      // The device is paired by now, but finished is held back until the question is answered.
      EXPECT_EQ(finished.count(), 0);
      bench.questions.answer(*c.answer);
    } else {
      EXPECT_FALSE(bench.questions.asking());
    }
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(bench.session->isMaster(), c.master);
    EXPECT_EQ(bench.prefs->getBool("app.isMaster").value_or(false), c.master);
    // A page that stays shown stays busy until the gate replaces it.
    EXPECT_TRUE(state->busy());
    // A state that has paired stays busy, so the next role starts with a fresh one.
    state = std::make_unique<SetupScreenState>();
    state->setSession(bench.session.get());
    state->setQuestions(&bench.questions);
  }
}

TEST_F(SetupTest, TheQuestionIsStillAnsweredWhenThePageIsGone) {
  bench.answerPairingAs("pos");
  type("123456");
  state->pair();
  ASSERT_TRUE(waitUntil([&] { return bench.questions.asking(); }));
  // The gate replaces the set-up page with the till as soon as the pairing is announced.
  state.reset();
  // The answer must still reach the session, so the work waiting for it cannot depend on the state
  // object, which is already destroyed.
  bench.questions.answer(true);
  ASSERT_TRUE(waitUntil([&] { return bench.session->isMaster(); }));
}

TEST_F(SetupTest, MobileTillNeedsASignedInManager) {
  EXPECT_FALSE(state->managerSignedIn());
  state->enrolMobileTill();
  // Without a manager the call ends before it turns busy, and no request reaches the server.
  EXPECT_FALSE(state->busy());
  EXPECT_EQ(bench.requestCount("/api/admin/mobile-till"), 0);
}

TEST_F(SetupTest, ServerAddressIsNormalisedBySession) {
  EXPECT_EQ(state->cloudBase(), bench.cloud.baseUrl());
  state->saveServer("pos.example.com/");
  EXPECT_EQ(state->cloudBase(), "https://pos.example.com");
  EXPECT_EQ(bench.prefs->getString("app.serverBase"), std::optional<QString>("https://pos.example.com"));
  // An empty address drops the override and brings back the bench's own server.
  state->saveServer("");
  EXPECT_EQ(state->cloudBase(), bench.cloud.baseUrl());
  // A scheme that is already given is kept, plain http and port included.
  state->saveServer("http://127.0.0.1:9");
  EXPECT_EQ(state->cloudBase(), "http://127.0.0.1:9");
}

TEST(SetupText, LeadingExceptionIsRemoved) {
  EXPECT_EQ(SetupScreenState::screenText("Exception: Pairing failed (500)"), "Pairing failed (500)");
  EXPECT_EQ(SetupScreenState::screenText("Pairing failed (500)"), "Pairing failed (500)");
  // The word is removed only at the very start; further in, it belongs to the message.
  EXPECT_EQ(SetupScreenState::screenText("No Exception: here"), "No Exception: here");
}

}  // namespace
