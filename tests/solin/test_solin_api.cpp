// The stand-alone account service's client against a fake service on 127.0.0.1: each request exactly as it goes
// out, the answers read into records, and every way an answer can fail turned into one exception with the text
// the screens show.
#include "solin/solin_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Drives the account service's client with scripted answers and checks both directions: the
// request that goes out, and the record or exception that each answer becomes. Much of it is
// tables: a case holds a callable that starts one client method, its answer is queued on the fake
// service before the call, and done() gives tasks of different result types one type so that they
// fit one table. failureOf() turns a thrown SolinApiException into a value to compare, or nothing
// where the call succeeded. The last tests leave the tables for time limits, broken connections
// and an installed local shop.
class SolinApiTest : public SolinTest {
 protected:
  // What a call threw.
  template <typename T>
  std::optional<SolinApiException> failureOf(QCoro::Task<T> task) {
    // Just the one exception type is caught. Anything else a call throws passes through and fails
    // the test, which is how the tests hold the client to a single kind of failure.
    try {
      await(std::move(task));
    } catch (const SolinApiException& e) {
      // Returned as a copy, because the caught object ends with this handler.
      return e;
    }
    // The call succeeded; its result is dropped, so a test that cares about the result awaits the
    // call itself.
    return std::nullopt;
  }
};

// --- the requests ---------------------------------------------------------------------------------------------------

struct RequestCase {
  const char* name;
  // Nothing is sent until this is called, which leaves the loop time to queue the answer first.
  std::function<QCoro::Task<>(const SolinApi&)> call;
  const char* method;
  // The path as it stands in the request, with its percent escapes.
  const char* path;
  const char* token;        // the bearer token sent, or nullptr for none
  const char* contentType;  // nullptr for none
  const char* accept;
  // Compared byte for byte, so for a JSON body the order of the keys is part of what is checked.
  // Empty for the GET requests.
  QByteArray body;
  // Has to be good enough for the method to succeed: the loop awaits the call without a catch, so
  // a refused answer would end the test with an exception.
  ScriptedResponse answer;
};

// Awaits a task and drops its result, while an exception still passes through to the caller. The
// task is taken by value so that this coroutine owns it until it finishes. Calls that already
// return a plain QCoro::Task<>, such as resetFinish and putPhoto, go into the tables without it.
template <typename T>
QCoro::Task<> done(QCoro::Task<T> t) {
  co_await std::move(t);
}

TEST_F(SolinApiTest, EachRequestGoesOutExactly) {
  // The smallest account the sign-in, verify and card calls are given here; the failure table
  // further down shows that they throw without one.
  const Json account = {{"id", "acc-1"}, {"businessName", "Joe's"}};
  const ScriptedResponse auth = ScriptedResponse::json({{"token", "tok"}, {"account", account}});
  // What is absent is not written the same way everywhere: a verify without a text code leaves
  // smsCode out, while updateCards without a merchant number sends dojoMid as null. usesDojo is
  // worked out from the provider, so "dojo" gives true and "zettle" gives false.
  const std::vector<RequestCase> cases = {
      {"registerStart",
       [](const SolinApi& a) {
         // Accented letters go out as UTF-8 and not as escapes. The body has its own key order,
         // which differs from the order of these arguments: the device id comes second here and
         // last in the JSON.
         return done(a.registerStart("Joe's Café", "dev-1", "joe@example.com", "cafe", "pässword", "+447700900000",
                                     "L1 4DQ"));
       },
       "POST", "/api/solin/register/start", nullptr, "application/json", "application/json",
       R"({"businessName":"Joe's Café","kind":"cafe","postcode":"L1 4DQ","email":"joe@example.com","phone":"+447700900000","password":"pässword","acceptedTerms":true,"deviceId":"dev-1"})",
       ScriptedResponse::json({{"registrationId", "r-1"}})},
      {"registerVerify without a text code",
       [](const SolinApi& a) { return done(a.registerVerify("r-1", "123456", std::nullopt)); }, "POST",
       "/api/solin/register/verify", nullptr, "application/json", "application/json",
       R"({"registrationId":"r-1","emailCode":"123456"})", auth},
      {"registerVerify with a text code",
       [](const SolinApi& a) { return done(a.registerVerify("r-1", "123456", QStringLiteral("654321"))); }, "POST",
       "/api/solin/register/verify", nullptr, "application/json", "application/json",
       R"({"registrationId":"r-1","emailCode":"123456","smsCode":"654321"})", auth},
      {"registerResend", [](const SolinApi& a) { return done(a.registerResend("r-1", "sms")); }, "POST",
       "/api/solin/register/resend", nullptr, "application/json", "application/json",
       R"({"registrationId":"r-1","channel":"sms"})", ScriptedResponse::json(Json::object())},
      {"signIn", [](const SolinApi& a) { return done(a.signIn("joe@example.com", "pw", "dev-1")); }, "POST",
       "/api/solin/signin", nullptr, "application/json", "application/json",
       R"({"email":"joe@example.com","password":"pw","deviceId":"dev-1"})", auth},
      {"resetStart", [](const SolinApi& a) { return done(a.resetStart("joe@example.com")); }, "POST",
       "/api/solin/password/reset/start", nullptr, "application/json", "application/json",
       R"({"email":"joe@example.com"})", ScriptedResponse::json(Json::object())},
      {"resetFinish", [](const SolinApi& a) { return a.resetFinish("rs-1", "123456", "new password"); }, "POST",
       "/api/solin/password/reset/finish", nullptr, "application/json", "application/json",
       R"({"resetId":"rs-1","code":"123456","newPassword":"new password"})", ScriptedResponse::make(200)},
      {"updateCards zettle",
       [](const SolinApi& a) { return done(a.updateCards("tok-9", "zettle", std::nullopt)); }, "PATCH",
       "/api/solin/account", "tok-9", "application/json", "application/json",
       R"({"cardProvider":"zettle","usesDojo":false,"dojoMid":null})",
       ScriptedResponse::json({{"account", account}})},
      {"updateCards dojo",
       [](const SolinApi& a) { return done(a.updateCards("tok-9", "dojo", QStringLiteral("1234"))); }, "PATCH",
       "/api/solin/account", "tok-9", "application/json", "application/json",
       R"({"cardProvider":"dojo","usesDojo":true,"dojoMid":"1234"})", ScriptedResponse::json({{"account", account}})},
      {"backup", [](const SolinApi& a) { return done(a.backup("tok-9", QByteArray("\x1f\x8b gz"))); }, "POST",
       "/api/solin/backup", "tok-9", "application/gzip", "application/json", QByteArray("\x1f\x8b gz"),
       ScriptedResponse::json(Json::object())},
      {"latestBackup", [](const SolinApi& a) { return done(a.latestBackup("tok-9")); }, "GET",
       "/api/solin/backup/latest", "tok-9", nullptr, "application/gzip, application/json", QByteArray(),
       ScriptedResponse::make(200, "gz", "application/gzip")},
      {"putPhoto with a blank and a slash",
       [](const SolinApi& a) { return a.putPhoto("tok-9", "a b/c.png", QByteArray("PNG"), "image/png"); }, "PUT",
       "/api/solin/photos/a%20b%2Fc.png", "tok-9", "image/png", "application/json", QByteArray("PNG"),
       ScriptedResponse::make(201)},
      {"photo", [](const SolinApi& a) { return done(a.photo("tok-9", "abcdef.jpg")); }, "GET",
       "/api/solin/photos/abcdef.jpg", "tok-9", nullptr, "image/*", QByteArray(),
       ScriptedResponse::make(200, "JPG", "image/jpeg")},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the case before, so that the count of one below speaks for this call alone and a
    // repeated request would show.
    cloud.clearRequests();
    cloud.queue(c.answer);
    await(c.call(api()));
    ASSERT_EQ(cloud.requestCount(), 1);
    const RecordedRequest r = cloud.lastRequest();
    EXPECT_EQ(r.method, c.method);
    // A photograph's name is one path segment: "a b/c.png" must go as a%20b%2Fc.png, since a bare
    // slash would split it in two.
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.header("accept"), QByteArray(c.accept));
    // Presence is checked apart from the value, so a content type on a request that should have
    // none also fails. The two GET requests are those cases.
    EXPECT_EQ(r.hasHeader("content-type"), c.contentType != nullptr);
    if (c.contentType) {
      EXPECT_EQ(r.header("content-type"), QByteArray(c.contentType));
    }
    // The registration, sign-in and password reset calls are made before there is a token, and
    // must go without this header.
    EXPECT_EQ(r.hasHeader("authorization"), c.token != nullptr);
    if (c.token) {
      EXPECT_EQ(r.header("authorization"), QByteArray("Bearer ") + c.token);
    }
  }
}

// --- the answers ----------------------------------------------------------------------------------------------------

TEST_F(SolinApiTest, AnswersAreReadIntoRecords) {
  // The types are deliberately off: a number where text is expected is read as its text, but the
  // text "true" does not pass for the boolean.
  cloud.queue(ScriptedResponse::json({{"registrationId", 42}, {"smsRequired", "true"}}));
  const SolinRegistration reg = await(api().registerStart("a", "d", "e", "k", "p", "ph", "pc"));
  EXPECT_EQ(reg.registrationId, "42");
  EXPECT_FALSE(reg.smsRequired);  // only the JSON value true

  cloud.queue(ScriptedResponse::json(
      {{"token", "t-1"},
       {"account", {{"_id", "acc-9"}, {"cardProvider", "square"}, {"usesDojo", true}, {"dojoMid", " 77 "}}},
       {"dojo", {{"softwareHouseId", " sh "}}}}));
  const SolinAuth auth = await(api().signIn("e", "p", "d"));
  EXPECT_EQ(auth.token, "t-1");
  // The id was sent as "_id"; the next account below is sent with "id", and both spellings are
  // read.
  EXPECT_EQ(auth.account.id, "acc-9");
  // usesDojo outranks the provider that was named: "square" with usesDojo true is read as "dojo".
  EXPECT_EQ(auth.account.cardProvider, std::optional<QString>("dojo"));
  // Blanks around the number are cut, as they are for the software house id below.
  EXPECT_EQ(auth.account.dojoMid, std::optional<QString>("77"));
  ASSERT_TRUE(auth.dojoIds);
  EXPECT_EQ(auth.dojoIds->softwareHouseId, "sh");
  // An id that was not sent is an empty text, while the record around it is still there.
  EXPECT_EQ(auth.dojoIds->resellerId, "");

  // The wait is cut down to whole seconds, not rounded, and held between 0 and one day: 12.7 gives
  // 12, -5 gives 0 and 1e12 gives 86400. The last would not fit an int, so the bound has to come
  // before the conversion. A wait that is absent or is no number counts as 0.
  for (const auto& [answer, seconds] : std::vector<std::pair<Json, int>>{
           {Json::object(), 0}, {{{"retryAfterSec", 12.7}}, 12}, {{{"retryAfterSec", 1e12}}, 86400},
           {{{"retryAfterSec", -5}}, 0}, {{{"retryAfterSec", "x"}}, 0}}) {
    cloud.queue(ScriptedResponse::json(answer));
    EXPECT_EQ(await(api().registerResend("r", "email")), seconds) << answer.dump();
  }

  // An empty body with a success status is no failure here; the reset id is simply empty.
  cloud.queue(ScriptedResponse::make(200));
  EXPECT_EQ(await(api().resetStart("e")), "");

  cloud.queue(ScriptedResponse::json({{"notice", "  hi  "},
                                      {"account", {{"id", "acc-1"}}},
                                      {"missingPhotos", Json::array({"abcdef.jpg", 7})}}));
  const SolinBackupAnswer b = await(api().backup("t", "x"));
  EXPECT_EQ(b.notice, std::optional<QString>("hi"));
  // No "dojo" was sent, and that stays distinct from ids that were sent empty.
  EXPECT_FALSE(b.dojoIds);
  ASSERT_TRUE(b.account);
  // The number 7 in the list is kept as the text "7"; the list is read leniently and it is for the
  // sender of the photographs to drop what is no picture name.
  EXPECT_EQ(b.missingPhotos, (QStringList{"abcdef.jpg", "7"}));

  // The time of the backup travels in a header, because the body is the compressed file itself and
  // is handed on untouched.
  cloud.queue(ScriptedResponse::make(200, "GZ", "application/gzip").header("x-backup-at", "2026-03-05T09:07:00Z"));
  const auto latest = await(api().latestBackup("t"));
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->bytes, "GZ");
  EXPECT_EQ(latest->backupAt, QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC));

  // A 404 with this code and an error text means that there is no backup yet, which is an answer
  // and not a failure. The failure table below has the same code without a text, and that one
  // throws.
  cloud.queue(ScriptedResponse::json({{"error", "No backup yet."}, {"code", "no_backup"}}, 404));
  EXPECT_EQ(await(api().latestBackup("t")), std::nullopt);
}

// A time past the year 9999 in UTC was read and then written back as an empty text: only a time the account can
// write back is read.
TEST(SolinAccountTest, OnlyATimeTheAccountCanWriteBackIsRead) {
  // The limits apply to the time in UTC, not to the year as written. 23:30 on the last day of 9999
  // at -05:00 is 04:30 on the first day of year 10000, and 00:30 on the first day of year 1 at
  // +01:00 is 23:30 the day before it. Both are left unread, while the last millisecond of 9999 in
  // UTC is kept.
  const std::vector<std::pair<const char*, std::optional<QDateTime>>> cases = {
      {"2026-01-01T10:00:00Z", QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC)},
      {"9999-12-31T23:59:59.999Z", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)},
      {"9999-12-31T23:30:00-05:00", std::nullopt},
      {"0001-01-01T00:30:00+01:00", std::nullopt},
  };
  for (const auto& [text, at] : cases) {
    const SolinAccount a = SolinAccount::fromJson(Json{{"id", "a"}, {"createdAt", text}});
    EXPECT_EQ(a.createdAt, at) << text;
    // Written out and read once more, the time must be the same, milliseconds included; one that
    // was not read stays absent.
    EXPECT_EQ(SolinAccount::fromJson(a.toJson()).createdAt, at) << text;
  }
}

// --- failures -------------------------------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  ScriptedResponse answer;
  std::function<QCoro::Task<>(const SolinApi&)> call;
  // The whole text as shown, so a change of wording in the client has to be made here too.
  QString message;
  // Empty where the service refused without a code that counts.
  QString code;
  // The HTTP status of a refusal. It is 0 where there was no usable answer, even if the head said
  // 200.
  int status;
  std::optional<int> retryAfterSec;
};

TEST_F(SolinApiTest, EveryFailureIsOneExceptionWithTheTextTheScreenShows) {
  // Serves the cases that are about the answer and not about the method.
  auto signIn = [](const SolinApi& a) { return done(a.signIn("e", "p", "d")); };
  const QString ours404 = "Something went wrong on our side (404). Please try again.";
  const QString noAccount = "The server did not send the account back. Please try again.";
  // Three rules run through the cases. A refusal shows the service's own text, trimmed, or else a
  // general line with the status in it. A code counts only beside an error text, so no_backup
  // alone comes out with an empty code. A success status with a body that cannot be used is
  // "bad_response" with status 0. The deeply nested answer must end that way too, and an answer
  // over the size limit counts as a network failure.
  const std::vector<FailureCase> cases = {
      {"an error text with blanks, a code and a wait",
       ScriptedResponse::json({{"error", "  Slow down  "}, {"code", "too_many"}, {"retryAfterSec", 30}}, 500), signIn,
       "Slow down", "too_many", 500, 30},
      {"a wait beyond a day is cut to a day",
       ScriptedResponse::json({{"error", "Wait"}, {"retryAfterSec", 9e99}}, 429), signIn, "Wait", "", 429, 86400},
      {"an empty error body", ScriptedResponse::make(404), signIn, ours404, "", 404, std::nullopt},
      {"a body that is not JSON", ScriptedResponse::make(404, "nope", "text/plain"), signIn, ours404, "", 404,
       std::nullopt},
      {"an HTML error page", ScriptedResponse::make(502, "<html><body>Bad gateway</body></html>", "text/html"),
       signIn, "Something went wrong on our side (502). Please try again.", "", 502, std::nullopt},
      {"an error that is no text", ScriptedResponse::json({{"error", Json::object()}}, 400), signIn,
       "Something went wrong on our side (400). Please try again.", "", 400, std::nullopt},
      {"a list for an answer", ScriptedResponse::json(Json::array({1, 2})), signIn, noAccount, "bad_response", 0,
       std::nullopt},
      {"an HTML page for an answer", ScriptedResponse::make(200, "<html></html>", "text/html"), signIn, noAccount,
       "bad_response", 0, std::nullopt},
      {"an account of the wrong kind", ScriptedResponse::json({{"token", "t"}, {"account", "acc-1"}}), signIn,
       noAccount, "bad_response", 0, std::nullopt},
      {"no token", ScriptedResponse::json({{"account", {{"id", "a"}}}}), signIn, noAccount, "bad_response", 0,
       std::nullopt},
      {"an answer nested beyond reason",
       ScriptedResponse::make(200, QByteArray(5000, '[') + QByteArray(5000, ']'), "application/json"), signIn,
       noAccount, "bad_response", 0, std::nullopt},
      {"a registration without an id", ScriptedResponse::json({{"registrationId", ""}}),
       [](const SolinApi& a) { return done(a.registerStart("a", "d", "e", "k", "p", "ph", "pc")); },
       "The server did not start the registration. Please try again.", "bad_response", 0, std::nullopt},
      {"an account update without the account", ScriptedResponse::json(Json::object()),
       [](const SolinApi& a) { return done(a.updateCards("t", "other", std::nullopt)); }, noAccount, "bad_response",
       0, std::nullopt},
      {"a backup answer that is no object", ScriptedResponse::make(200, "ok", "text/plain"),
       [](const SolinApi& a) { return done(a.backup("t", "x")); },
       "The server did not answer the backup. It goes again next time.", "bad_response", 0, std::nullopt},
      {"another refusal of the latest backup",
       ScriptedResponse::json({{"error", "Sign in again."}, {"code", "unauthorized"}}, 401),
       [](const SolinApi& a) { return done(a.latestBackup("t")); }, "Sign in again.", "unauthorized", 401,
       std::nullopt},
      {"no_backup without an error text", ScriptedResponse::json({{"code", "no_backup"}}, 404),
       [](const SolinApi& a) { return done(a.latestBackup("t")); }, ours404, "", 404, std::nullopt},
      // Qt ends a redirect it cannot follow with a protocol error after its head: still the service's answer.
      {"a redirect without a Location", ScriptedResponse::make(302), signIn,
       "Something went wrong on our side (302). Please try again.", "", 302, std::nullopt},
      {"a permanent redirect without a Location", ScriptedResponse::make(308, "moved", "text/plain"), signIn,
       "Something went wrong on our side (308). Please try again.", "", 308, std::nullopt},
      {"an answer larger than any the service sends",
       ScriptedResponse::make(200, QByteArray(5 * 1024 * 1024, ' '), "application/json"), signIn,
       "Could not reach Tavrin. Check the internet connection and try again.", "network", 0, std::nullopt},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.queue(c.answer);
    const auto e = failureOf(c.call(api()));
    // The lines below read through the optional, so a call that did not fail has to stop the test
    // here.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), c.message);
    EXPECT_EQ(e->code(), c.code);
    EXPECT_EQ(e->status(), c.status);
    EXPECT_EQ(e->retryAfterSec(), c.retryAfterSec);
  }
}

TEST_F(SolinApiTest, AnyStatusFrom200To299CountsAsSuccess) {
  // resetFinish wants nothing from the body, so these empty answers test the status alone; 204 has
  // no body by definition.
  for (int status : {200, 201, 204, 299}) {
    cloud.queue(ScriptedResponse::make(status));
    EXPECT_FALSE(failureOf(api().resetFinish("r", "c", "p"))) << status;
  }
}

TEST_F(SolinApiTest, AServiceThatIsSlowOrGoneEndsInTheTimeOutOrTheNetworkText) {
  // Both limits are set to 200 ms, so the first two cases end quickly whichever one a method uses,
  // and well before the 3000 ms delay below is over.
  SolinApiOptions quick;
  quick.timeoutMs = 200;
  quick.longTimeoutMs = 200;
  const QString tooLong = "Tavrin took too long to answer. Check the internet connection and try again.";

  // No head in time.
  cloud.queue(ScriptedResponse::json(Json::object()).delay(3000));
  auto e = failureOf(api(quick).resetStart("e"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), tooLong);
  EXPECT_EQ(e->code(), "timeout");
  EXPECT_EQ(e->status(), 0);

  // A head, then a body that never ends.
  cloud.queue(ScriptedResponse::eventStream(200));
  // The head has arrived in time here, so this shows that the limit runs on over the body as well.
  e = failureOf(api(quick).backup("t", "x"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code(), "timeout");

  // A body cut off half way.
  cloud.abortStreams();
  // The stream left over from the timed-out call is aborted first, so that the wait for one stream
  // below is for this call's.
  cloud.queue(ScriptedResponse::eventStream(200));
  // Uses the ordinary options, because a 200 ms limit could run out before the abort and give
  // "timeout". A QCoro task starts at once, so the request is under way while the test drives the
  // stream.
  auto task = api(apiOptions).signIn("e", "p", "d");
  ASSERT_TRUE(cloud.waitForStreams(1));
  // Half an object, so the connection breaks after some of the body has come in.
  cloud.push("{\"token\":");
  cloud.abortStreams();
  e = failureOf(std::move(task));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code(), "network");

  // Nobody listening.
  const SolinApi nowhere(graph.http, [] { return QStringLiteral("http://127.0.0.1:1"); }, quick);
  e = failureOf(nowhere.resetStart("e"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), "Could not reach Tavrin. Check the internet connection and try again.");
  EXPECT_EQ(e->code(), "network");
}

TEST_F(SolinApiTest, TheAccountServiceAlwaysGoesToTheNetworkAndTheTokenNeverReachesAMessage) {
  signIn();
  await(mode().activate(session(), *session_));
  // The test means something only with the local handler installed, since that is what could have
  // answered in place of the service.
  ASSERT_TRUE(graph.http.localHandler());
  cloud.queue(ScriptedResponse::json({{"error", "Refused"}}, 403));
  // The token goes into a call that is refused, as an error path is where request details could
  // slip into a message or the log.
  const auto e = failureOf(api().updateCards("secret-token-123", "other", std::nullopt));
  ASSERT_TRUE(e);
  EXPECT_EQ(cloud.requestCount(), 1);  // not answered by the installed shop
  EXPECT_FALSE(QString::fromUtf8(e->what()).contains("secret-token-123"));
  EXPECT_FALSE(log().asText().contains("secret-token-123"));
}

}  // namespace
