// The manager session against a fake cloud: the sign-in's request and answers, what is kept where, the move of an
// old token out of the preferences, and the manager API client's reads and writes.
#include "manager_env.h"

#include "core/platform/dev_log.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kLogin = QStringLiteral("/api/auth/login");

// Adds nothing to ManagerTest. The subclass gives these tests their own suite name, and the
// parameterised refusals further down derive from it.
class ManagerSessionTest : public ManagerTest {};

TEST_F(ManagerSessionTest, LoginSendsItsBodyInKeyOrderWithOnlyTheContentType) {
  cloud.queue(QStringLiteral("POST"), kLogin, ScriptedResponse::json(staffLogin()));
  // The e-mail is expected trimmed, while the password keeps its outer spaces because they may
  // belong to it. The third argument is a null QString and still yields "subdomain":"", so passing
  // the argument decides whether the key is sent, not what it holds.
  await(session->signIn(QStringLiteral("  ada@example.com "), QStringLiteral(" pw "), QString()));
  const RecordedRequest r = cloud.lastRequest();
  EXPECT_EQ(r.body, R"({"email":"ada@example.com","password":" pw ","subdomain":""})");
  // Guards the loop below: with an empty header list it would run no checks and the test would
  // pass without proving anything.
  ASSERT_EQ(r.headerList.size() > 0, true);
  for (const auto& [name, value] : r.headerList) {
    EXPECT_NE(name, "authorization");
    EXPECT_NE(name, "x-tenant-subdomain");
  }
  EXPECT_EQ(r.header("content-type"), "application/json");

  // Without a subdomain the key is left out.
  cloud.queue(QStringLiteral("POST"), kLogin, ScriptedResponse::json(staffLogin()));
  await(session->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
  EXPECT_EQ(cloud.lastRequest().body, R"({"email":"ada@example.com","password":"pw"})");
}

TEST_F(ManagerSessionTest, SignInKeepsTheFiveKeysAndSignOutRemovesThree) {
  await(session->load());
  signIn();
  EXPECT_TRUE(session->signedIn());
  EXPECT_EQ(session->managerName(), "Ada Lovelace");
  EXPECT_EQ(session->tenantName(), "The Crown");
  EXPECT_EQ(session->staffRole(), "manager");
  // The token is the one value of the five that goes to the secret store. The other four are plain
  // preferences, and the next line checks that the token has no copy there.
  EXPECT_EQ(await(secrets.read(QStringLiteral("manager.token"))), std::optional<QString>("tok-123"));
  EXPECT_FALSE(prefs().contains("manager.token"));
  EXPECT_EQ(prefs().getString("manager.slug"), std::optional<QString>("the-crown"));
  EXPECT_EQ(prefs().getString("manager.name"), std::optional<QString>("Ada Lovelace"));
  EXPECT_EQ(prefs().getString("manager.branch"), std::optional<QString>("The Crown"));
  EXPECT_EQ(prefs().getString("manager.role"), std::optional<QString>("manager"));
  // The headers are compared by position, so their order is part of what is fixed here: content
  // type, authorization, tenant.
  const HttpHeaders h = session->headers();
  ASSERT_EQ(h.size(), 3);
  EXPECT_EQ(h[0], qMakePair(QByteArray("content-type"), QByteArray("application/json")));
  EXPECT_EQ(h[1], qMakePair(QByteArray("authorization"), QByteArray("Bearer tok-123")));
  EXPECT_EQ(h[2], qMakePair(QByteArray("x-tenant-subdomain"), QByteArray("the-crown")));
  // Nothing secret reaches the log.
  for (const LogLine& line : log().lines()) {
    // A log line may have no detail, and value_or("") lets such a line be searched like the
    // others.
    EXPECT_FALSE(line.message.contains("tok-123") || line.detail.value_or("").contains("tok-123"));
    EXPECT_FALSE(line.message.contains("ada@") || line.detail.value_or("").contains("ada@"));
  }

  // Signing out drops the token, the name and the role. The slug and the branch stay, in memory
  // and in the preferences, so the next sign-in still knows its tenant.
  await(session->signOut());
  EXPECT_FALSE(session->signedIn());
  EXPECT_EQ(session->slug(), "the-crown");
  EXPECT_EQ(session->tenantName(), "The Crown");
  EXPECT_EQ(await(secrets.read(QStringLiteral("manager.token"))), std::nullopt);
  EXPECT_FALSE(prefs().contains("manager.name"));
  EXPECT_FALSE(prefs().contains("manager.role"));
  EXPECT_TRUE(prefs().contains("manager.slug"));
  EXPECT_TRUE(prefs().contains("manager.branch"));

  // As after a restart: the tenant stays, nobody is signed in.
  reopen();
  // A new session is built after the reopening, so the values checked below come from load() and
  // not from fields left in the session that signed out.
  makeSession();
  await(session->load());
  EXPECT_FALSE(session->signedIn());
  EXPECT_EQ(session->slug(), "the-crown");
  EXPECT_EQ(session->tenantName(), "The Crown");
  EXPECT_EQ(session->managerName(), "");
  EXPECT_EQ(session->staffRole(), "");
  // Without a token the authorization header is still present with nothing after "Bearer ", which
  // keeps the tenant header at index 2.
  EXPECT_EQ(session->headers()[1].second, "Bearer ");
  EXPECT_EQ(session->headers()[2].second, "the-crown");
}

TEST_F(ManagerSessionTest, AnOldTokenMovesOutOfThePreferences) {
  // Sets up the old layout by hand, with the token among the preferences. The flush comes before
  // reopen() so that the store opened next finds both values.
  prefs().setString("manager.token", QStringLiteral("old-token"));
  prefs().setString("manager.slug", QStringLiteral("the-crown"));
  prefs().flush();
  reopen();
  makeSession();
  await(session->load());
  EXPECT_TRUE(session->signedIn());
  EXPECT_EQ(session->token(), std::optional<QString>("old-token"));
  EXPECT_EQ(await(secrets.read(QStringLiteral("manager.token"))), std::optional<QString>("old-token"));
  // Opening the preferences a second time shows that the removal was written out and not only made
  // in memory. The slug beside it must survive the move.
  reopen();
  EXPECT_FALSE(prefs().contains("manager.token"));
  EXPECT_EQ(prefs().getString("manager.slug"), std::optional<QString>("the-crown"));
}

TEST_F(ManagerSessionTest, SeveralBranchesAreListedInTheServersOrder) {
  await(session->load());
  // The second branch has no name. It must stay in the list with an empty name, since its
  // subdomain is enough to sign in with.
  const Json answer = {{"branches",
                        {{{"name", "Soho"}, {"subdomain", "soho"}},
                         {{"subdomain", "leeds"}},
                         {{"name", "York"}, {"subdomain", "york"}}}}};
  cloud.queue(QStringLiteral("POST"), kLogin, ScriptedResponse::json(answer, 300));
  // The exception is caught by hand because its branches are inspected. FAIL() ends the test if
  // nothing is thrown, and an exception of another type passes this handler and is reported by
  // GoogleTest as a failure.
  try {
    await(session->signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    FAIL() << "no branch choice";
  } catch (const MultipleBranches& e) {
    ASSERT_EQ(e.branches().size(), 3);
    EXPECT_EQ(e.branches()[0].name, "Soho");
    EXPECT_EQ(e.branches()[1].name, "");
    EXPECT_EQ(e.branches()[1].subdomain, "leeds");
    EXPECT_EQ(e.branches()[2].subdomain, "york");
  }
  // An open branch choice counts as not signed in, and no tenant is stored until one is chosen.
  EXPECT_FALSE(session->signedIn());
  EXPECT_FALSE(prefs().contains("manager.slug"));
}

struct Refusal {
  // Becomes the last part of the generated test's name, so it must be unique in the list and hold
  // only letters, digits and underscores.
  const char* name;
  int status;
  QByteArray body;
  QString text;
};

// The base is already a test fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class SignInRefusals : public ManagerSessionTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SignInRefusals, ShowTheirTextAndKeepNothing) {
  await(session->load());
  const Refusal& r = GetParam();
  // Each body is labelled as JSON, even the web page and the plain "OK", so the content type gives
  // no hint that the answer is unreadable.
  cloud.queue(QStringLiteral("POST"), kLogin, ScriptedResponse::make(r.status, r.body, "application/json"));
  EXPECT_EQ(failureText(session->signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"))), r.text);
  EXPECT_FALSE(session->signedIn());
  EXPECT_EQ(await(secrets.read(QStringLiteral("manager.token"))), std::nullopt);
  EXPECT_FALSE(prefs().contains("manager.slug"));
}

// On status 200 the kind is judged before the token: "noKind" carries a token and still gets the
// branch staff text, while staff with a missing or empty token get "Sign-in failed." On an error
// status a text message from the server is shown as it is, and an answer without one falls back to
// that same general text.
INSTANTIATE_TEST_SUITE_P(
    Answers, SignInRefusals,
    ::testing::Values(
        Refusal{"otherKind", 200, R"({"kind":"operator","token":"t"})",
                "This login is for branch staff. Operator and brand accounts use the web console."},
        Refusal{"noKind", 200, R"({"token":"t"})",
                "This login is for branch staff. Operator and brand accounts use the web console."},
        Refusal{"staffWithoutToken", 200, R"({"kind":"staff","tenant":{"subdomain":"x"}})", "Sign-in failed."},
        Refusal{"staffWithEmptyToken", 200, R"({"kind":"staff","token":""})", "Sign-in failed."},
        Refusal{"message", 401, R"({"message":"Wrong e-mail or password."})", "Wrong e-mail or password."},
        Refusal{"emptyObject", 401, "{}", "Sign-in failed."},
        Refusal{"webPage", 502, "<html><body>Bad gateway</body></html>", "Sign-in failed."},
        Refusal{"list", 401, "[1,2]", "Sign-in failed."},
        Refusal{"notJsonOn200", 200, "OK", "Sign-in failed."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerSessionTest, ATokenThatCannotBeKeptFailsTheSignInAndIsLoggedWithoutIt) {
  await(session->load());
  // Makes the fake secret store fail, so the cloud accepts the sign-in but the token cannot be
  // stored. The slug must then not be written either, or a failed sign-in would leave half its
  // data behind.
  secrets.refuse = true;
  cloud.queue(QStringLiteral("POST"), kLogin, ScriptedResponse::json(staffLogin("secret-tok")));
  EXPECT_EQ(failureText(session->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw"))),
            "This device could not keep the sign-in.");
  EXPECT_FALSE(prefs().contains("manager.slug"));
  EXPECT_EQ(logCount(QStringLiteral("The manager's sign-in could not be kept in the secure store.")), 1);
  for (const LogLine& line : log().lines())
    EXPECT_FALSE(line.message.contains("secret-tok") || line.detail.value_or("").contains("secret-tok"));
}

TEST_F(ManagerSessionTest, SendAndGet) {
  await(session->load());
  signIn();
  // DELETE carries no body, whatever was given; an unknown method is a DELETE.
  cloud.respond(QStringLiteral("DELETE"), QStringLiteral("/api/x"), ScriptedResponse::make(204));
  EXPECT_EQ(await(session->send(QStringLiteral("DELETE"), QStringLiteral("/api/x"), Json{{"a", 1}})), std::nullopt);
  EXPECT_TRUE(cloud.lastRequest().body.isEmpty());
  await(session->send(QStringLiteral("FETCH"), QStringLiteral("/api/x"), Json{{"a", 1}}));
  EXPECT_EQ(cloud.lastRequest().method, "DELETE");
  EXPECT_TRUE(cloud.lastRequest().body.isEmpty());
  EXPECT_EQ(cloud.lastRequest().header("authorization"), "Bearer tok-123");
  EXPECT_EQ(cloud.lastRequest().header("x-tenant-subdomain"), "the-crown");

  // A body is sent with POST, PUT and PATCH; the answer comes back decoded.
  cloud.respond(QStringLiteral("PATCH"), QStringLiteral("/api/y"), ScriptedResponse::json({{"ok", true}}));
  const auto answer = await(session->send(QStringLiteral("PATCH"), QStringLiteral("/api/y"), Json{{"b", 2}}));
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["ok"], true);
  EXPECT_EQ(cloud.lastRequest().body, R"({"b":2})");

  // Refusals: the server's message when it is a text, else "HTTP" and the status.
  cloud.respond(QStringLiteral("PUT"), QStringLiteral("/api/z"), ScriptedResponse::json({{"message", 42}}, 409));
  EXPECT_EQ(failureText(session->send(QStringLiteral("PUT"), QStringLiteral("/api/z"))), "HTTP 409");
  cloud.respond(QStringLiteral("PUT"), QStringLiteral("/api/w"), ScriptedResponse::json({{"message", "Taken"}}, 400));
  EXPECT_EQ(failureText(session->send(QStringLiteral("PUT"), QStringLiteral("/api/w"))), "Taken");

  // `get` takes 200 only; a 401 does not sign the manager out.
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/g"), ScriptedResponse::json(Json::array(), 201));
  EXPECT_EQ(failureText(session->get(QStringLiteral("/api/g"))), "HTTP 201");
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/h"), ScriptedResponse::json({{"message", "Expired"}}, 401));
  EXPECT_EQ(failureText(session->get(QStringLiteral("/api/h"))), "Expired");
  EXPECT_TRUE(session->signedIn());
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/i"), ScriptedResponse::json({{"n", 1}}));
  EXPECT_EQ(await(session->get(QStringLiteral("/api/i")))["n"], 1);
}

TEST_F(ManagerSessionTest, UnreadableAnswersFailTheReadAndNeverCrash) {
  // Nobody signs in here: get() sends its request without a token and leaves the refusal to the
  // server.
  await(session->load());
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/html"),
                ScriptedResponse::make(200, "<!doctype html><p>Log in</p>", "text/html"));
  // The status is 200, so the read gets past the status check and fails on the decoding, which has
  // its own text.
  EXPECT_EQ(failureText(session->get(QStringLiteral("/api/html"))), "The server's answer could not be read.");
  // Deep nesting and a large body: read on a worker, refused or read, never a crash.
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/deep"),
                ScriptedResponse::make(200, QByteArray(200000, '[') + QByteArray(200000, ']'), "application/json"));
  // The brackets balance, so this is valid JSON, but code that recursed once per level would
  // exhaust its stack at 200,000 levels. Whether the text is read or refused is left open, hence
  // the discarded result.
  EXPECT_NO_THROW((void)failureText(session->get(QStringLiteral("/api/deep"))));
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/big"),
                ScriptedResponse::make(200, "[\"" + QByteArray(20 * 1024 * 1024, 'a') + "\"]", "application/json"));
  // The body is a list holding one string of 20 MiB, which must be read in full and not refused
  // for its size.
  const Json big = await(session->get(QStringLiteral("/api/big")));
  EXPECT_TRUE(big.is_array());
}

}  // namespace
