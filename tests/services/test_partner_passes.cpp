// Partner passes: the verify call's messages against a fake cloud, the partner list, the rules of the discount
// reason and the allowance, and the daily ledger across midnight.
#include "core/platform/preferences.h"
#include "net/http_client.h"
#include "services/partner_passes.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kVerify = QStringLiteral("/api/device/partner/verify");
const QString kList = QStringLiteral("/api/device/partner/list");
const std::optional<QString> kToken = QStringLiteral("tok-1");

class PartnerTest : public DataTest {
 protected:
  // Each call builds a new object with limits of 500 ms, so no state passes between calls. The
  // temporary lives until the whole expression ends, which covers the await around it. A task kept
  // for later would outlive the object that made it.
  PartnerPasses passes() {
    PartnerPassesOptions o;
    o.verifyTimeoutMs = 500;
    o.listTimeoutMs = 500;
    return PartnerPasses(http, [this] { return cloud.baseUrl(); }, prefs(), o);
  }

  // Declared before the client and therefore destroyed after it, so the server is still there
  // while the client is taken down.
  FakeHttpServer cloud;
  NetworkHttpClient http;
};

// The code is passed as Json and not as text, so a test can supply one of any type or form. The
// partner given by default offers a daily amount and no percent.
Json accepted(Json memberCode, Json partner = {{"name", "Blue Cross"}, {"dailyAmount", 5}}) {
  return {{"member", {{"code", memberCode}, {"name", "Sam Hill"}}}, {"partner", partner}};
}

}  // namespace

TEST_F(PartnerTest, TheVerifyAnswerBecomesAMemberOrAMessage) {
  struct Case {
    const char* name;
    ScriptedResponse answer;
    std::optional<const char*> error;
    bool offline;
  };
  // The text shown is the answer's message, then its error, then a general line with the status.
  // Null and blanks count as missing, and a number is turned into text. 502, 503 and 504 mean
  // offline whatever the body says, while a 500 with a message is shown as it is.
  const Case cases[] = {
      {"accepted", ScriptedResponse::json(accepted("ABCDEFGHJK")), std::nullopt, false},
      {"404 with a message", ScriptedResponse::json({{"message", "No such pass."}}, 404), "No such pass.", false},
      {"error when the message is null", ScriptedResponse::json({{"message", nullptr}, {"error", "Expired"}}, 410), "Expired", false},
      {"a message of blanks", ScriptedResponse::json({{"message", "  "}}, 400), "The pass could not be checked (400).", false},
      {"404 with HTML", ScriptedResponse::text("<html>no</html>", 404), "The pass could not be checked (404).", false},
      {"503 with HTML", ScriptedResponse::text("<html>down</html>", 503), "Partner passes need the internet. Try again in a moment.", true},
      {"502 with JSON", ScriptedResponse::json({{"message", "gateway"}}, 502), "Partner passes need the internet. Try again in a moment.", true},
      {"504 with JSON", ScriptedResponse::json({{"message", "gateway"}}, 504), "Partner passes need the internet. Try again in a moment.", true},
      {"500 with JSON", ScriptedResponse::json({{"message", "Server fault"}}, 500), "Server fault", false},
      {"200 without a partner", ScriptedResponse::json({{"member", {{"code", "ABCDEFGHJK"}}}}), "The pass could not be checked (200).", false},
      {"200 whose message is a number", ScriptedResponse::json({{"message", 12}}, 200), "12", false},
  };
  for (const Case& c : cases) {
    cloud.queue("POST", kVerify, c.answer);
    const PartnerVerification v = await(passes().verify(kToken, QStringLiteral("ABCDEFGHJK")));
    // The optional values are compared as they are, so a missing error and an empty one are not
    // the same. Together with the check on member below, this means a result holds either a member
    // or an error, not both.
    EXPECT_EQ(v.error, c.error ? std::optional<QString>(QString::fromUtf8(*c.error)) : std::nullopt) << c.name;
    EXPECT_EQ(v.offline, c.offline) << c.name;
    EXPECT_EQ(v.member.has_value(), !c.error) << c.name;
  }

  const RecordedRequest r = cloud.requestsTo("POST", kVerify).front();
  // The whole body is compared, so nothing but the scanned text may be sent. The loop below does
  // the same for the headers: the device token is the only one starting with x- that goes along.
  EXPECT_EQ(r.json(), (Json{{"scan", "ABCDEFGHJK"}}));
  EXPECT_EQ(r.header("content-type"), QByteArray("application/json"));
  EXPECT_EQ(r.header("x-device-token"), QByteArray("tok-1"));
  for (const auto& [name, value] : r.headerList)
    EXPECT_FALSE(name.startsWith("x-") && name != "x-device-token") << name.toStdString();
}

TEST_F(PartnerTest, AnAcceptedPassReadsItsOfferLoosely) {
  // The offer is read more loosely here than in the partner list: the text "12.5" becomes 12.5. A
  // boolean is still not a number, so true gives 0 and not 1.
  cloud.queue("POST", kVerify, ScriptedResponse::json(accepted("ABCDEFGHJK", {{"name", "Blue Cross"}, {"percent", "12.5"}, {"dailyAmount", true}})));
  const PartnerVerification v = await(passes().verify(kToken, QStringLiteral("x")));
  ASSERT_TRUE(v.member);
  EXPECT_EQ(v.member->code, QStringLiteral("ABCDEFGHJK"));
  EXPECT_EQ(v.member->name, QStringLiteral("Sam Hill"));
  EXPECT_EQ(v.member->partnerName, QStringLiteral("Blue Cross"));
  EXPECT_EQ(v.member->percent, 12.5);
  EXPECT_EQ(v.member->dailyAmount, 0);
}

TEST_F(PartnerTest, TheCodeFallsBackToTheScannedPassInCapitals) {
  // The code in this answer contains a blank and is not usable, so the scan has to supply one: it
  // is trimmed, its last part after the colons is taken, and that is put in capitals.
  cloud.respond("POST", kVerify, ScriptedResponse::json(accepted("bad code")));
  const PartnerVerification scanned = await(passes().verify(kToken, QStringLiteral("  DERAVEZOZUV:vip:bluecross:abcdefghjk ")));
  ASSERT_TRUE(scanned.member);
  EXPECT_EQ(scanned.member->code, QStringLiteral("ABCDEFGHJK"));

  // "hello" holds no usable code either. Without one the pass could not be recorded, so the
  // accepted answer becomes an error, but not an offline one, since the cloud did reply.
  const PartnerVerification neither = await(passes().verify(kToken, QStringLiteral("hello")));
  EXPECT_EQ(neither.error, QStringLiteral("This pass could not be recorded. Try again."));
  EXPECT_FALSE(neither.offline);
}

TEST_F(PartnerTest, NoTokenOrNoAnswer) {
  const PartnerVerification unpaired = await(passes().verify(std::nullopt, QStringLiteral("x")));
  EXPECT_EQ(unpaired.error, QStringLiteral("This screen is not paired."));
  EXPECT_FALSE(unpaired.offline);
  EXPECT_EQ(await(passes().verify(QString(), QStringLiteral("x"))).error, QStringLiteral("This screen is not paired."));
  // A missing token and an empty one are both refused before anything is sent, so the server has
  // seen no request up to this point.
  EXPECT_EQ(cloud.requestCount(), 0);

  // The answer itself would be accepted, but 2000 ms is beyond the limit of 500 ms set in
  // passes(), so the late result is reported as offline.
  cloud.respond("POST", kVerify, ScriptedResponse::json(accepted("ABCDEFGHJK")).delay(2000));
  const PartnerVerification late = await(passes().verify(kToken, QStringLiteral("x")));
  EXPECT_EQ(late.error, QStringLiteral("Partner passes need the internet. Try again in a moment."));
  EXPECT_TRUE(late.offline);
}

TEST_F(PartnerTest, ThePartnerListKeepsNamedPartnersThatGiveAPercent) {
  cloud.queue("GET", kList, ScriptedResponse::json({{"partners", {{{"key", "bc"}, {"name", "Blue Cross"}, {"percent", 10}},
                                                                  {{"key", "nn"}, {"percent", 15}},
                                                                  {{"key", "zero"}, {"name", "Zero"}, {"percent", 0}},
                                                                  {{"key", "none"}, {"name", "No percent"}},
                                                                  "junk",
                                                                  {{"key", 7}, {"name", "Seven"}, {"percent", 7.5}}}}}));
  const QList<VenuePartner> list = await(passes().venuePartners(kToken));
  // Two of six entries remain. The others lack a name, give 0 percent, give no percent or are not
  // maps. The numeric key 7 is kept as the text "7".
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].key, QStringLiteral("bc"));
  EXPECT_EQ(list[1].key, QStringLiteral("7"));
  EXPECT_EQ(list[1].percent, 7.5);
  EXPECT_EQ(cloud.lastRequest().headerList.size() > 0, true);
  EXPECT_EQ(cloud.lastRequest().header("x-device-token"), QByteArray("tok-1"));

  // Each of these gives an empty list and no error: a percent sent as text, a good body with
  // status 201 instead of 200, partners that are not a list, and a body that is not JSON.
  for (const ScriptedResponse& answer :
       {ScriptedResponse::json({{"partners", {{{"name", "A"}, {"percent", "10"}}}}}),
        ScriptedResponse::json({{"partners", {{{"name", "A"}, {"percent", 10}}}}}, 201),
        ScriptedResponse::json({{"partners", "A"}}), ScriptedResponse::text("oops")}) {
    cloud.queue("GET", kList, answer);
    EXPECT_TRUE(await(passes().venuePartners(kToken)).isEmpty());
  }
  const int asked = cloud.requestCount();
  EXPECT_TRUE(await(passes().venuePartners(std::nullopt)).isEmpty());
  EXPECT_EQ(cloud.requestCount(), asked);
}

TEST(PartnerRules, ReasonsOffersAndFaceValues) {
  // The second value is the daily amount and the last the percent, so this member begins with an
  // allowance of 5 and no percent. The lines below change one value at a time.
  PartnerMember m{QStringLiteral("ABCDEFGHJK"), 5, QStringLiteral("Sam Hill"), QStringLiteral("Blue Cross"), 0};
  EXPECT_EQ(partnerReason(m), QStringLiteral("Blue Cross £5 #ABCDEFGHJK · Sam Hill"));
  m.dailyAmount = 7.5;
  EXPECT_EQ(partnerReason(m), QStringLiteral("Blue Cross £7.50 #ABCDEFGHJK · Sam Hill"));
  m.dailyAmount = 0;
  m.percent = 12.5;
  EXPECT_EQ(partnerReason(m), QStringLiteral("Blue Cross 12.5% #ABCDEFGHJK · Sam Hill"));
  m.percent = 15;
  EXPECT_EQ(partnerReason(m), QStringLiteral("Blue Cross 15% #ABCDEFGHJK · Sam Hill"));
  EXPECT_TRUE(partnerGivesSomething(m));
  m.percent = 0;
  // 0.004 is less than half a penny and rounds to nothing, so the pass counts as giving nothing
  // although the amount is above zero.
  m.dailyAmount = 0.004;
  EXPECT_FALSE(partnerGivesSomething(m));

  // Amounts are rounded to pence first and lose the decimals when they are whole, so 4.999 becomes
  // £5. 2.675 is stored slightly below its written value and so becomes £2.67.
  EXPECT_EQ(allowancePounds(4.999), QStringLiteral("£5"));
  EXPECT_EQ(allowancePounds(10), QStringLiteral("£10"));
  EXPECT_EQ(allowancePounds(2.675), QStringLiteral("£2.67"));

  // The face value is read back from the reason text, so this parser and partnerReason() must
  // change together. It needs a pound amount followed by a valid code of ten characters: eleven,
  // or a 1 among them, gives no value. The name after the code may be missing.
  EXPECT_EQ(allowanceFaceValue(QStringLiteral("Blue Cross £5 #ABCDEFGHJK · Sam Hill")), 5.0);
  EXPECT_EQ(allowanceFaceValue(QStringLiteral("Blue Cross £7.50 #ABCDEFGHJK")), 7.5);
  EXPECT_EQ(allowanceFaceValue(QStringLiteral("Blue Cross 15% #ABCDEFGHJK · Sam Hill")), std::nullopt);
  EXPECT_EQ(allowanceFaceValue(QStringLiteral("Blue Cross £5 #ABCDEFGHJKX · Sam")), std::nullopt);
  EXPECT_EQ(allowanceFaceValue(QStringLiteral("Blue Cross £5 #ABCDEFGHJ1 · Sam")), std::nullopt);
  EXPECT_FALSE(isAllowanceReason(QStringLiteral("Staff 10%")));
  EXPECT_TRUE(isAllowanceReason(QStringLiteral("Blue Cross £5 #ABCDEFGHJK")));

  // The discount is the smaller of the bill and the allowance, rounded to pence. 3.005 goes up to
  // 3.01 here, while allowancePounds() takes 2.675 down, so the two roundings cannot be swapped
  // for one another.
  EXPECT_EQ(allowanceOff(3.2, 5), 3.2);
  EXPECT_EQ(allowanceOff(12, 5), 5);
  EXPECT_EQ(allowanceOff(0, 5), 0);
  EXPECT_EQ(allowanceOff(5, 0.004), 0);
  EXPECT_EQ(allowanceOff(3.005, 5), 3.01);

  // An allowance already on the bill is reported first, whatever reason is passed along. No value
  // means that the pass may be used.
  EXPECT_EQ(allowanceRefusal(true, QStringLiteral("x")), QStringLiteral("This bill already has today's allowance."));
  EXPECT_EQ(allowanceRefusal(false, QStringLiteral("Staff 10%")),
            QStringLiteral("This bill already has a discount (Staff 10%). Take it off first, then scan the pass again."));
  EXPECT_EQ(allowanceRefusal(false, std::nullopt), std::nullopt);

  EXPECT_EQ(sweepableCode(QStringLiteral(" ABCDEFGHJK "), std::nullopt), QStringLiteral("ABCDEFGHJK"));
  EXPECT_EQ(sweepableCode(QStringLiteral("ABCDEFGHJI"), QStringLiteral("zzzzzzzzzz")), QStringLiteral("ZZZZZZZZZZ"));
  EXPECT_EQ(sweepableCode(QStringLiteral("abcdefghjk"), std::nullopt), std::nullopt);
  EXPECT_EQ(sweepableCode(QString(), QStringLiteral("ABCDEFGHJO")), std::nullopt);
}

TEST_F(PartnerTest, TheLedgerForgetsYesterdaysPassesAtMidnight) {
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(23, 30)));
  AllowanceLedger ledger(prefs(), clock);
  EXPECT_FALSE(await(ledger.spentHereToday(QStringLiteral("ABCDEFGHJK"))));
  await(ledger.noteSpent(QStringLiteral("ABCDEFGHJK")));
  // The same code is noted twice on purpose: the stored list below holds it once. That text is
  // compared exactly, so the order of its keys and the absence of blanks matter.
  await(ledger.noteSpent(QStringLiteral("ABCDEFGHJK")));
  await(ledger.noteSpent(QStringLiteral("ZZZZZZZZZZ")));
  EXPECT_TRUE(await(ledger.spentHereToday(QStringLiteral("ABCDEFGHJK"))));
  EXPECT_EQ(prefs().getString(AllowanceLedger::kPrefsKey),
            QStringLiteral("{\"day\":\"2026-03-02\",\"codes\":[\"ABCDEFGHJK\",\"ZZZZZZZZZZ\"]}"));

  // Half past midnight (before the trading day turns at 4): a new calendar day.
  clock.advance(60 * 60 * 1000);
  // Asking compares the stored day with the clock, so the old codes stop counting before anything
  // is rewritten. The next note then replaces the whole record, which is why the first code is
  // gone from it.
  EXPECT_FALSE(await(ledger.spentHereToday(QStringLiteral("ABCDEFGHJK"))));
  await(ledger.noteSpent(QStringLiteral("ZZZZZZZZZZ")));
  EXPECT_EQ(prefs().getString(AllowanceLedger::kPrefsKey),
            QStringLiteral("{\"day\":\"2026-03-03\",\"codes\":[\"ZZZZZZZZZZ\"]}"));

  // What cannot be read counts as not spent, and is replaced by the next note.
  prefs().setString(AllowanceLedger::kPrefsKey, QStringLiteral("{broken"));
  EXPECT_FALSE(await(ledger.spentHereToday(QStringLiteral("ZZZZZZZZZZ"))));
  await(ledger.noteSpent(QStringLiteral("ABCDEFGHJK")));
  EXPECT_TRUE(await(ledger.spentHereToday(QStringLiteral("ABCDEFGHJK"))));
}
