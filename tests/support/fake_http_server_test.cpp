// The fake web peer that the client tests stand on: what it records, what it answers, how it holds a stream.
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrin;
using tavrin::test::FakeHttpServer;
using tavrin::test::ScriptedResponse;

namespace {

// A copy of what a reply brought, usable after the reply is deleted. `status` is 0 when no HTTP
// answer came, because the missing attribute converts to 0.
struct Answer {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  QMap<QByteArray, QByteArray> headers;
};

// Waits up to 10 s for the end of the reply, then copies it out and schedules its deletion, so the
// caller must not touch `reply` afterwards. A timeout marks the test failed but does not stop it.
// `body` holds only bytes that nobody has read before.
Answer finish(QNetworkReply* reply) {
  EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 10000));
  Answer a;
  a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  a.error = reply->error();
  // A reply aborted by its transfer timeout is already closed and can't be read.
  if (reply->isOpen()) a.body = reply->readAll();
  // Lower-casing here matches the lower-casing in `header()`, so lookups ignore case.
  for (const auto& [name, value] : reply->rawHeaderPairs()) a.headers.insert(name.toLower(), value);
  reply->deleteLater();
  return a;
}

}  // namespace

TEST(FakeHttpServer, RecordsRequestsAndPlaysScriptedAnswersInOrder) {
  FakeHttpServer server;
  ASSERT_TRUE(server.isListening());
  EXPECT_EQ(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
  // The first POST uses up this 202; the second and third then get the standing 201.
  server.queue("POST", "/v1/tables/A%201", ScriptedResponse::text("first", 202));
  server.respond("POST", "/v1/tables/A%201",
                 ScriptedResponse::json({{"ok", true}}, 201).header("X-Request-Id", "r-7"));
  QNetworkAccessManager nam;

  QNetworkRequest request(server.url("/v1/tables/A%201?day=2024-01-05&note=a%20b&day=later"));
  request.setRawHeader("X-Device-Platform", "windows");
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  const QByteArray body = R"({"total":"12.50","lines":[1,2]})";
  // Each request finishes before the next starts. That fixes the order of the record and lets one
  // connection serve all; overlapping requests could make the client open more.
  const Answer first = finish(nam.post(request, body));
  const Answer second = finish(nam.post(request, body));
  const Answer third = finish(nam.post(request, QByteArray()));
  const Answer unscripted = finish(nam.get(QNetworkRequest(server.url("/v1/other"))));

  EXPECT_EQ(first.status, 202);
  EXPECT_EQ(first.body, "first");
  EXPECT_EQ(second.status, 201);
  // Compared as parsed JSON, so spacing in the body doesn't matter.
  EXPECT_EQ(Json::parse(second.body.toStdString()), Json({{"ok", true}}));
  EXPECT_EQ(second.header("x-request-id"), "r-7");
  EXPECT_EQ(second.header("content-type"), "application/json");
  EXPECT_EQ(third.status, 201);  // the standing answer stays
  EXPECT_EQ(unscripted.status, 404);

  // Stops the test on a wrong count, since `first()` and index 2 below need those entries.
  ASSERT_EQ(server.requestCount(), 4);
  const auto r = server.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v1/tables/A%201");
  EXPECT_EQ(r.decodedPath(), "/v1/tables/A 1");
  EXPECT_EQ(r.rawQuery, "day=2024-01-05&note=a%20b&day=later");
  EXPECT_EQ(r.query.value("note"), "a b");
  EXPECT_EQ(r.query.value("day"), "2024-01-05");
  EXPECT_EQ(r.headers.value("x-device-platform"), "windows");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(r.json()["total"], "12.50");
  EXPECT_TRUE(server.requests()[2].body.isEmpty());
  EXPECT_EQ(server.requestsTo("POST", "/v1/tables/A%201").size(), 3);
  EXPECT_EQ(server.lastRequest().method, "GET");
  // One kept-alive connection carried all four.
  EXPECT_EQ(server.connectionCount(), 1);
}

TEST(FakeHttpServer, ADelayedAnswerOutlastsAShortClientTimeout) {
  FakeHttpServer server;
  server.respond("GET", "/slow", ScriptedResponse::text("late").delay(3000));
  server.respond("GET", "/fast", ScriptedResponse::text("soon"));
  QNetworkAccessManager nam;
  QNetworkRequest slow(server.url("/slow"));
  // The client gives up after 100 ms, long before the answer due at 3000 ms, and Qt reports its
  // own timeout as a cancelled operation.
  slow.setTransferTimeout(100);
  EXPECT_EQ(finish(nam.get(slow)).error, QNetworkReply::OperationCanceledError);
  QNetworkRequest fast(server.url("/fast"));
  // Must end by about 2100 ms, while the slow answer is still pending, so a delay that held up
  // other requests would fail here.
  fast.setTransferTimeout(2000);
  const Answer a = finish(nam.get(fast));
  EXPECT_EQ(a.error, QNetworkReply::NoError);
  EXPECT_EQ(a.body, "soon");
}

TEST(FakeHttpServer, AStreamStaysOpenForPushedEventsUntilClosedOrDropped) {
  FakeHttpServer server;
  server.respond("GET", "/events", ScriptedResponse::eventStream());
  QNetworkAccessManager nam;

  QByteArray seen;
  QNetworkReply* reply = nam.get(QNetworkRequest(server.url("/events")));
  QObject::connect(reply, &QNetworkReply::readyRead, [&] { seen += reply->readAll(); });
  // A push reaches only streams already open, so the first chunk has to wait for this.
  ASSERT_TRUE(server.waitForStreams(1));
  const QByteArray one = test::sseEvent(R"({"n":1})", "order", "1");
  EXPECT_EQ(one, "id: 1\nevent: order\ndata: {\"n\":1}\n\n");
  server.push(one);
  ASSERT_TRUE(test::waitUntil([&] { return seen == one; }));
  EXPECT_FALSE(reply->isFinished());
  // `seen` still begins with the first event, so only its end is compared.
  server.push(test::sseEvent("two\nlines"));
  ASSERT_TRUE(test::waitUntil([&] { return seen.endsWith("data: two\ndata: lines\n\n"); }));
  server.closeStreams();
  // The `readyRead` handler has been draining the body into `seen`, so only the error and headers
  // are checked here.
  const Answer closed = finish(reply);
  EXPECT_EQ(closed.error, QNetworkReply::NoError);
  EXPECT_EQ(closed.header("content-type"), "text/event-stream");
  EXPECT_EQ(server.openStreamCount(), 0);

  QNetworkReply* second = nam.get(QNetworkRequest(server.url("/events")));
  // Waiting for one stream is enough because the first no longer counts as open.
  ASSERT_TRUE(server.waitForStreams(1));
  server.abortStreams();
  // The body breaks off without its last chunk, which the client must report as an error; which
  // error is left open.
  EXPECT_NE(finish(second).error, QNetworkReply::NoError);
}
