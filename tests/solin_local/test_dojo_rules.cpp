// The Dojo client's plain rules, as tables: which references are the shop's, identifiers and amounts, the
// provider's machines, sessions and intents as the till reads them, receipts, the provider's words and the
// refusal texts, keys and the merchant-id check.

#include "solin/local/dojo_local.h"
#include "solin/local/dojo_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The references below are built on this base, as `/payment-intents/<intent>#<session>` for a sale
// and `/terminal-sessions/<session>#<session>` for a refund. The `.test` ending is reserved for
// testing, so the name belongs to no real host.
const QString kBase = QStringLiteral("https://api.dojo.test");

// Expected values go through the parser too, so the tables compare parsed values and the line
// breaks and indents inside the raw strings don't matter.
Json j(const char* text) { return Json::parse(text); }

TEST(DojoRules, TheApiBaseIsHttpsAndAHostOnly) {
  struct Case {
    const char* text;
    std::optional<QString> base;
  } cases[] = {
      {"https://api.dojo.tech", QStringLiteral("https://api.dojo.tech")},
      {" https://API.Dojo.tech/ ", QStringLiteral("https://api.dojo.tech")},
      {"https://127.0.0.1:8443", QStringLiteral("https://127.0.0.1:8443")},
      {"http://api.dojo.tech", std::nullopt},
      {"https://api.dojo.tech/v1", std::nullopt},
      {"https://api.dojo.tech?x=1", std::nullopt},
      {"https://user:pw@api.dojo.tech", std::nullopt},
      {"https://", std::nullopt},
      {"api.dojo.tech", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dojo::apiBase(QString::fromUtf8(c.text)), c.base) << c.text;
}

TEST(DojoRules, OnlyTheShopsOwnReferencesAreOwned) {
  // 129 characters is one more than an id may have and 128 is the longest accepted. The table
  // tries the long one on each side of the `#`, so both halves are held to the limit.
  const QString longId(129, QLatin1Char('a'));
  const QString longestId(128, QLatin1Char('a'));
  struct Case {
    QString at;
    bool owned;
  } cases[] = {
      {kBase + "/payment-intents/pi_1#ts_1", true},
      {kBase + "/terminal-sessions/ts_1#ts_1", true},
      {kBase + "/payment-intents/pi_1", true},
      {kBase + "/payment-intents/" + longestId + "#" + longestId, true},
      {"https://evil.test/payment-intents/pi_1#ts_1", false},
      {"https://api.dojo.test.evil.test/payment-intents/pi_1#ts_1", false},
      {"https://api.dojo.test@evil.test/payment-intents/pi_1#ts_1", false},
      {"http://api.dojo.test/payment-intents/pi_1#ts_1", false},
      {kBase + "/payment-intents/pi_1?expand=all#ts_1", false},
      {kBase + "/payment-intents/../terminals#ts_1", false},
      {kBase + "/payment-intents/pi_1%2F..%2Fterminals#ts_1", false},
      {kBase + "/payment-intents/" + longId + "#ts_1", false},
      {kBase + "/payment-intents/pi_1#" + longId, false},
      {kBase + "/payment-intents/pi_1#ts_1/cancel", false},
      {kBase + "/terminals#ts_1", false},
      {kBase + "/payment-intents/pi_1/capture#ts_1", false},
      {kBase + "/", false},
      {kBase, false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dojo::ownsAt(kBase, c.at), c.owned) << c.at.toStdString();
  // A base with a port owns that port only.
  EXPECT_TRUE(dojo::ownsAt("https://127.0.0.1:8443", "https://127.0.0.1:8443/terminal-sessions/ts_1#ts_1"));
  // The port counts as part of the base: the same host on 9443 is a different server from the one
  // on 8443.
  EXPECT_FALSE(dojo::ownsAt("https://127.0.0.1:8443", "https://127.0.0.1:9443/terminal-sessions/ts_1#ts_1"));
  // Every string starts with the empty string, so with no base set a bare prefix test would accept
  // any reference that begins with a known path. An empty base has to own nothing.
  EXPECT_FALSE(dojo::ownsAt("", "/terminal-sessions/ts_1#ts_1"));
}

// Two checks run over one table. A machine's id is held to stricter lengths than a general id: "a"
// is an id but too short for a machine, while the four characters of "tm_1" will do. Letters
// outside ASCII, spaces, dots and slashes fail both.
TEST(DojoRules, IdsSessionsAndIntentsOfAReference) {
  struct Case {
    const char* text;
    bool id;
    bool terminal;
  } ids[] = {{"a", true, false},          {"tm_1", true, true},  {"T-100", true, true},
             {"", false, false},          {"ts 1", false, false}, {"ts.1", false, false},
             {"ts/1", false, false},      {"ć123", false, false}};
  for (const Case& c : ids) {
    EXPECT_EQ(dojo::isId(QString::fromUtf8(c.text)), c.id) << c.text;
    EXPECT_EQ(DojoLocal::isTerminalId(QString::fromUtf8(c.text)), c.terminal) << c.text;
  }
  // 64 characters is the upper bound for a machine's id, half of what a reference's id may have.
  EXPECT_TRUE(DojoLocal::isTerminalId(QString(64, QLatin1Char('t'))));
  EXPECT_FALSE(DojoLocal::isTerminalId(QString(65, QLatin1Char('t'))));

  // The session is what follows the first `#`. A reference without one gives an empty string,
  // which callers must tell apart from a real session.
  EXPECT_EQ(DojoLocal::sessionOf(kBase + "/payment-intents/pi_1#ts_1"), "ts_1");
  EXPECT_EQ(DojoLocal::sessionOf(kBase + "/payment-intents/pi_1"), "");
  // The split is at the first `#` only, so a later one stays in the result.
  EXPECT_EQ(DojoLocal::sessionOf("a#b#c"), "b#c");
  // The intent is the path segment after `/payment-intents/`, ending at the next `#` or `/`. A
  // refund's reference has no such segment, so its intent reads as empty.
  EXPECT_EQ(DojoLocal::intentOf(kBase + "/payment-intents/pi_1#ts_1"), "pi_1");
  EXPECT_EQ(DojoLocal::intentOf(kBase + "/payment-intents/pi-9/x"), "pi-9");
  EXPECT_EQ(DojoLocal::intentOf(kBase + "/terminal-sessions/ts_1#ts_1"), "");
  // The builders must agree with the readers above: `sessionOf` finds ts_1 in both forms. A refund
  // has no intent of its own to name, so its session stands in the path and again after the `#`.
  EXPECT_EQ(dojo::saleAt(kBase, "pi_1", "ts_1"), kBase + "/payment-intents/pi_1#ts_1");
  EXPECT_EQ(dojo::refundAt(kBase, "ts_1"), kBase + "/terminal-sessions/ts_1#ts_1");
}

TEST(DojoRules, AmountsInMinorUnits) {
  struct Case {
    double amount;
    std::int64_t minor;
  } cases[] = {{12.5, 1250}, {19.99, 1999}, {0.125, 13}, {1.005, 100}, {-2.345, -235}, {0, 0}, {1e300, INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(dojo::minor(c.amount), c.minor) << c.amount;
  // An empty currency falls back to GBP.
  EXPECT_EQ(dojo::amountObject(1250, ""), j(R"({"value":1250,"currencyCode":"GBP"})"));
  EXPECT_EQ(dojo::amountObject(5, "EUR"), j(R"({"value":5,"currencyCode":"EUR"})"));
}

// The provider's words are looked for in `detail`, then `message`, then `title`, with a capital
// first letter accepted as well. A blank field is passed over, so "  " in `detail` lets `Message`
// speak. Trailing dots are cut because the refusal texts add their own punctuation, and a body
// that is not an object yields no words.
TEST(DojoRules, TheProvidersWordsAndRefusals) {
  struct Said {
    const char* body;
    const char* words;
  } said[] = {{R"({"detail":"Amount too small."})", "Amount too small"},
              {R"({"detail":"  ","Message":"Bad terminal..."})", "Bad terminal"},
              {R"({"title":"Conflict","message":"Busy"})", "Busy"},
              {R"({"Title":"Only a title"})", "Only a title"},
              {R"({"errors":{"x":["y"]}})", ""},
              {R"(["detail"])", ""},
              {R"("text")", ""}};
  for (const Said& c : said) EXPECT_EQ(dojo::said(j(c.body)), QString::fromUtf8(c.words)) << c.body;

  // The tail brings its own full stop, so "Amount too small." has to lose its dot before it is
  // joined on. Without any words the colon goes too, and the tail follows "(400)" directly.
  const QString tail = ". Nothing was taken on the card. Check the amount and the card machine, then try again.";
  EXPECT_EQ(dojo::badRequest(""), "Dojo refused the request as invalid (400)" + tail);
  EXPECT_EQ(dojo::badRequest("Amount too small"), "Dojo refused the request as invalid (400): Amount too small" + tail);

  const QString key = "Dojo did not accept this shop's API key. Check the key under Card machine.";
  // One status reads differently by what was asked for. 404 means a refused intent in one column
  // and a machine that is off or offline in the next. 422 is a busy machine for a session, but for
  // a cancel it means the card was already presented and the payment carries on. 401 and 403 point
  // at the key and drop the provider's words, so "Nope" appears nowhere. A 500 passes "Down" on
  // for intents and sessions, but not for a cancel.
  struct Refusal {
    int status;
    const char* said;
    QString intent;
    QString session;
    QString cancel;
  } refusals[] = {
      {400, "Bad", dojo::badRequest("Bad"), dojo::badRequest("Bad"),
       "Dojo refused the cancel as invalid (400): Bad. Check the card machine screen."},
      {400, "", dojo::badRequest(""), dojo::badRequest(""), "Dojo refused the cancel as invalid (400). Check the card machine screen."},
      {401, "", key, key, "The card machine did not take the cancel (401)."},
      {403, "Nope", key, key, "The card machine did not take the cancel (403)."},
      {404, "", "Dojo refused the payment intent (404).",
       "Card machine T100 is unavailable. Check it is switched on and online.", "The card machine did not take the cancel (404)."},
      {409, "", "Dojo refused the payment intent (409).",
       "Card machine T100 is busy. Finish or close what is on its screen, then try again.",
       "The card machine did not take the cancel (409)."},
      {422, "x", "x", "Card machine T100 is busy. Finish or close what is on its screen, then try again.",
       "The card machine could not cancel. The card has already been presented, so the payment carries on."},
      {500, "Down", "Down", "Down", "The card machine did not take the cancel (500)."},
      {503, "", "Dojo refused the payment intent (503).", "The card machine refused it (503).",
       "The card machine did not take the cancel (503)."},
      {200, "", "Dojo refused the payment intent (200).", "The card machine refused it (200).",
       "The card machine did not take the cancel (200)."},
  };
  for (const Refusal& c : refusals) {
    // Three expectations share each row, and the status in the trace tells which row failed.
    SCOPED_TRACE(c.status);
    EXPECT_EQ(dojo::intentRefusal(c.status, c.said), c.intent);
    // The machine's name is used just in the 404, 409 and 422 texts; the other refusals do not
    // depend on it.
    EXPECT_EQ(dojo::sessionRefusal(c.status, c.said, "T100"), c.session);
    EXPECT_EQ(dojo::cancelRefusal(c.status, c.said), c.cancel);
  }
}

// `tpi` is the name the till uses and `apiId` the provider's id. A missing or empty `tid`, or
// `properties` of the wrong kind, makes `tpi` fall back to the id.
TEST(DojoRules, TheMachineList) {
  const Json listed = Json(dojo::terminalList(j(R"([
      {"id":"tm_1","status":"Available","properties":{"tid":"T100"},"updatedAt":"2026-01-15T11:00:00Z"},
      {"id":"tm_2","status":"InUse","properties":{}},
      {"id":"tm_3","status":"Offline","properties":{"tid":""}},
      {"id":"tm_4","status":"PoweredDown","properties":{"tid":"T400"}},
      {"status":"Available","properties":{"tid":"T500"}},
      {"id":"","status":"Available"},
      {"properties":"x","status":7,"id":"tm_7"},
      "not a machine"])")));
  // Eight entries go in and six come out. The one with neither a tid nor an id is dropped, as is
  // the one that is not an object, while T500 stays with an empty `apiId`. InUse becomes BUSY;
  // other statuses are upper-cased, even the number 7, which is read as text.
  EXPECT_EQ(listed, j(R"([
      {"tpi":"T100","apiId":"tm_1","status":"AVAILABLE","name":"","updatedAt":"2026-01-15T11:00:00Z"},
      {"tpi":"tm_2","apiId":"tm_2","status":"BUSY","name":"","updatedAt":null},
      {"tpi":"tm_3","apiId":"tm_3","status":"OFFLINE","name":"","updatedAt":null},
      {"tpi":"T400","apiId":"tm_4","status":"POWEREDDOWN","name":"","updatedAt":null},
      {"tpi":"T500","apiId":"","status":"AVAILABLE","name":"","updatedAt":null},
      {"tpi":"tm_7","apiId":"tm_7","status":"7","name":"","updatedAt":null}])"));
  // Just a bare array counts as a list. An object wrapped round one gives an empty list and no
  // error.
  EXPECT_TRUE(dojo::terminalList(j(R"({"terminals":[]})")).empty());
  EXPECT_EQ(dojo::terminalStatus(""), "UNKNOWN");
}

// Emphasis must be the boolean true, so "yes" gives no BOLD, and only SizeHeader1 doubles the
// height. Left is the default and writes no `align` field. A text line without a value is kept as
// an empty line, and a number is turned into text.
TEST(DojoRules, CardReceiptLines) {
  const Json lines = j(R"([
      {"lineType":"Text","text":{"value":"CARD SALE","emphasisBold":true,"size":"SizeHeader1","align":"AlignCenter"}},
      {"lineType":"Text","text":{"value":"£12.50","align":"AlignRight"}},
      {"lineType":"Text","text":{"emphasisBold":"yes","size":"SizeHeader2","align":"AlignLeft"}},
      {"lineType":"Text","text":{"value":1234,"size":"SizeHeader1"}},
      {"lineType":"NewLine"},
      {"lineType":"SingleLineSeperator"},
      {"lineType":"DoubleLineSeperator"},
      {"lineType":"SingleLineSeparator"},
      {"lineType":"Image","image":"..."},
      "junk", 7, null])");
  // Seven of the twelve entries survive. Line kinds are matched by exact spelling:
  // "SingleLineSeperator" becomes a separator while "SingleLineSeparator" is dropped, as are
  // images and entries that are not objects.
  EXPECT_EQ(dojo::cardReceipt(lines), j(R"([
      {"type":"TEXT","value":"CARD SALE","format":["BOLD","DOUBLE_HEIGHT"],"align":"center"},
      {"type":"TEXT","value":"£12.50","format":[],"align":"right"},
      {"type":"TEXT","value":"","format":[]},
      {"type":"TEXT","value":"1234","format":["DOUBLE_HEIGHT"]},
      {"type":"CARRIAGE_RETURN","value":"","format":[]},
      {"type":"LINE_SEPARATOR_SINGLE","value":"","format":[]},
      {"type":"LINE_SEPARATOR_DOUBLE","value":"","format":[]}])"));
  EXPECT_EQ(dojo::cardReceipt(j(R"({"lines":[]})")), Json::array());
}

// A session read, its intent status looked up as given.
struct SessionCase {
  const char* name;
  // The pointers in a row refer to the constants further down. These have static storage, so the
  // text outlives the parameter objects.
  const char* session;
  // What a lookup of the sale's intent gave, or "" when there was none, which the read reports as
  // a null `intentStatus`.
  const char* intentStatus;
  const char* read;  // the fields compared
  // Whether the caller is told to delete the intent as well. In the table this is so only for a
  // cancelled sale whose intent id is usable.
  bool deletes;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// `SessionCase`. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds nothing; it only gives TEST_P its parameter type.
class SessionMapping : public ::testing::TestWithParam<SessionCase> {};

TEST_P(SessionMapping, ReadsAsTheTillExpects) {
  const SessionCase& c = GetParam();
  const dojo::SessionRead r = dojo::readSession("ts_1", j(c.session), QString::fromUtf8(c.intentStatus));
  const Json want = j(c.read);
  // Only the fields a row names are compared, so each row lists what matters to it. The "(absent)"
  // default keeps a missing field apart from a null one: a row that expects null fails when the
  // field is not there.
  for (const auto& [key, value] : want.items())
    EXPECT_EQ(r.read.value(key, Json("(absent)")), value) << key;
  EXPECT_EQ(r.deleteIntent, c.deletes);
  // The reference is the session id passed in; none of the session bodies carries one.
  EXPECT_EQ(r.read["ref"], "ts_1");
}

// A fragment without outer braces, made to be placed inside an object by `session()`.
const char* kSale = R"("details":{"sessionType":"Sale","sale":{"paymentIntentId":"pi_1"}})";

// `more` is pasted straight after the details, so it must start with a comma and hold whole JSON
// members, or the parse fails.
std::string session(const char* status, const char* more = "") {
  return std::string("{\"status\":\"") + status + "\"," + kSale + more + "}";
}

// The two receipts differ on purpose: the first yields CARRIAGE_RETURN and the customer's
// LINE_SEPARATOR_SINGLE, so the row shows that `receipt` wins when both are there. The next
// constant leaves it out to reach the fallback.
const std::string kCaptured = session("Captured", R"(,"paymentDetails":{"authCode":"A1","amount":{"value":1250},
    "card":{"cardType":"VISA","last4PAN":"4242"}},"receipt":{"lines":[{"lineType":"NewLine"}]},
    "customerReceipt":{"lines":[{"lineType":"SingleLineSeperator"}]})");
const std::string kCapturedBare = session("Captured", R"(,"customerReceipt":{"lines":[{"lineType":"SingleLineSeperator"}]})");
// Fields of the wrong kind are not converted: the text "12.50" reads as amount 0 and a card that
// is a string as null, yet the sale still counts as approved.
const std::string kCapturedOdd = session("Captured", R"(,"paymentDetails":{"amount":{"value":"12.50"},"card":"x"})");
const std::string kSign = session("SignatureVerificationRequired");
const std::string kDeclined = session("Declined");
const std::string kCanceled = session("Canceled");
// Both spellings of the status must lead to CANCELLED and to the intent's deletion.
const std::string kCancelled = session("Cancelled");
const std::string kExpired = session("Expired");
const std::string kCancelReq = session("CancelRequested");
// The events are in order and the last one decides what is shown, here PIN_ENTRY and not
// PRESENT_CARD.
const std::string kPin = session("Initiated", R"(,"notificationEvents":[{"notificationType":"PresentCard"},{"notificationType":"EnterPin"}])");
// A notification that is not known must not blank the screen; the status Initiated then decides,
// giving TRANSACTION_STARTED.
const std::string kNoNote = session("Initiated", R"(,"notificationEvents":[{"notificationType":"Dancing"}])");
const std::string kConnecting = session("InitiateRequested", R"(,"notificationEvents":[])");
const std::string kAccepted = session("SignatureVerificationAccepted");
const std::string kRejected = session("SignatureVerificationRejected");
const std::string kAuthorized = session("Authorized");
// A status without a showing of its own. The notification table below builds on it, so whatever is
// shown there can come from the notification alone.
const std::string kOdd = session("Floating");
const char* kRefund = R"({"status":"Captured","details":{"sessionType":"MatchedRefund","matchedRefund":{"paymentIntentId":"pi_1"}},
    "paymentDetails":{"amount":{"value":500}}})";
// An unlinked refund names no intent. Its row still passes "Captured" as the intent's status, and
// the result must stay TIMED_OUT: only a sale can be rescued from expiry that way.
const char* kUnlinked = R"({"status":"Expired","details":{"sessionType":"UnlinkedRefund"}})";
// The intent named here is that of the sale being refunded, so cancelling the refund must leave it
// alone.
const char* kCanceledRefund = R"({"status":"Canceled","details":{"sessionType":"MatchedRefund","matchedRefund":{"paymentIntentId":"pi_1"}}})";
// The slash makes "pi/1" no valid id. The read still reports it as given, but no deletion is asked
// for with it.
const char* kCanceledNoIntent = R"({"status":"Canceled","details":{"sessionType":"Sale","sale":{"paymentIntentId":"pi/1"}}})";
const char* kEmpty = R"({})";

// An expired session does not settle a sale; the intent's status does. Captured or Authorized
// turns it into a success, Deleted or Canceled into CANCELLED, and Created leaves TIMED_OUT.
// `showing` and `finished` are separate answers too: a rejected signature shows DECLINED and an
// authorised session shows APPROVED while both are still unfinished, so the outcome must be taken
// from `finished` and `ok`.
INSTANTIATE_TEST_SUITE_P(
    DojoRules, SessionMapping,
    ::testing::Values(
        SessionCase{"captured", kCaptured.c_str(), "Captured",
                    R"({"finished":true,"ok":true,"result":"SUCCESSFUL","showing":"APPROVED","intentStatus":"Captured",
                        "auth":"A1","card":"VISA","last4":"4242","method":"VISA","amount":12.5,"kind":"Sale",
                        "intent":"pi_1","status":"Captured",
                        "receipt":[{"type":"CARRIAGE_RETURN","value":"","format":[]}]})",
                    false},
        SessionCase{"captured without details reads the customer's receipt", kCapturedBare.c_str(), "",
                    R"({"finished":true,"ok":true,"intentStatus":null,"auth":null,"card":null,"method":"card","amount":0,
                        "receipt":[{"type":"LINE_SEPARATOR_SINGLE","value":"","format":[]}]})",
                    false},
        SessionCase{"captured with odd kinds", kCapturedOdd.c_str(), "", R"({"ok":true,"amount":0,"card":null,"last4":null})",
                    false},
        SessionCase{"a captured refund", kRefund, "", R"({"finished":true,"ok":true,"result":"REFUNDED","kind":"MatchedRefund","amount":5.0})",
                    false},
        SessionCase{"signature", kSign.c_str(), "",
                    R"({"finished":false,"ok":false,"result":"IN_PROGRESS","showing":"SIGNATURE_VERIFICATION"})", false},
        SessionCase{"declined", kDeclined.c_str(), "", R"({"finished":true,"ok":false,"result":"DECLINED","showing":"DECLINED"})",
                    false},
        SessionCase{"canceled", kCanceled.c_str(), "", R"({"finished":true,"ok":false,"result":"CANCELLED","showing":"CANCELLED"})",
                    true},
        SessionCase{"cancelled", kCancelled.c_str(), "", R"({"finished":true,"result":"CANCELLED"})", true},
        SessionCase{"a cancelled refund deletes nothing", kCanceledRefund, "", R"({"result":"CANCELLED"})", false},
        SessionCase{"a cancelled sale with no usable intent", kCanceledNoIntent, "", R"({"result":"CANCELLED","intent":"pi/1"})", false},
        SessionCase{"expired, captured after all", kExpired.c_str(), "Captured",
                    R"({"finished":true,"ok":true,"result":"SUCCESSFUL","showing":"APPROVED","intentStatus":"Captured"})", false},
        SessionCase{"expired, authorised", kExpired.c_str(), "Authorized", R"({"ok":true,"intentStatus":"Authorized"})", false},
        SessionCase{"expired, intent gone", kExpired.c_str(), "Deleted",
                    R"({"finished":true,"ok":false,"result":"CANCELLED","showing":"CANCELLED"})", false},
        SessionCase{"expired, intent cancelled", kExpired.c_str(), "Canceled", R"({"result":"CANCELLED"})", false},
        SessionCase{"expired, intent still open", kExpired.c_str(), "Created",
                    R"({"finished":true,"ok":false,"result":"TIMED_OUT","showing":null})", false},
        SessionCase{"expired refund", kUnlinked, "Captured", R"({"finished":true,"ok":false,"result":"TIMED_OUT"})", false},
        SessionCase{"cancel asked", kCancelReq.c_str(), "", R"({"finished":false,"result":"IN_PROGRESS","showing":"CANCELLING"})",
                    false},
        SessionCase{"last notification wins", kPin.c_str(), "",
                    R"({"finished":false,"showing":"PIN_ENTRY","notification":"EnterPin","status":"Initiated"})", false},
        SessionCase{"unknown notification falls to the status", kNoNote.c_str(), "", R"({"showing":"TRANSACTION_STARTED"})",
                    false},
        SessionCase{"connecting", kConnecting.c_str(), "", R"({"showing":"CONNECTING","notification":null})", false},
        SessionCase{"signature accepted", kAccepted.c_str(), "", R"({"showing":"SIGNATURE_VERIFICATION_PROCESS_COMPLETED"})",
                    false},
        SessionCase{"signature rejected", kRejected.c_str(), "", R"({"finished":false,"showing":"DECLINED"})", false},
        SessionCase{"authorised", kAuthorized.c_str(), "", R"({"finished":false,"showing":"APPROVED"})", false},
        SessionCase{"an unknown status", kOdd.c_str(), "", R"({"finished":false,"result":"IN_PROGRESS","showing":null})", false},
        SessionCase{"an empty session", kEmpty, "", R"({"finished":false,"kind":"Sale","intent":"","status":""})", false}));

TEST(DojoRules, TheShowingTableOfNotifications) {
  const std::pair<const char*, const char*> table[] = {
      {"PresentCard", "PRESENT_CARD"},         {"ReEnterCard", "RE_PRESENT_CARD"},
      {"PresentOnlyOneCard", "PRESENT_ONLY_ONE_CARD"}, {"InsertCard", "INSERT_CARD"},
      {"EnterPin", "PIN_ENTRY"},               {"PleaseWait", "PLEASE_WAIT"},
      {"RemoveCard", "REMOVE_CARD"},           {"Approved", "APPROVED"},
      {"Declined", "DECLINED"},                {"CardUnsupported", "CARD_NOT_SUPPORTED"},
      {"CardError", "CARD_ERROR"}};
  for (const auto& [note, showing] : table) {
    // Each pass parses a fresh session, so one notification cannot carry over into the next check.
    Json s = j(session("Floating").c_str());
    s["notificationEvents"] = Json::array({Json{{"notificationType", note}}});
    EXPECT_EQ(dojo::readSession("ts_1", s, "").read["showing"], showing) << note;
  }
}

// The lookup is worth a request only when the session is Captured or Expired and names an intent.
// Declined is final by itself, and an unlinked refund or a sale with empty details has nothing to
// ask about. A matched refund's intent is found under `matchedRefund`, not `sale`.
TEST(DojoRules, WhenTheIntentsStatusIsLookedUp) {
  EXPECT_TRUE(dojo::wantsIntentStatus(j(kCaptured.c_str())));
  EXPECT_TRUE(dojo::wantsIntentStatus(j(kRefund)));
  EXPECT_TRUE(dojo::wantsIntentStatus(j(kExpired.c_str())));
  EXPECT_FALSE(dojo::wantsIntentStatus(j(kUnlinked)));
  EXPECT_FALSE(dojo::wantsIntentStatus(j(kDeclined.c_str())));
  EXPECT_FALSE(dojo::wantsIntentStatus(j(R"({"status":"Expired","details":{"sessionType":"Sale","sale":{}}})")));
  EXPECT_EQ(dojo::linkedIntent(j(kRefund)), "pi_1");
}

// An intent's status is mostly its own result in capitals, with Canceled written CANCELLED and a
// missing one read as IN_PROGRESS. Unlike a session, an Authorized intent is already finished and
// ok. The amount comes back in major units, 1250 as 12.5, and a value that is not a number reads
// as 0.
TEST(DojoRules, IntentsReadAsTheTillExpects) {
  struct Case {
    const char* intent;
    const char* read;
  } cases[] = {
      {R"({"id":"pi_1","status":"Captured","amount":{"value":1250},"paymentMethod":{"authCode":"A1","cardScheme":"VISA","type":"Card"}})",
       R"({"finished":true,"ok":true,"result":"CAPTURED","receipt":[],"showing":null,"ref":"pi_1","auth":"A1","card":"VISA",
           "method":"Card","amount":12.5})"},
      {R"({"id":"pi_1","status":"Authorized"})",
       R"({"finished":true,"ok":true,"result":"AUTHORIZED","receipt":[],"showing":null,"ref":"pi_1","auth":null,"card":null,
           "method":null,"amount":0})"},
      {R"({"id":"pi_1","status":"Canceled"})",
       R"({"finished":true,"ok":false,"result":"CANCELLED","receipt":[],"showing":null,"ref":"pi_1","auth":null,"card":null,
           "method":null,"amount":0})"},
      {R"({"id":"pi_1","status":"Failed"})",
       R"({"finished":true,"ok":false,"result":"FAILED","receipt":[],"showing":null,"ref":"pi_1","auth":null,"card":null,
           "method":null,"amount":0})"},
      {R"({"id":"pi_1","status":"Created","amount":{"value":"x"}})",
       R"({"finished":false,"ok":false,"result":"CREATED","receipt":[],"showing":null,"ref":"pi_1","auth":null,"card":null,
           "method":null,"amount":0})"},
      {R"({})",
       R"({"finished":false,"ok":false,"result":"IN_PROGRESS","receipt":[],"showing":null,"ref":"","auth":null,"card":null,
           "method":null,"amount":0})"},
  };
  // The whole object is compared here, unlike in the session table, so a field added to
  // `readIntent` needs adding to each row.
  for (const Case& c : cases) EXPECT_EQ(dojo::readIntent(j(c.intent)), j(c.read)) << c.intent;
}

// White space is taken out even in the middle, as pasted keys pick it up: " sk_prod_ab c\n12.3-4\t
// " becomes "sk_prod_abc12.3-4". Any other character outside letters, digits, `_`, `-` and `.`
// refuses the whole key, since dropping it would quietly make a different one. The length limits
// of 12 and 256 apply after cleaning.
TEST(DojoRules, KeysAreCleanedAndOnlyTheirEndingShown) {
  struct Case {
    QString typed;
    std::optional<QString> key;
  } cases[] = {
      {"sk_sandbox_abc123", QString("sk_sandbox_abc123")},
      {" sk_prod_ab c\n12.3-4\t ", QString("sk_prod_abc12.3-4")},
      {"sk_12345678", std::nullopt},                       // 11 characters
      {"sk_123456789", QString("sk_123456789")},           // 12
      {"sk_" + QString(253, 'a'), "sk_" + QString(253, 'a')},  // 256
      {"sk_" + QString(254, 'a'), std::nullopt},           // 257
      {"sk_prod/abcdefgh", std::nullopt},
      {"sk_prod+abcdefgh", std::nullopt},
      {"sk_prodé_abcdefgh", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dojo::cleanKey(c.typed), c.key) << c.typed.toStdString();
    // The client's own `cleanKey` must give the same answer as the plain rule.
    EXPECT_EQ(DojoLocal::cleanKey(c.typed), c.key);
  }
  // The ending is the last four characters. A text of just four is shown whole, and a shorter one
  // gives no ending.
  EXPECT_EQ(dojo::keyEnding("sk_sandbox_abcdWXYZ"), QString("WXYZ"));
  EXPECT_EQ(dojo::keyEnding("abcd"), QString("abcd"));
  EXPECT_EQ(dojo::keyEnding("abc"), std::nullopt);
  EXPECT_EQ(dojo::keyEnding(""), std::nullopt);
}

// A value may stand beside its label or on the next line. Spaces between digit groups are closed
// up, and `x`, `X` and bullets all become `*`, so "xxXX•1234" reads as "*****1234". Leading zeros
// are kept for `compareMid` to handle. A value with too few digits does not end the search:
// "***12" is passed over for the next label. The label must be a whole word, which rules out
// MIDNIGHT.
TEST(DojoRules, TheMidOnAReceipt) {
  struct Case {
    const char* name;
    Json lines;
    std::optional<QString> mid;
  } cases[] = {
      {"a plain MID", j(R"([{"value":"CARD SALE"},{"value":"MID: 12345678"}])"), QString("12345678")},
      {"a label then the next line", j(R"([{"value":"MERCHANT ID:"},{"value":"  98765432 "}])"), QString("98765432")},
      {"dots and groups", j(R"([{"value":"M.I.D. 1234 5678 90"}])"), QString("1234567890")},
      {"masked with stars", j(R"([{"value":"Merchant No. ****5678"}])"), QString("****5678")},
      {"masked with x and bullets", j(R"([{"value":"MERCHANT NUMBER xxXX•1234"}])"), QString("*****1234")},
      {"merchant num with a hash", j(R"([{"value":"merchant num #0012345"}])"), QString("0012345")},
      {"too few digits, the next label wins", j(R"([{"value":"MID: ***12"},{"value":"MID - 55554444"}])"),
       QString("55554444")},
      {"a word that only contains MID", j(R"([{"value":"MIDNIGHT 12345678"}])"), std::nullopt},
      {"no value after the label", j(R"([{"value":"MID:"},{"value":"VISA"}])"), std::nullopt},
      {"plain texts and numbers", j(R"(["TID 1", "MID: 4444 3333", 7])"), QString("44443333")},
      {"no lines", j(R"({"lines":[]})"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(dojo::midOnReceipt(c.lines), c.mid) << c.name;
}

// Spaces and leading zeros are ignored, so "0012345678" equals "12345678"; an account of zeros
// alone counts as no MID. For a masked one, the digits after the last star are held against the
// account's end and need to be at least four. "****0678" does not fit 12345678 as it stands, but
// does once its leading zero is gone, since the account ends in 678; "****0999" leaves 999 and
// differs.
TEST(DojoRules, TheMidCheck) {
  struct Case {
    const char* account;
    std::optional<QString> receipt;
    const char* result;
  } cases[] = {
      {"12345678", QString("12345678"), "matched"},
      {"0012345678", QString("12345678"), "matched"},
      {"12 345 678", QString("0012345678"), "matched"},
      {"12345678", QString("12345679"), "differs"},
      {"12345678", QString("****5678"), "matched"},
      {"12345678", QString("****05678"), "matched"},   // with its leading zero
      {"12345678", QString("****0999"), "differs"},
      {"12345678", QString("****0678"), "matched"},  // the tail less its leading zero
      {"12345678", QString("****678"), "notFound"},    // three after the last star
      {"12345678", QString("12**5678"), "matched"},
      // A tail of zeros alone matches every MID, so it proves nothing.
      {"12345678", QString("****0000"), "notFound"},
      {"99999999", QString("*******00000"), "notFound"},
      {"12340000", QString("****0000"), "notFound"},
      {"12345678", std::nullopt, "notFound"},
      {"12345678", QString(""), "notFound"},
      {"", QString("12345678"), "noMid"},
      {"0000", QString("12345678"), "noMid"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dojo::compareMid(c.account, c.receipt), c.result) << c.account << " " << c.receipt.value_or("-").toStdString();
}

}  // namespace
