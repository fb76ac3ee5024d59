// The rules behind the set-up screens: the three checks of the registration's first page, what the ready screen
// sums up, when a screen's request may go, and the registration flow's own bookkeeping (what it starts its waits
// with, what Back does).
#include "solin/solin_env.h"

#include "solin/screens/register_flow.h"
#include "solin/screens/setup_summary.h"
#include "solin/screens/solin_link.h"
#include "solin/screens/solin_colors.h"
#include "solin/screens/solin_request.h"
#include "ui/app_palette.h"

#include <QMetaProperty>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Five spellings of one number must end in the same "+447700900000": blanks and brackets go, and a
// leading 0, 44 or +44 (0) gives way to +44. What remains must have the length and the leading 7
// of a mobile, so the nine digits of "7700 90000" and the landline "0161 496 0000" give nullopt,
// not a partly tidied number.
TEST(SolinChecks, UkMobileNumbers) {
  const std::vector<std::pair<const char*, std::optional<QString>>> cases = {
      {"07700 900000", "+447700900000"},
      {"+44 7700 900000", "+447700900000"},
      {"447700900000", "+447700900000"},
      {"+44 (0)7700 900000", "+447700900000"},
      {"7700900000", "+447700900000"},
      {"7700 90000", std::nullopt},
      {"44770090000", std::nullopt},  // 11 digits beginning "44": the "44" stays, and it fails
      {"0161 496 0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(solinUkMobile(text), expected) << text;
}

TEST(SolinChecks, Postcodes) {
  // Blanks and tabs are dropped wherever they stand, letters are raised, and one blank is put back
  // before the last three characters: " L1  4D Q \t" becomes L14DQ and then "L1 4DQ". "L1 4DQQ"
  // fails because its last three, DQQ, do not begin with a digit.
  const std::vector<std::pair<const char*, std::optional<QString>>> cases = {
      {"l1 4dq", "L1 4DQ"},          {"sw1a1aa", "SW1A 1AA"},  {" L1  4D Q \t", "L1 4DQ"},
      {"EC1A 1BB", "EC1A 1BB"},       {"M1 1AE", "M1 1AE"},     {"12345", std::nullopt},
      {"L1 4DQQ", std::nullopt},      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(solinPostcode(text), expected) << text;
}

// Blanks around the address are forgiven but not inside it, there must be exactly one @, and the
// part after it needs a dot.
TEST(SolinChecks, EmailAddresses) {
  EXPECT_TRUE(solinEmailLooksRight("  joe@example.com  "));
  EXPECT_TRUE(solinEmailLooksRight("a.b+c@shop.co.uk"));
  EXPECT_FALSE(solinEmailLooksRight("joe@example"));
  EXPECT_FALSE(solinEmailLooksRight("jo e@example.com"));
  EXPECT_FALSE(solinEmailLooksRight("joe@@example.com"));
  EXPECT_FALSE(solinEmailLooksRight("a@b@c.com"));
  EXPECT_FALSE(solinEmailLooksRight(""));
}

// Only the id and the card fields are set. Leaving out mid gives the Dojo account whose MID is
// still to be added.
SolinAccount withCards(std::optional<QString> provider, std::optional<QString> mid = std::nullopt) {
  SolinAccount a;
  a.id = "acc";
  a.cardProvider = std::move(provider);
  a.dojoMid = std::move(mid);
  return a;
}

TEST(SolinSetupSummaryTest, Rows) {
  using S = SolinRowState;
  // The second argument says that the cards page was skipped, and it outranks the account: this
  // one has Dojo with a MID, yet its row reads "Later, in Settings". The last argument says
  // whether the phone was checked too, which changes only the wording of the first row here.
  const auto registered = SolinSetupSummary::registered(withCards("dojo", "1234"), true, "starter", false);
  EXPECT_EQ(registered.rows, (std::vector<SolinReadyRow>{{"Account", "E-mail checked", S::done},
                                                          {"Cards", "Later, in Settings", S::later},
                                                          {"Menu", "Starter menu, you set the prices", S::done},
                                                          {"Printer", "Later, in Settings", S::later}}));
  EXPECT_EQ(SolinSetupSummary::registered(std::nullopt, false, "vesko", true).rows[0].detail,
            "E-mail and phone checked");
  EXPECT_EQ(SolinSetupSummary::registered(std::nullopt, false, "vesko", true).rows[2],
            (SolinReadyRow{"Menu", "Vesko is on it, we will e-mail you", S::pending}));
  EXPECT_EQ(SolinSetupSummary::signedIn(withCards("other"), "").rows[0], (SolinReadyRow{"Account", "Signed in", S::done}));
  // A menu choice that is not recognised falls back to adding items on the till, and the row stays
  // open as later.
  EXPECT_EQ(SolinSetupSummary::signedIn(withCards("other"), "anything").rows[2],
            (SolinReadyRow{"Menu", "Add your items on the till", S::later}));

  // A row is done only when nothing is left to do for it: Dojo without a MID stays later, while
  // Zettle and "other" need nothing more. No account and an account without a provider read the
  // same.
  const std::vector<std::tuple<std::optional<SolinAccount>, bool, SolinReadyRow>> cards = {
      {std::nullopt, false, {"Cards", "Later, in Settings", S::later}},
      {withCards(std::nullopt), false, {"Cards", "Later, in Settings", S::later}},
      {withCards("zettle"), false, {"Cards", "Zettle", S::done}},
      {withCards("other"), false, {"Cards", "Your own card machine", S::done}},
      {withCards("dojo", "1234"), false, {"Cards", "Dojo MID saved", S::done}},
      {withCards("dojo"), false, {"Cards", "Dojo, add the MID in Settings", S::later}},
      {withCards("zettle"), true, {"Cards", "Later, in Settings", S::later}},
  };
  for (const auto& [account, skipped, row] : cards) EXPECT_EQ(SolinSetupSummary::cards(account, skipped), row);
  // forScreen hands out each row as a map, with the state as its name in text and not as the
  // enum's number.
  EXPECT_EQ(registered.forScreen()[1].toMap()["state"], "later");
}

class SolinFlowTest : public SolinTest {
 protected:
  // The link keeps what it is given from the base fixture. Being a member of the derived class, it
  // is destroyed before the base's members.
  SolinFlowTest() { link.setServices(SolinScreenServices{&session(), &mode(), &backup(), session_.get(), &prefs(), &clock, &log(), {}}); }
  // Fills the whole first page validly, so that a test can spoil one field and see only that one
  // reported. QObject::setProperty accepts an undeclared name as a dynamic property, so a misspelt
  // name here would show up only as a problem from validateShop.
  void fill(SolinRegisterState& s) {
    s.setProperty("businessName", "Joe's");
    s.chooseKind("cafe");
    s.setProperty("postcode", "L1 4DQ");
    s.setProperty("email", "joe@example.com");
    s.setProperty("phone", "07700900000");
    s.setProperty("password", "        ");  // eight blanks: the password is not trimmed
    s.setTerms(true);
  }
  SolinLink link{nullptr};
};

TEST_F(SolinFlowTest, TheWaitsStartAt30SecondsAndBackFollowsThePages) {
  SolinRegisterState flow;
  flow.setLink(&link);
  // A tick of a minute keeps the countdown from moving during the test, otherwise a wait could
  // already read 29 when it is compared with 30.
  flow.setProperty("tickMs", 60000);
  fill(flow);
  EXPECT_TRUE(flow.validateShop().isEmpty());
  // Seven characters, the blank included, is one too few, while the eight blanks from fill pass.
  flow.setProperty("password", "seven c");
  EXPECT_EQ(flow.validateShop().keys(), QStringList{"password"});
  flow.setProperty("password", "        ");

  cloud.respond("POST", "/api/solin/register/start", ScriptedResponse::json({{"registrationId", "r-1"},
                                                                              {"smsRequired", true}}));
  flow.sendCodes();
  // busy is set before sendCodes returns, not when the answer comes, which is what stops a second
  // tap from sending again.
  EXPECT_TRUE(flow.busy());
  ASSERT_TRUE(waitUntil([&] { return flow.page() == 1; }));
  EXPECT_EQ(flow.emailWait(), 30);
  EXPECT_EQ(flow.smsWait(), 30);
  EXPECT_TRUE(flow.smsRequired());

  int closes = 0;
  QObject::connect(&flow, &SolinRegisterState::closeRequested, [&closes] { ++closes; });
  flow.back();
  EXPECT_EQ(flow.page(), 0);
  // On the first page there is no page to go back to, so the gesture asks to close. The count of 1
  // also proves that back() from page 1 did not ask.
  flow.backGesture();
  EXPECT_EQ(closes, 1);
}

// The order of the checks matters: a running request refuses silently, then a problem is shown,
// and only then is the link looked at. So a wrong entry is reported even where there is no link.
TEST_F(SolinFlowTest, ARequestGoesOnlyWhenIdleCheckedAndLinked) {
  SolinLink unready{nullptr};
  struct Case {
    const char* name;
    bool busy;
    QString problem;
    SolinLink* link;
    bool goes;
    bool busyAfter;
    QString errorAfter;
    int told;
  };
  const std::vector<Case> cases = {
      {"goes: busy, the old error cleared", false, {}, &link, true, true, {}, 1},
      {"one already running", true, {}, &link, false, true, "old", 0},
      {"running wins over a problem", true, "Enter a code.", &link, false, true, "old", 0},
      {"a problem is shown", false, "Enter a code.", &link, false, false, "Enter a code.", 1},
      {"a problem is shown without a link too", false, "Enter a code.", nullptr, false, false, "Enter a code.", 1},
      {"no link", false, {}, nullptr, false, false, "old", 0},
      {"a link without the shop", false, {}, &unready, false, false, "old", 0},
  };
  for (const Case& c : cases) {
    // busy and error are passed by reference and changed by the call, so each row needs its own
    // fresh pair. Starting from "old" tells an error that was cleared from one left alone.
    bool busy = c.busy;
    QString error = QStringLiteral("old");
    int told = 0;
    const bool goes = solinRequestMayGo(busy, error, QPointer<SolinLink>(c.link), c.problem, [&told] { ++told; });
    EXPECT_EQ(goes, c.goes) << c.name;
    EXPECT_EQ(busy, c.busyAfter) << c.name;
    EXPECT_EQ(error, c.errorAfter) << c.name;
    EXPECT_EQ(told, c.told) << c.name;
  }
}

TEST(SolinColorsTest, EveryRoleIsAColourOfThePalette) {
  QSet<QRgb> palette;
  for (const auto& [name, argb] : AppPalette::table()) palette.insert(argb);
  const SolinColors colours;
  const QMetaObject* mo = colours.metaObject();
  // Without this a class with no properties of its own would pass, as the loop would have nothing
  // to check. Starting at propertyOffset leaves out QObject's own objectName, which is no colour.
  ASSERT_GT(mo->propertyCount(), mo->propertyOffset());
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
    const QColor c = mo->property(i).read(&colours).value<QColor>();
    // rgba() includes the alpha, so a palette colour at another opacity does not count as one of
    // the palette.
    EXPECT_TRUE(palette.contains(c.rgba())) << mo->property(i).name();
  }
}

}  // namespace
