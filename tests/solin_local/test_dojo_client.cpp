// The Dojo client against the fake provider over HTTPS on 127.0.0.1: its requests and headers, the machine list
// and its id cache, reads of sessions and intents (and of answers that make no sense), starting sales and refunds
// and their refusals, intent reuse, the settling of an earlier sale, one sale at a time per machine, cancels,
// signature answers, what is refused before anything is sent, and the key's store, retry and masking.

#include "solin_local/dojo_env.h"

#include "solin/local/dojo_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Throws on malformed text, so a typing error in an expected literal fails the test instead of
// comparing against null.
Json j(const char* text) { return Json::parse(text); }

class DojoClientTest : public DojoTest {};

TEST_F(DojoClientTest, RequestsCarryTheKeyAndTheExactHeaders) {
  make();
  // Set after the client was made: the client asks for the ids at each request, so the change
  // counts from the next one on.
  ids = DojoIds{QStringLiteral("sh-1"), QStringLiteral("rs-9")};
  ASSERT_EQ(await(client->terminals()).status, 200);
  const RecordedRequest get = api.server.lastRequest();
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.path, "/terminals");
  EXPECT_EQ(get.header("authorization"), QByteArray("Basic ") + FakeDojoApi::kKey);
  EXPECT_EQ(get.header("version"), "2024-02-05");
  EXPECT_EQ(get.header("accept"), "application/json");
  // A GET has no body and so must not claim a content type; the POST further down must.
  EXPECT_FALSE(get.hasHeader("content-type"));
  EXPECT_EQ(get.header("software-house-id"), "sh-1");
  EXPECT_EQ(get.header("reseller-id"), "rs-9");

  // Put into a header as it stands, the line break would end it and begin a second one. The client
  // has to drop the whole id rather than send the part before the break.
  ids = DojoIds{QStringLiteral("sh-1\r\nx-evil: 1"), QStringLiteral("rs-9")};
  // The sale below is given no reference, so the client makes one from the clock in milliseconds.
  // The fixed time makes that reference predictable.
  clock.set(QDateTime::fromMSecsSinceEpoch(1768474800123));
  // Here the terminal is named by its API id, which can be sent as it is. The 12.5 pounds must
  // arrive at the provider as 1250 pence.
  ASSERT_EQ(sale(12.5, "tm_1").status, 202);
  const RecordedRequest intent = api.server.requestsTo("POST", "/payment-intents").last();
  EXPECT_EQ(intent.header("content-type"), "application/json");
  EXPECT_FALSE(intent.hasHeader("software-house-id")) << "an id that is no plain header value is not sent";
  EXPECT_FALSE(intent.hasHeader("x-evil"));
  EXPECT_EQ(intent.json(), j(R"({"amount":{"value":1250,"currencyCode":"GBP"},"reference":"tavrin-1768474800123",
                                 "captureMode":"Auto"})"));
  EXPECT_EQ(api.server.requestsTo("POST", "/terminal-sessions").last().json(),
            j(R"({"terminalId":"tm_1","details":{"sessionType":"Sale","sale":{"paymentIntentId":"pi_1"}}})"));
}

TEST_F(DojoClientTest, TheMachineListAndItsRefusals) {
  make();
  const DojoAnswer listed = await(client->terminals());
  EXPECT_EQ(listed.status, 200);
  EXPECT_EQ(listed.body, j(R"({"ok":true,"terminals":[
      {"tpi":"T100","apiId":"tm_1","status":"AVAILABLE","name":"","updatedAt":"2026-01-15T11:00:00Z"},
      {"tpi":"T200","apiId":"tm_2","status":"BUSY","name":"","updatedAt":"2026-01-15T11:00:00Z"}]})"));

  // A refused key has one message whether the status is 401 or 403, and an unreadable refusal is
  // reported by its number alone. The caller sees 409 for them all, not the provider's status.
  struct Case {
    ScriptedResponse answer;
    const char* message;
  } cases[] = {
      {ScriptedResponse::json(j(R"({"detail":"bad key"})"), 401),
       "Dojo did not accept this shop's API key. Check the key under Card machine."},
      {ScriptedResponse::json(j(R"({})"), 403), "Dojo did not accept this shop's API key. Check the key under Card machine."},
      {ScriptedResponse::text("<html>oops</html>", 502), "Dojo answered 502."},
  };
  for (Case& c : cases) {
    // The queued answer takes the place of the fake's own listing for one request.
    api.queue("GET", "/terminals", c.answer);
    const DojoAnswer a = await(client->terminals());
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(a.body, Json({{"ok", false}, {"message", c.message}}));
  }
  // A listing that is not a list lists nothing.
  api.queue("GET", "/terminals", ScriptedResponse::text("<html>maintenance</html>"));
  // The difference from the 502 above is the status: this page came with 200, so the listing
  // counts as successful and merely empty.
  EXPECT_EQ(await(client->terminals()).body, j(R"({"ok":true,"terminals":[]})"));
}

TEST_F(DojoClientTest, TerminalApiIdsComeFromTheCacheForFiveMinutes) {
  make();
  // The steps share one client and one clock, so their order matters and the listing counts add
  // up. After 299,000 ms the first listing still serves; another 1,000 ms makes its age exactly
  // 300,000 ms, which is already too old.
  struct Step {
    const char* name;
    QString terminal;
    QString known;
    std::int64_t advanceMs;
    int listings;        // GET /terminals after the step, in all
    const char* sentAs;  // the session's terminal
  } steps[] = {
      {"first sale lists", "T100", "", 0, 1, "tm_1"},
      {"within 300 s the cache answers", "t100", "", 299'000, 1, "tm_1"},
      {"after 300 s it lists again", "T100", "", 1'000, 2, "tm_1"},
      {"an API id goes unchanged", "tm_2", "", 0, 2, "tm_2"},
      {"a known API id goes as known", "T300", "tm_1", 0, 2, "tm_1"},
      {"an unlisted one goes under its own id", "T999", "", 0, 3, "T999"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    clock.advance(s.advanceMs);
    // Each step passes through three possible sources for the id: a known id wins, a terminal that
    // already looks like an API id is used directly, and otherwise the cache or a new listing is
    // asked. The second step also shows that the cache ignores case.
    const DojoAnswer a = await(client->sale(s.known, "GBP", "", s.terminal, 5));
    EXPECT_EQ(api.count("/terminals", "GET"), s.listings);
    EXPECT_EQ(jr::textOr(api.server.requestsTo("POST", "/terminal-sessions").last().json(), {"terminalId"}), s.sentAs);
    // Without these reads the next sale on the same terminal would first have to settle this one,
    // which would add requests and could refuse the sale.
    if (a.status == 202) readToEnd(jr::textOr(a.body, {"at"}));  // the machine is free again
  }
  // The machine the listing does not know is refused by Dojo as unavailable.
  EXPECT_EQ(sale(5, "T999").body["message"], "Card machine T999 is unavailable. Check it is switched on and online.");
}

TEST_F(DojoClientTest, SalesStartAndAreFollowedToTheirEnd) {
  make();
  // The plain script passes through two running states and ends in success at the third read,
  // which is why status is asked three times below.
  api.next.push_back(DojoSessionScript{});
  const DojoAnswer started = sale(12.5);
  ASSERT_EQ(started.status, 202) << started.body.dump();
  const QString at = saleAt("pi_1", "ts_1");
  // The reference joins the intent's address and the session id with a hash, so a later call can
  // find both from this one string. The amount comes back in pounds, as it was given.
  EXPECT_EQ(started.body, Json({{"ok", true}, {"at", jr::ss(at)}, {"requestId", "ts_1"}, {"intent", "pi_1"},
                                {"session", "ts_1"}, {"terminalApiId", "tm_1"}, {"amount", 12.5}}));
  Json r = status(at).body;
  EXPECT_EQ(r["finished"], false);
  EXPECT_EQ(r["showing"], "PRESENT_CARD");
  r = status(at).body;
  EXPECT_EQ(r["showing"], "PIN_ENTRY");
  r = status(at).body;
  EXPECT_EQ(r["finished"], true);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["result"], "SUCCESSFUL");
  EXPECT_EQ(r["amount"], 12.5);
  EXPECT_EQ(r["intentStatus"], "Captured");
  EXPECT_EQ(r["receipt"][2]["value"], "MID: 12345678");
  // Finished: the terminal takes the next sale without settling anything.
  const int reads = api.count("/terminal-sessions/ts_1", "GET");
  EXPECT_EQ(sale(3).status, 202);
  EXPECT_EQ(api.count("/terminal-sessions/ts_1", "GET"), reads);
  EXPECT_EQ(api.count("/terminal-sessions/ts_1/cancel"), 0);
}

TEST_F(DojoClientTest, StartRefusalsByStatus) {
  make();
  // Each refusal keeps its meaning for the cashier: 400 repeats the provider's detail, 401 and 403
  // blame the key, and on a session 404 means unavailable while 409 and 422 mean busy. A success
  // status without an id is a refusal too. The provider's closing full stop is taken off, so
  // "Amount too small." and "Unknown terminal" both end up with exactly one in the longer
  // sentence.
  struct Case {
    const char* route;  // which request is refused
    int status;
    QByteArray body;
    const char* message;
  } cases[] = {
      {"/payment-intents", 400, R"({"detail":"Amount too small."})",
       "Dojo refused the request as invalid (400): Amount too small. Nothing was taken on the card. Check the amount "
       "and the card machine, then try again."},
      {"/payment-intents", 401, "", "Dojo did not accept this shop's API key. Check the key under Card machine."},
      {"/payment-intents", 500, R"({"title":"Server on fire"})", "Server on fire"},
      {"/payment-intents", 503, "<html>down</html>", "Dojo refused the payment intent (503)."},
      {"/payment-intents", 200, R"({"status":"Created"})", "Dojo refused the payment intent (200)."},
      {"/terminal-sessions", 400, R"({"detail":"Unknown terminal"})",
       "Dojo refused the request as invalid (400): Unknown terminal. Nothing was taken on the card. Check the amount "
       "and the card machine, then try again."},
      {"/terminal-sessions", 403, "{}", "Dojo did not accept this shop's API key. Check the key under Card machine."},
      {"/terminal-sessions", 404, "{}", "Card machine T100 is unavailable. Check it is switched on and online."},
      {"/terminal-sessions", 409, "{}", "Card machine T100 is busy. Finish or close what is on its screen, then try again."},
      {"/terminal-sessions", 422, "{}", "Card machine T100 is busy. Finish or close what is on its screen, then try again."},
      {"/terminal-sessions", 500, R"({"message":"Try later."})", "Try later"},
      {"/terminal-sessions", 502, "", "The card machine refused it (502)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + std::to_string(c.status));
    api.queue("POST", c.route, ScriptedResponse::make(c.status, c.body, "application/json"));
    // The API id is passed as known, so no machine listing comes between the sale and the refused
    // request.
    const DojoAnswer a = sale(7.25, "T100", "tm_1");
    EXPECT_EQ(a.status, 402);
    EXPECT_EQ(a.body, Json({{"ok", false}, {"message", c.message}}));
  }
  // This finds the latest such line, which belongs to the last case of the table. A case added
  // after the 502 changes the detail expected here; the two blanks at its end surround the
  // provider's empty words.
  const auto line = logLine("Dojo would not start a session on T100");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->level, LogLevel::warn);
  EXPECT_EQ(line->detail, "http=502  ");
  // A long provider message is cut to 200 characters in the log.
  api.queue("POST", "/terminal-sessions",
            ScriptedResponse::json(Json{{"detail", std::string(500, 'w')}}, 500));
  // The provider's 500 characters must leave exactly 200 in the log, so a long answer cannot flood
  // it.
  sale(7.25, "T100", "tm_1");
  EXPECT_EQ(logLine("Dojo would not start a session on T100")->detail, "http=500  " + QString(200, 'w'));
  // Refusals change no table.
  EXPECT_EQ(client->sizes().liveSessions, 0);
  // In the session cases an intent had already been made when the refusal came. It must not stay
  // in the table, or the next sale of 7.25 would be offered it.
  EXPECT_EQ(client->sizes().unpaid, 0);
}

TEST_F(DojoClientTest, AnAnswerWhoseIdTheClientWouldRefuseFailsTheSaleAtOnce) {
  make();
  // An id becomes part of later addresses and of the reference, where a slash or hash would change
  // what is addressed. Such an answer therefore counts as a refusal even with a success status,
  // for the intent as well as for the session, and for sales as well as refunds.
  struct Case {
    const char* name;
    bool refund;
    const char* route;  // which request is answered
    int status;
    QByteArray body;
    const char* message;
  } cases[] = {
      {"an intent without an id", false, "/payment-intents", 201, R"({"status":"Created"})",
       "Dojo refused the payment intent (201)."},
      {"an intent id with a slash", false, "/payment-intents", 200, R"({"id":"pi_1/../terminals"})",
       "Dojo refused the payment intent (200)."},
      {"an intent id of 129 characters", false, "/payment-intents", 200,
       QByteArray(R"({"id":")") + QByteArray(129, 'p') + R"("})", "Dojo refused the payment intent (200)."},
      {"an intent id with a hash", false, "/payment-intents", 201, R"({"id":"pi_1#ts_1"})",
       "Dojo refused the payment intent (201)."},
      {"a session without an id", false, "/terminal-sessions", 201, R"({"status":"InitiateRequested"})",
       "The card machine refused it (201)."},
      {"a session of an empty body", false, "/terminal-sessions", 200, "", "The card machine refused it (200)."},
      {"a session id with a blank", false, "/terminal-sessions", 202, R"({"id":"ts 1"})",
       "The card machine refused it (202)."},
      {"a session id that is a map", false, "/terminal-sessions", 200, R"({"id":{"ts":1}})",
       "The card machine refused it (200)."},
      {"a refund's session id with a hash", true, "/terminal-sessions", 201, R"({"id":"ts_1#x"})",
       "The card machine refused it (201)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the cancel count further down cover this case alone.
    api.server.clearRequests();
    api.queue("POST", c.route, ScriptedResponse::make(c.status, c.body, "application/json"));
    const DojoAnswer a = c.refund ? await(client->refund("tm_1", "GBP", "", "T100", 7.25)) : sale(7.25, "T100", "tm_1");
    EXPECT_EQ(a.status, 402);
    EXPECT_EQ(a.body, Json({{"ok", false}, {"message", c.message}}));
    EXPECT_EQ(client->sizes().liveSessions, 0) << "nothing is kept as the machine's live sale";
    EXPECT_EQ(client->sizes().liveOwners, 0);
    EXPECT_EQ(client->sizes().unpaid, 0);
    // The log line belongs to the session request, so the cases that already fail at the intent
    // have none to check.
    if (QLatin1String(c.route) == QLatin1String("/terminal-sessions")) {
      const auto line = logLine("Dojo would not start a session on T100");
      ASSERT_TRUE(line);
      EXPECT_EQ(line->detail, QStringLiteral("http=%1  ").arg(c.status));
    }
    // The next sale on that machine starts at once: not "busy", nothing to settle first.
    const DojoAnswer next = sale(7.25, "T100", "tm_1");
    ASSERT_EQ(next.status, 202) << next.body.dump();
    const QString at = jr::textOr(next.body, {"at"});
    EXPECT_TRUE(client->ownsAt(at)) << at.toStdString();
    EXPECT_EQ(api.count("/terminal-sessions/", "PUT"), 0) << "no cancel of a sale that never was";
    // Reading to the end also frees the machine for the next case of the loop.
    EXPECT_EQ(readToEnd(at)["result"], "SUCCESSFUL");
  }

  // A retry offered an intent that answers with an id of another form makes an intent of its own.
  DojoSessionScript declined;
  // One read is enough to finish this sale as declined, which leaves an unpaid intent that a retry
  // may use.
  declined.pollsToEnd = 1;
  declined.end = QStringLiteral("Declined");
  api.next = {declined};
  const DojoAnswer first = sale(3);
  ASSERT_EQ(first.status, 202);
  const QString intent = jr::textOr(first.body, {"intent"});
  EXPECT_EQ(readToEnd(jr::textOr(first.body, {"at"}))["result"], "DECLINED");
  // This answers the check the client makes before it reuses an intent. Status and amount fit, as
  // 300 pence are the 3 pounds asked for, so the form of the id is the only ground for turning it
  // down.
  api.queue("GET", "/payment-intents/" + intent,
            ScriptedResponse::json(j(R"({"id":"pi_1/../x","status":"Created","amount":{"value":300}})")));
  const DojoAnswer retry = sale(3);
  ASSERT_EQ(retry.status, 202) << retry.body.dump();
  EXPECT_NE(jr::textOr(retry.body, {"intent"}), intent);
  EXPECT_TRUE(dojo::isId(jr::textOr(retry.body, {"intent"})));
  EXPECT_FALSE(logged("retrying on the same Dojo payment intent"));
}

TEST_F(DojoClientTest, ARetryOfTheSameAmountPaysOnTheSameIntentWithin900Seconds) {
  make();
  const auto declined = [] {
    DojoSessionScript s;
    s.pollsToEnd = 1;
    s.end = QStringLiteral("Declined");
    return s;
  };
  // The scripts are used in the order of the sales: three that are declined, then plain ones that
  // succeed. A sale inserted below shifts the scripts of those after it.
  api.next = {declined(), declined(), declined(), DojoSessionScript{}, DojoSessionScript{}, DojoSessionScript{}};
  ASSERT_EQ(sale(12.5).status, 202);
  EXPECT_EQ(readToEnd(saleAt("pi_1", "ts_1"))["result"], "DECLINED");

  // The next customer of the same amount pays on the declined sale's intent, still "Created" at Dojo.
  const DojoAnswer again = sale(12.5);
  EXPECT_EQ(again.body["intent"], "pi_1");
  EXPECT_EQ(api.count("/payment-intents", "POST"), 1);
  EXPECT_TRUE(logged("retrying on the same Dojo payment intent"));
  readToEnd(jr::textOr(again.body, {"at"}));

  // Another amount gets an intent of its own.
  EXPECT_EQ(sale(9).body["intent"], "pi_2");
  readToEnd(saleAt("pi_2", "ts_3"));
  // After 900 s the declined intent is no longer offered (and it leaves the table).
  clock.advance(900'000);
  EXPECT_EQ(sale(12.5).body["intent"], "pi_3");
  readToEnd(saleAt("pi_3", "ts_4"));  // captured
  // A paid intent is not offered again, nor one that Dojo no longer reports "Created".
  EXPECT_EQ(sale(12.5).body["intent"], "pi_4");
  api.intents["pi_4"].status = QStringLiteral("Canceled");
  // The second terminal is used because the sale on T100 has not been read to its end; there the
  // client would first settle it, and that would hide what is tested.
  EXPECT_EQ(sale(12.5, "T200", "tm_2").body["intent"], "pi_5");
  // The table must shrink as intents are paid or grow too old, or it would gain an entry with each
  // amount a busy shop rings up.
  EXPECT_LE(client->sizes().unpaid, 2);
}

TEST_F(DojoClientTest, AnEarlierSaleOnTheTerminalIsSettledFirst) {
  make();
  // Before a new sale the client reads the one it still holds for that machine, asks for its
  // cancel if it is running, and then reads it again up to six times. The second argument of
  // endingAt is the status with which the fake refuses the cancel.
  struct Case {
    const char* name;
    DojoSessionScript earlier;
    bool intentCaptured;  // the earlier sale's intent was captured though its session cannot be read
    int status;
    const char* says;  // "busy", "alreadyPaid" or "" (the new sale started)
  } cases[] = {
      {"a running sale is cancelled, then the new one starts", DojoSessionScript::endingAt(10), false, 202, ""},
      {"one that cannot be cancelled and does not end is busy", DojoSessionScript::endingAt(100, 422), false, 409,
       "busy"},
      {"one that is paid while it is settled is already paid", DojoSessionScript::endingAt(4, 422), false, 409,
       "alreadyPaid"},
      {"one whose intent was captured reads as Captured and the new sale goes ahead",
       DojoSessionScript::endingAt(100, 422), true, 202, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with a client whose tables are empty and, through the line below, with
    // free machines at the fake.
    make();
    api.sessions.clear();
    // The first script is for the sale to be settled, the second for the one that may follow. With
    // an end at the fourth read, the earlier sale is paid within the seven reads allowed; with an
    // end at the hundredth it never gets there and the answer is busy.
    api.next = {c.earlier, DojoSessionScript{}};
    const DojoAnswer first = sale(20);
    ASSERT_EQ(first.status, 202);
    const QString earlierAt = jr::textOr(first.body, {"at"});
    const QString session = jr::textOr(first.body, {"session"});
    if (c.intentCaptured) {
      // The session cannot be read; its intent was captured (and the machine is free).
      api.queue("GET", "/terminal-sessions/" + session, ScriptedResponse::text("gateway", 502));
      api.intents[jr::textOr(first.body, {"intent"})].status = QStringLiteral("Captured");
      // The fake would otherwise still treat the machine as occupied and refuse the new session.
      api.sessions.back().status = QStringLiteral("Captured");
    }
    const int cancelsBefore = api.count("/terminal-sessions/" + session + "/cancel", "PUT");
    const DojoAnswer second = sale(8.5);
    EXPECT_EQ(second.status, c.status) << second.body.dump();
    if (QLatin1String(c.says) == QLatin1String("busy")) {
      EXPECT_EQ(second.body, j(R"({"ok":false,"busy":true,
          "message":"The terminal is still finishing the last payment. Try again in a moment."})"));
      EXPECT_EQ(api.count("/terminal-sessions/" + session + "/cancel", "PUT"), cancelsBefore + 1);
      // These reads are why the fixture shortens the pause between them to 5 ms; the number to
      // change with the client's limit is here.
      EXPECT_EQ(api.count("/terminal-sessions/" + session, "GET"), 7);  // one read, then six again
    } else if (QLatin1String(c.says) == QLatin1String("alreadyPaid")) {
      EXPECT_EQ(second.body, Json({{"ok", false}, {"alreadyPaid", true}, {"at", jr::ss(earlierAt)}, {"paidAmount", 20.0},
                                   {"message", "The previous payment on this terminal completed. Do not take another."}}));
      // Holds only because the requests are cleared at the end of each round. The one intent is
      // that of the earlier sale: the new one must stop before it creates anything, or the
      // customer could be charged twice.
      EXPECT_EQ(api.count("/payment-intents", "POST"), 1) << "nothing new was started";
      // The earlier sale left the tables: the next sale starts without settling.
      EXPECT_EQ(client->sizes().liveSessions, 0);
    } else {
      // The amounts differ, 20 and 8.5, so the earlier intent cannot serve the new sale.
      EXPECT_NE(jr::textOr(second.body, {"intent"}), jr::textOr(first.body, {"intent"}));
      if (c.intentCaptured) {
        EXPECT_EQ(api.count("/terminal-sessions/" + session + "/cancel", "PUT"), cancelsBefore);
      }
    }
    api.server.clearRequests();
  }
}

TEST_F(DojoClientTest, ACancelledSaleDeletesItsIntentWithoutWaiting) {
  make();
  // Ten reads away from its end, the sale is certainly still running when the cancel arrives.
  api.next = {DojoSessionScript::endingAt(10)};
  const DojoAnswer started = sale(4);
  const QString at = jr::textOr(started.body, {"at"});
  const DojoAnswer cancelled = await(client->cancel(at));
  EXPECT_EQ(cancelled.status, 202);
  EXPECT_EQ(cancelled.body, j(R"({"ok":true,"status":"CancelRequested","showing":"CANCELLING"})"));
  // The cancel answer says only that it was requested. The result comes with this read, which must
  // not be held up by the removal of the intent.
  EXPECT_EQ(status(at).body["result"], "CANCELLED");
  // Neither call above waits for the delete, so it may arrive after both have answered and the
  // test has to wait for it.
  ASSERT_TRUE(waitUntil([&] { return api.count("/payment-intents/pi_1", "DELETE") == 1; }));
  EXPECT_EQ(api.intent("pi_1")->status, "Canceled");
}

TEST_F(DojoClientTest, OneSaleAtATimeOnAMachine) {
  make();
  api.server.clearRequests();
  // Dojo is slow to answer: the first sale is still being started when the second comes.
  api.queue("GET", "/terminals", ScriptedResponse::json(j(R"([{"id":"tm_1","status":"Available","properties":{"tid":"T100"}},
      {"id":"tm_2","status":"Available","properties":{"tid":"T200"}}])")).delay(300));
  // The task runs up to its first wait as soon as it is made, so the machine is already marked as
  // starting when the next line asks for it.
  QCoro::Task<DojoAnswer> first = client->sale("", "GBP", "", "T100", 10);
  // Written in lower case on purpose: the mark must be found whatever the case, or two sales could
  // start on one machine.
  const DojoAnswer second = await(client->sale("", "GBP", "", "t100", 10));
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.body["busy"], true);
  // The API id is given, so this sale needs no listing and can finish while the first one still
  // waits for its own.
  const DojoAnswer other = await(client->sale("tm_2", "GBP", "", "T200", 10));
  EXPECT_EQ(other.status, 202) << "another machine is not held up";
  EXPECT_EQ(await(std::move(first)).status, 202);
  EXPECT_EQ(api.count("/terminal-sessions", "POST"), 2);
  // A mark left behind would make the machine answer busy for good, so it has to be removed when a
  // start ends.
  EXPECT_EQ(client->sizes().starting, 0);
}

TEST_F(DojoClientTest, CancelsAndSignatureAnswers) {
  make();
  // A 200 and an empty 202 both count as accepted. A 422 means that the card was already presented
  // and the payment goes on, while 400 and other refusals say what the provider said or just its
  // number; the caller gets 409 in these cases.
  struct Cancel {
    int providerStatus;
    QByteArray body;
    int status;
    const char* answer;
  } cancels[] = {
      {200, R"({"status":"CancelRequested"})", 202, R"({"ok":true,"status":"CancelRequested","showing":"CANCELLING"})"},
      {202, "", 202, R"({"ok":true,"status":"CancelRequested","showing":"CANCELLING"})"},
      {422, R"({"detail":"presented"})", 409,
       R"({"ok":false,"showing":"UNABLE_TO_CANCEL","message":"The card machine could not cancel. The card has already been presented, so the payment carries on."})"},
      {400, R"({"detail":"Session is final."})", 409,
       R"({"ok":false,"showing":"UNABLE_TO_CANCEL","message":"Dojo refused the cancel as invalid (400): Session is final. Check the card machine screen."})"},
      {500, "{}", 409, R"({"ok":false,"showing":"UNABLE_TO_CANCEL","message":"The card machine did not take the cancel (500)."})"},
  };
  // No sale was made for this reference. The client accepts it because of its form, and the queued
  // answers stand in for the session.
  const QString at = saleAt("pi_9", "ts_9");
  for (const Cancel& c : cancels) {
    api.queue("PUT", "/terminal-sessions/ts_9/cancel", ScriptedResponse::make(c.providerStatus, c.body, "application/json"));
    const DojoAnswer a = await(client->cancel(at));
    EXPECT_EQ(a.status, c.status) << c.providerStatus;
    EXPECT_EQ(a.body, j(c.answer)) << c.providerStatus;
  }
  // A refused signature answer passes the provider's status on, unlike a refused cancel, and
  // repeats what the cashier chose.
  struct Signature {
    int providerStatus;
    bool accepted;
    int status;
    const char* answer;
  } signatures[] = {
      {200, true, 202, R"({"ok":true,"accepted":true})"},
      {200, false, 202, R"({"ok":true,"accepted":false})"},
      {404, true, 404, R"({"ok":false,"accepted":true})"},
      {409, false, 409, R"({"ok":false,"accepted":false})"},
  };
  for (const Signature& s : signatures) {
    api.queue("PUT", "/terminal-sessions/ts_9/signature", ScriptedResponse::make(s.providerStatus, "{}", "application/json"));
    const DojoAnswer a = await(client->signature(at, s.accepted));
    EXPECT_EQ(a.status, s.status);
    EXPECT_EQ(a.body, j(s.answer));
  }
  // The last case declines, so this shows that the choice itself is sent and not just a
  // confirmation.
  EXPECT_EQ(api.server.requestsTo("PUT", "/terminal-sessions/ts_9/signature").last().json(), j(R"({"accepted":false})"));

  // Dojo out of reach: nothing answers within the time limit.
  DojoTimings t = quick();
  // The fake holds its answers back for 60 seconds, so only this limit of 200 ms can end the calls
  // below.
  t.headMs = 200;
  make(t);
  api.server.setResponder([](const RecordedRequest&) { return ScriptedResponse::text("").delay(60'000); });
  EXPECT_EQ(await(client->cancel(at)).body, j(R"({"ok":false,"message":"Could not reach Dojo."})"));
  EXPECT_EQ(await(client->cancel(at)).status, 502);
  const DojoAnswer signed_ = await(client->signature(at, true));
  EXPECT_EQ(signed_.status, 502);
  EXPECT_EQ(signed_.body, j(R"({"ok":false,"message":"Could not reach the card machine."})"));
  // An unreachable provider gives 402 for a sale but 502 for a cancel or signature answer, so
  // callers must not judge by one status alone.
  const DojoAnswer unreachable = await(client->sale("tm_1", "GBP", "", "T100", 5));
  EXPECT_EQ(unreachable.status, 402);
  EXPECT_TRUE(jr::textOr(unreachable.body, {"message"}).startsWith("Could not reach Dojo: ")) << unreachable.body.dump();
  // The text after the colon comes from the network layer and can be of varying length, so the
  // whole message is capped for the screen.
  EXPECT_LE(jr::textOr(unreachable.body, {"message"}).size(), 160);
  const Json read = await(client->read(at));
  // Silence says nothing about the card. The sale must stay unfinished so that the caller asks
  // again instead of treating it as failed.
  EXPECT_EQ(read["finished"], false);
  EXPECT_EQ(read["result"], "UNREACHABLE");
}

TEST_F(DojoClientTest, WhatIsRefusedBeforeAnythingIsSent) {
  const QString ours = saleAt("pi_1", "ts_1");
  const QString noKey = "This shop has no Connect key saved. Add your Dojo API key under Card machine.";
  const QString notOurs = "That is not one of this shop's transactions.";
  struct Case {
    const char* name;
    bool key;
    // The call takes the client as an argument because each round makes a new one after this table
    // was built.
    std::function<QCoro::Task<DojoAnswer>(DojoClient&)> call;
    int status;
    Json body;
  } cases[] = {
      {"sale without a key", false, [](DojoClient& c) { return c.sale("", "GBP", "", "T100", 5); }, 409,
       Json{{"message", jr::ss(noKey)}}},
      {"refund without a key", false, [](DojoClient& c) { return c.refund("", "GBP", "", "T100", 5); }, 409,
       Json{{"message", jr::ss(noKey)}}},
      {"status without a key", false, [ours](DojoClient& c) { return c.status(ours); }, 409, Json{{"message", jr::ss(noKey)}}},
      {"cancel without a key", false, [ours](DojoClient& c) { return c.cancel(ours); }, 409, Json{{"message", jr::ss(noKey)}}},
      {"signature without a key", false, [ours](DojoClient& c) { return c.signature(ours, true); }, 409,
       Json{{"message", jr::ss(noKey)}}},
      {"machines without a key", false, [](DojoClient& c) { return c.terminals(); }, 409,
       Json{{"ok", false}, {"message", jr::ss(noKey)}}},
      {"no terminal", true, [](DojoClient& c) { return c.sale("", "GBP", "", "T1", 5); }, 400, Json{{"message", "Which terminal?"}}},
      {"a terminal with a slash", true, [](DojoClient& c) { return c.refund("", "GBP", "", "T100/../x", 5); }, 400,
       Json{{"message", "Which terminal?"}}},
      {"nothing to charge", true, [](DojoClient& c) { return c.sale("", "GBP", "", "T100", 0); }, 400, Json{{"message", "How much?"}}},
      {"less than nothing", true, [](DojoClient& c) { return c.sale("", "GBP", "", "T100", -5); }, 400, Json{{"message", "How much?"}}},
      {"infinity", true, [](DojoClient& c) { return c.sale("", "GBP", "", "T100", INFINITY); }, 400,
       Json{{"message", "How much?"}}},
      {"not a number", true, [](DojoClient& c) { return c.sale("", "GBP", "", "T100", NAN); }, 400, Json{{"message", "How much?"}}},
      {"another host", true, [](DojoClient& c) { return c.status("https://evil.test/payment-intents/pi_1#ts_1"); }, 400,
       Json{{"message", jr::ss(notOurs)}}},
      {"plain http", true,
       [](DojoClient& c) { return c.cancel(QString(c.base()).replace("https:", "http:") + "/payment-intents/pi_1#ts_1"); },
       400, Json{{"message", jr::ss(notOurs)}}},
      {"a query", true, [ours](DojoClient& c) { return c.signature(QString(ours).replace("#", "?x=1#"), true); }, 400,
       Json{{"message", jr::ss(notOurs)}}},
      {"a way up", true, [](DojoClient& c) { return c.status(c.base() + "/payment-intents/../terminals#ts_1"); }, 400,
       Json{{"message", jr::ss(notOurs)}}},
      {"an encoded slash", true, [](DojoClient& c) { return c.cancel(c.base() + "/payment-intents/pi%2F..%2Fx#ts_1"); }, 400,
       Json{{"message", jr::ss(notOurs)}}},
      {"an over-long id", true,
       [](DojoClient& c) { return c.status(c.base() + "/payment-intents/" + QString(129, 'p') + "#ts_1"); }, 400,
       Json{{"message", jr::ss(notOurs)}}},
      {"nothing to cancel", true, [](DojoClient& c) { return c.cancel(c.base() + "/payment-intents/pi_1"); }, 400,
       Json{{"ok", false}, {"message", "Nothing on a machine to cancel."}}},
      {"nothing to answer", true, [](DojoClient& c) { return c.signature(c.base() + "/payment-intents/pi_1", false); }, 400,
       Json{{"ok", false}, {"message", "Nothing on a machine to answer."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store and a new client are both needed: a client keeps the key it once read, so
    // clearing the store alone would not give a shop without a key.
    secrets.inner = MemorySecureStore();
    if (c.key) storeKey();
    make();
    api.server.clearRequests();
    // With a key, the order of the checks shows in the status: 400 for a bad terminal, amount or
    // reference. Without one the answer is 409 even when the other arguments are fine.
    const DojoAnswer a = await(c.call(*client));
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body, c.body);
    // Covers the machine listing too, so a refused sale must not even look up its terminal.
    EXPECT_EQ(api.server.requestCount(), 0) << "nothing was sent";
  }
  // A read of a reference from elsewhere sends nothing either: the key goes to this shop's references only.
  make();
  api.server.clearRequests();
  // The last of these lies on the right host but is neither an intent nor a session, so comparing
  // the host alone would not be enough.
  for (const QString& foreign : {QString("https://evil.test/payment-intents/pi_1#ts_1"),
                                 api.base() + "/payment-intents/pi_1?next=https://evil.test#ts_1",
                                 api.base() + "/terminals#ts_1"}) {
    const Json r = await(client->read(foreign));
    // read returns plain JSON without a status, so a refused reference looks like an unreachable
    // provider and not like an error.
    EXPECT_EQ(r["finished"], false);
    EXPECT_EQ(r["result"], "UNREACHABLE");
  }
  EXPECT_EQ(api.server.requestCount(), 0);
}

TEST_F(DojoClientTest, ReadsOfAnswersThatMakeNoSenseNeverFail) {
  make();
  const QString at = saleAt("pi_1", "ts_1");
  // A read asks for the session first and falls back on the intent when that fails. An odd answer
  // may at most leave the sale unfinished: only the captured intent may end it, since a wrong end
  // could lead the cashier to charge again or to hand over unpaid goods.
  struct Case {
    const char* name;
    ScriptedResponse session;
    std::optional<ScriptedResponse> intent;  // none: the session is read and mapped
    const char* result;
  } cases[] = {
      {"HTML then HTML", ScriptedResponse::text("<html>502</html>", 200), ScriptedResponse::text("<html></html>", 200),
       "IN_PROGRESS"},
      {"empty then empty", ScriptedResponse::make(200), ScriptedResponse::make(200), "IN_PROGRESS"},
      {"a list then a number", ScriptedResponse::json(j("[1,2]")), ScriptedResponse::json(j("7")), "IN_PROGRESS"},
      {"wrong kinds", ScriptedResponse::json(j(R"({"status":{"x":1},"details":"Sale"})")), std::nullopt, "IN_PROGRESS"},
      {"a session gone, the intent odd", ScriptedResponse::make(404),
       ScriptedResponse::json(j(R"({"status":["Captured"],"amount":"lots"})")), "IN_PROGRESS"},
      {"a huge session, a huge intent", ScriptedResponse::make(200, QByteArray(2 << 20, '[')),
       ScriptedResponse::make(200, QByteArray(2 << 20, '{')), "UNREACHABLE"},
      {"a session gone, the intent captured", ScriptedResponse::make(500),
       ScriptedResponse::json(j(R"({"id":"pi_1","status":"Captured","amount":{"value":1999}})")), "CAPTURED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api.queue("GET", "/terminal-sessions/ts_1", c.session);
    // The case without an intent has a session that is readable JSON with values of the wrong
    // kind. It is mapped as it stands, and so no second answer is queued.
    if (c.intent) api.queue("GET", "/payment-intents/pi_1", *c.intent);
    const Json r = await(client->read(at));
    EXPECT_EQ(r["result"], c.result) << r.dump();
    // 2 << 20 in the table is 2,097,152 bytes. With both answers that large nothing usable is
    // left, and the result is unreachable rather than in progress.
    EXPECT_EQ(r["finished"], QLatin1String(c.result) == QLatin1String("CAPTURED"));
  }
  // A captured intent behind an unreadable session: finished, taken, for its amount.
  api.queue("GET", "/terminal-sessions/ts_1", ScriptedResponse::make(503));
  api.queue("GET", "/payment-intents/pi_1", ScriptedResponse::json(j(R"({"id":"pi_1","status":"Captured","amount":{"value":1999}})")));
  const Json captured = await(client->read(at));
  EXPECT_EQ(captured["ok"], true);
  // The intent's 1999 pence have to come back as 19.99 pounds, the unit in which sales are
  // started.
  EXPECT_EQ(captured["amount"], 19.99);
  EXPECT_EQ(captured["ref"], "pi_1");
  // A refund's reference has no intent to fall back on.
  api.queue("GET", "/terminal-sessions/ts_5", ScriptedResponse::make(500));
  // The address part of a refund's reference is the session itself, so a failed read has no second
  // source and simply reports that it is still running.
  const Json refund = await(client->read(api.base() + "/terminal-sessions/ts_5#ts_5"));
  EXPECT_EQ(refund, dojo::inProgress("ts_5"));
}

TEST_F(DojoClientTest, SlowAnswersEndAtTheirTimeLimits) {
  DojoTimings t = quick();
  // The limits for the head and for the body are separate, and each half of this test exhausts one
  // of them. The answers delayed by 30 seconds lie far beyond both.
  t.headMs = 300;
  t.bodyMs = 300;
  make(t);
  const QString at = saleAt("pi_1", "ts_1");
  // No head at all.
  api.queue("GET", "/terminal-sessions/ts_1", ScriptedResponse::json(j("{}")).delay(30'000));
  // The fallback is held up as well. If the intent answered in time, the read would report its
  // state and not that nothing was reached.
  api.queue("GET", "/payment-intents/pi_1", ScriptedResponse::json(j("{}")).delay(30'000));
  EXPECT_EQ(await(client->read(at))["result"], "UNREACHABLE");
  // A head, then a body that never ends.
  ScriptedResponse trickle = ScriptedResponse::make(200, "{\"status\":", "application/json");
  // Streaming sends the head and the first bytes and then keeps the connection open, so the head
  // limit is met and only the body limit can end the call.
  trickle.stream = true;
  api.queue("GET", "/terminals", trickle);
  const DojoAnswer a = await(client->terminals());
  EXPECT_EQ(a.status, 409);
  EXPECT_EQ(a.body["message"], "Could not reach Dojo: Dojo's answer did not arrive in time");
  // Lets go of the connection that the fake is still holding open.
  api.server.closeStreams();
}

TEST_F(DojoClientTest, RefundsUseTheSessionReferenceAndNoTable) {
  make();
  // A usable intent id makes a matched refund, which names the payment. Without one, or with one
  // that contains a blank, the refund is unlinked and carries just the amount. The 5.5 is sent as
  // 550 in either form.
  struct Case {
    const char* intent;
    const char* details;
  } cases[] = {
      {"pi_7", R"({"sessionType":"MatchedRefund","matchedRefund":{"paymentIntentId":"pi_7","amount":{"value":550,"currencyCode":"EUR"}}})"},
      {"", R"({"sessionType":"UnlinkedRefund","unlinkedRefund":{"amount":{"value":550,"currencyCode":"EUR"}}})"},
      {"pi 7", R"({"sessionType":"UnlinkedRefund","unlinkedRefund":{"amount":{"value":550,"currencyCode":"EUR"}}})"},
  };
  for (const Case& c : cases) {
    // Frees the machine at the fake, as these refunds are not read to their end before the next
    // one starts.
    api.sessions.clear();
    const DojoAnswer a = await(client->refund("tm_1", "EUR", c.intent, "T100", 5.5));
    ASSERT_EQ(a.status, 202) << a.body.dump();
    const QString session = jr::textOr(a.body, {"session"});
    EXPECT_EQ(a.body["at"], jr::ss(api.base() + "/terminal-sessions/" + session + "#" + session));
    EXPECT_EQ(a.body["intent"], "");
    // The answer differs from that of a sale: the intent is empty and no amount is given, so
    // callers must not expect them.
    EXPECT_FALSE(a.body.contains("amount"));
    EXPECT_EQ(api.server.requestsTo("POST", "/terminal-sessions").last().json()["details"], j(c.details));
  }
  EXPECT_EQ(api.count("/payment-intents", "POST"), 0);
  // A refund is not kept as the machine's live sale, so a later sale does not try to settle or
  // cancel it.
  EXPECT_EQ(client->sizes().liveSessions, 0);
  EXPECT_EQ(client->sizes().unpaid, 0);
  // Sessions are numbered on across the three cases although the list is cleared, so ts_3 is the
  // refund of the last case, an unlinked one.
  const QString at = api.base() + "/terminal-sessions/ts_3#ts_3";
  const Json done = readToEnd(at);
  EXPECT_EQ(done["result"], "REFUNDED");
  EXPECT_EQ(done["kind"], "UnlinkedRefund");
}

// --- the key -----------------------------------------------------------------------------------------------------

TEST_F(DojoClientTest, AKeyThatCouldNotBeReadIsTriedAgainAtTheNextOperation) {
  struct Case {
    const char* name;
    bool silent;
    const char* detail;
  } cases[] = {{"the store fails", false, "std::runtime_error"}, {"the store keeps silent", true, "timed out"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    secrets.failReads = !c.silent;
    secrets.silent = c.silent;
    // The silent store never answers, so the shortened limit decides how long the load in make
    // waits.
    DojoTimings t = quick();
    t.keyReadMs = 100;
    make(t);
    // Taken after make has already logged its failed read, so the comparison below catches only a
    // repeated entry.
    const int before = logCount("the Dojo key could not be read from the device's safe");
    EXPECT_FALSE(client->hasKey());
    // The detail holds the kind of the error or the timeout and not the store's own words, which
    // might contain something private.
    EXPECT_EQ(logLine("the Dojo key could not be read from the device's safe")->detail, c.detail);
    // Still failing: the operation answers without a key, and the failure is not logged again.
    EXPECT_EQ(await(client->terminals()).status, 409);
    EXPECT_EQ(logCount("the Dojo key could not be read from the device's safe"), before);
    // The store is back: the next operation reads the key and goes on.
    secrets.failReads = false;
    secrets.silent = false;
    // The operation itself triggers the new read and waits for it, so the shop recovers without a
    // restart.
    EXPECT_EQ(await(client->terminals()).status, 200);
    EXPECT_TRUE(client->hasKey());
    const int reads = secrets.reads;
    await(client->terminals());
    await(client->load());
    // Neither an operation nor another load may go back to the store once the key is held.
    EXPECT_EQ(secrets.reads, reads) << "a key read once is not read again";
  }
}

TEST_F(DojoClientTest, TheLocalBackendDoesNotWaitForAKeyReadTriedAgain) {
  secrets.failReads = true;
  // The load in make fails and leaves the read to be tried again, which is the state this test
  // needs.
  make();
  const int reads = secrets.reads;
  secrets.failReads = false;
  // From here a read never gets an answer, so a load that waited for it would be held until the
  // time limit.
  secrets.silent = true;
  await(client->load());  // at once: the read tried again goes on by itself
  // The count shows that the new read was begun, while the missing key shows that load returned
  // before it had a result.
  EXPECT_EQ(secrets.reads, reads + 1);
  EXPECT_FALSE(client->hasKey());
}

TEST_F(DojoClientTest, KeysAreSavedCleanedAndRemoved) {
  // An entry that is no key is not sent anywhere.
  storeKey(QStringLiteral("sk_sandbox_0123\r\nHost: evil.test"));
  make();
  EXPECT_FALSE(client->hasKey());
  secrets.inner = MemorySecureStore();
  make();
  EXPECT_FALSE(client->hasKey());
  EXPECT_EQ(client->keyEnding(), std::nullopt);
  try {
    // The slash is what makes this text unacceptable. The check comes before the store is asked,
    // and the error type lets a screen tell a typing mistake from a failing store.
    await(client->saveKey("sk_prod/abcdefghij"));
    ADD_FAILURE() << "a text that is no key was saved";
  } catch (const DojoKeyError& e) {
    EXPECT_STREQ(e.what(), "That does not look like a Dojo API key.");
  }
  // Blanks and line breaks are removed inside the text as well as at its ends, as they often come
  // along when a key is copied. What is stored must equal the plain key.
  await(client->saveKey(QString(" sk_sandbox_0123456789\nabcdefWXYZ ")));
  EXPECT_TRUE(client->hasKey());
  EXPECT_EQ(client->keyEnding(), QString("WXYZ"));
  EXPECT_EQ(await(secrets.inner.read("solin.dojoKey.acc-1")), QString(FakeDojoApi::kKey));
  EXPECT_EQ(await(client->terminals()).status, 200);

  // A store that does not keep a key: the error goes to the caller and the key held stays.
  secrets.refuseWrites = true;
  // The store has to accept the new key before the client takes it over. In the other order the
  // shop would work with a key that is gone after the next start.
  EXPECT_THROW(await(client->saveKey("sk_sandbox_another_one")), std::runtime_error);
  EXPECT_EQ(client->keyEnding(), QString("WXYZ"));
  secrets.refuseWrites = false;

  // Removing forgets the key and every table, even when the store refuses the delete.
  ASSERT_EQ(sale(5).status, 202);
  ASSERT_GT(client->sizes().liveSessions, 0);
  secrets.refuseRemoves = true;
  // The client lets go of its own copy whatever the store says, so the shop stops using the key at
  // once. The entry itself survives the refused delete, as a later check shows.
  await(client->removeKey());
  EXPECT_FALSE(client->hasKey());
  const DojoClient::Sizes empty = client->sizes();
  EXPECT_EQ(empty.idCache + empty.liveSessions + empty.liveOwners + empty.unpaid, 0);
  EXPECT_EQ(sale(5).status, 409);

  // Accounts keep entries of their own, named after their safe ids.
  EXPECT_EQ(SecureDojoKeyStore::name("acc-1"), "solin.dojoKey.acc-1");
  // Each of the four characters outside the permitted set becomes one underscore. An empty id gets
  // a fixed name, so an entry is never named by the bare prefix.
  EXPECT_EQ(SecureDojoKeyStore::name("ä/ ."), "solin.dojoKey.____");
  EXPECT_EQ(SecureDojoKeyStore::name(""), "solin.dojoKey.shop");
  secrets.refuseRemoves = false;
  await(keys.write("acc-2", "sk_other_account_key"));
  await(DojoKeys::forget(keys, "acc-2"));
  EXPECT_EQ(await(keys.read("acc-2")), std::nullopt);
  EXPECT_EQ(await(secrets.inner.read("solin.dojoKey.acc-1")), QString(FakeDojoApi::kKey)) << "the refused delete";
  secrets.refuseRemoves = true;
  // Must not throw: forgetting a key is allowed to fail without stopping the caller. The empty
  // account id below has to pass as well.
  await(DojoKeys::forget(keys, "acc-1"));  // a failure is passed over
  await(DojoKeys::forget(keys, ""));
}

TEST_F(DojoClientTest, NoWordOfTheProviderCarriesTheKeyOn) {
  // A key that ends in a full stop, which the provider's words lose at their end.
  const QString key = QStringLiteral("sk_sandbox_0123456789abcdef.WXYZ.");
  // The fake checks requests against this key, so it has to change together with the one the
  // client saves.
  api.key = key;
  make();
  await(client->saveKey(key));
  const QByteArray k = key.toUtf8();
  // Providers and the client's own mapping may turn words into capitals, so the mask must also
  // find the key in another case.
  const QByteArray loud = key.toUpper().toUtf8();
  const QString at = saleAt("pi_9", "ts_9");
  struct Case {
    const char* name;
    // A case can queue several answers, as a status read may need both the session and the intent.
    std::vector<std::tuple<const char*, QString, ScriptedResponse>> answers;  // method, path, answer
    std::function<QCoro::Task<DojoAnswer>(DojoClient&)> call;
    const char* says;  // what the answer still says of the provider's words ("" when nothing in particular)
  } cases[] = {
      {"a refusal that ends with the key",
       {{"POST", "/payment-intents", ScriptedResponse::make(500, R"({"detail":"Key )" + k + R"(."})", "application/json")}},
       [](DojoClient& c) { return c.sale("tm_1", "GBP", "", "T100", 5); }, "Key …XYZ"},
      {"a refusal that quotes it in capitals",
       {{"POST", "/terminal-sessions", ScriptedResponse::make(400, R"({"title":"Bad )" + loud + R"("})", "application/json")}},
       [](DojoClient& c) { return c.sale("tm_1", "GBP", "", "T100", 5); }, "Bad …XYZ."},
      {"a session taken without an id that quotes it",
       {{"POST", "/terminal-sessions", ScriptedResponse::make(201, R"({"message":"for )" + k + R"( ok"})", "application/json")}},
       [](DojoClient& c) { return c.sale("tm_1", "GBP", "", "T100", 5); }, "for …XYZ. ok"},
      {"a cancel refused in capitals",
       {{"PUT", "/terminal-sessions/ts_9/cancel",
         ScriptedResponse::make(400, R"({"detail":")" + loud + R"("})", "application/json")}},
       [at](DojoClient& c) { return c.cancel(at); }, ""},
      {"a session whose status is the key",
       {{"GET", "/terminal-sessions/ts_9",
         ScriptedResponse::make(200, R"({"status":")" + k + R"(","details":{"sessionType":"Sale"},
             "notificationEvents":[{"notificationType":")" + k + R"("}]})", "application/json")}},
       [at](DojoClient& c) { return c.status(at); }, ""},
      {"an intent whose status is the key, read in capitals",
       {{"GET", "/terminal-sessions/ts_9", ScriptedResponse::make(502)},
        {"GET", "/payment-intents/pi_9",
         ScriptedResponse::make(200, R"({"id":"pi_9","status":")" + k + R"(","paymentMethod":{"authCode":")" + k + R"("}})",
                                "application/json")}},
       [at](DojoClient& c) { return c.status(at); }, ""},
      {"a receipt that prints it",
       {{"GET", "/terminal-sessions/ts_9",
         ScriptedResponse::make(200, R"({"status":"Captured","details":{"sessionType":"Sale"},
             "paymentDetails":{"card":{"cardType":")" + k + R"("}},
             "receipt":{"lines":[{"lineType":"Text","text":{"value":"KEY )" + k + R"("}}]}})", "application/json")}},
       [at](DojoClient& c) { return c.status(at); }, "KEY …XYZ."},
      {"a machine list that names it",
       {{"GET", "/terminals",
         ScriptedResponse::make(200, R"([{"id":"tm_1","status":")" + k + R"(","properties":{"tid":"T100"},
             "updatedAt":{")" + k + R"(":")" + loud + R"("}}])", "application/json")}},
       [](DojoClient& c) { return c.terminals(); }, ""},
  };
  const auto carries = [&](const QString& text) {
    // Also looks for the key without its last character, which is what remains after the full stop
    // is stripped.
    return text.contains(key, Qt::CaseInsensitive) || text.contains(key.chopped(1), Qt::CaseInsensitive);
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& [method, path, answer] : c.answers) api.queue(method, path, answer);
    const DojoAnswer a = await(c.call(*client));
    // The whole body is searched as text, so a key hidden in a field name, as in the machine list
    // above, is found as well as one in a value.
    const QString said = QString::fromStdString(a.body.dump());
    EXPECT_FALSE(carries(said)) << said.toStdString();
    // Where words are expected, this makes sure that the key was replaced by its ending and the
    // rest of the sentence kept, not that everything was thrown away.
    if (*c.says) {
      EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
    }
  }
  // Checked once after the loop, because the log collects the lines of all the cases.
  for (const LogLine& line : log().lines()) {
    EXPECT_FALSE(carries(line.message)) << line.message.toStdString();
    EXPECT_FALSE(carries(line.detail.value_or(QString()))) << line.detail.value_or(QString()).toStdString();
  }
}

TEST_F(DojoClientTest, TheKeyIsNeverInAnAnswerOrTheLog) {
  make();
  // A provider that quotes the key back in its refusals.
  const QByteArray quoted = QByteArray(R"({"detail":"Key )") + FakeDojoApi::kKey + R"( is not allowed here"})";
  std::vector<DojoAnswer> answers;
  api.queue("POST", "/payment-intents", ScriptedResponse::make(500, quoted, "application/json"));
  // The terminal is given by its API id, so the next request is the intent and meets the queued
  // refusal.
  answers.push_back(sale(5, "tm_1"));
  api.queue("POST", "/terminal-sessions", ScriptedResponse::make(500, quoted, "application/json"));
  answers.push_back(sale(5, "tm_1"));
  api.queue("PUT", "/terminal-sessions/ts_1/cancel", ScriptedResponse::make(400, quoted, "application/json"));
  answers.push_back(await(client->cancel(saleAt("pi_1", "ts_1"))));
  api.queue("GET", "/terminals", ScriptedResponse::make(401, quoted, "application/json"));
  answers.push_back(await(client->terminals()));
  bool said = false;
  for (const DojoAnswer& a : answers) {
    EXPECT_FALSE(QString::fromStdString(a.body.dump()).contains(FakeDojoApi::kKey)) << a.body.dump();
    // Some refusals have a fixed message without the provider's words, such as the one for a
    // rejected key, so it is enough that one answer carries the masked sentence.
    said = said || QString::fromStdString(a.body.dump()).contains("Key …WXYZ is not allowed here");
  }
  EXPECT_TRUE(said) << "the provider's words are passed on, the key masked";
  for (const LogLine& line : log().lines()) {
    EXPECT_FALSE(line.message.contains(FakeDojoApi::kKey));
    EXPECT_FALSE(line.detail.value_or(QString()).contains(FakeDojoApi::kKey)) << line.detail.value_or(QString()).toStdString();
  }
}

}  // namespace

// The shop closing (its client going) while an operation waits for Dojo: each caller is still answered, as a
// failed operation is, and the client's going touches nothing.
TEST_F(DojoClientTest, ACallerIsAnsweredWhenTheClientGoesMidRequest) {
  // The answer of the held request, which comes only after the client went.
  const auto held = [](QByteArray body) {
    ScriptedResponse r = ScriptedResponse::make(200, std::move(body), "application/json");
    // The fake sends the head and these bytes and then holds the answer open until closeStreams,
    // which gives the test a point at which the request is surely under way.
    r.stream = true;
    return r;
  };
  const QString at = saleAt("pi_9", "ts_9");
  const Json unreachable = dojo::unreachable();
  struct Case {
    const char* name;
    const char* method;
    const char* path;  // the request held
    std::function<QCoro::Task<DojoAnswer>(DojoClient&)> run;
    int status;
    Json body;
  } cases[] = {
      {"a sale", "POST", "/payment-intents",
       [](DojoClient& c) { return c.sale("tm_1", "GBP", "", "T100", 5); }, 402,
       j(R"({"ok":false,"message":"Could not reach Dojo: the shop closed"})")},
      {"a sale whose machine is looked up", "GET", "/terminals",
       [](DojoClient& c) { return c.sale("", "GBP", "", "T100", 5); }, 402,
       j(R"({"ok":false,"message":"Could not reach Dojo: the shop closed"})")},
      {"a refund", "POST", "/terminal-sessions",
       [](DojoClient& c) { return c.refund("tm_1", "GBP", "", "T100", 5); }, 402,
       j(R"({"ok":false,"message":"Could not reach Dojo: the shop closed"})")},
      {"the machine list", "GET", "/terminals", [](DojoClient& c) { return c.terminals(); }, 409,
       j(R"({"ok":false,"message":"Could not reach Dojo: the shop closed"})")},
      {"a status", "GET", "/terminal-sessions/*", [at](DojoClient& c) { return c.status(at); }, 200, unreachable},
      {"a read", "GET", "/terminal-sessions/*",
       [at](DojoClient& c) -> QCoro::Task<DojoAnswer> {
         // The client is gone when this resumes, so nothing after the wait may use c. The captured
         // reference string lives on in the table of cases.
         Json r = co_await c.read(at);
         co_return DojoAnswer{200, std::move(r)};
       },
       200, unreachable},
      {"a cancel asked: the provider's answer", "PUT", "/terminal-sessions/*",
       [at](DojoClient& c) { return c.cancel(at); }, 202,
       j(R"({"ok":true,"status":"CancelRequested","showing":"CANCELLING"})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make();
    api.server.clearRequests();
    // The same body is queued for each case. Only the cancel turns it into its answer, since it
    // can finish without the client; the others must report that the shop closed.
    api.queue(c.method, c.path, held(R"({"status":"CancelRequested"})"));
    std::optional<DojoAnswer> answer;
    // It captures nothing: the task is a parameter and is kept in the coroutine itself, while out
    // refers to a variable that outlives it. Captures would be lost with the lambda, not with the
    // coroutine.
    auto asking = [](QCoro::Task<DojoAnswer> task, std::optional<DojoAnswer>& out) -> QCoro::Task<> {
      DojoAnswer a = co_await std::move(task);
      out.emplace(std::move(a));
    };
    QCoro::Task<> asked = asking(c.run(*client), answer);
    // Without this the client might go before the request was sent, and a different path would be
    // tested.
    ASSERT_TRUE(api.server.waitForStreams(1));
    // The order is the point of the test: the client goes first and the answer ends afterwards, so
    // any use of the client's members on resuming would touch freed memory.
    client.reset();
    api.server.closeStreams();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body, c.body) << answer->body.dump();
    // Lets the helper coroutine finish before the answer it writes to goes out of scope.
    await(std::move(asked));
  }
}
