// A reply that has already failed is not aborted a second time, by a handler of its failure or by a time-out: the
// network layer refuses to fail a reply twice ("this method must only be called once").
#include "net/http_client.h"
#include "net/http_stream.h"
#include "support/fake_http_server.h"
#include "support/held_port.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

using namespace tavrin;

namespace {

QStringList warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg) warnings << text;
}

// Requests a port nothing listens on and reacts to the failure as `react` says; the warnings it caused.
QStringList afterAFailure(const std::function<void(QNetworkReply*)>& react) {
  const test::HeldPort closed;
  const quint16 port = closed.port();
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
  QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [reply, react] { react(reply); });
  warnings.clear();
  const QtMessageHandler before = qInstallMessageHandler(keepWarnings);
  const bool ended = test::waitUntil([&] { return reply->isFinished(); });
  qInstallMessageHandler(before);
  EXPECT_TRUE(ended);
  reply->deleteLater();
  return warnings;
}

}  // namespace

TEST(ReplyAbort, AFailedReplyIsNotFailedAgain) {
  // Aborting as the failure is told fails the reply twice; the guard leaves it alone.
  const QStringList raw = afterAFailure([](QNetworkReply* r) { r->abort(); });
  EXPECT_TRUE(raw.join('\n').contains("must only be called once")) << raw.join('\n').toStdString();
  const QStringList guarded = afterAFailure([](QNetworkReply* r) { abortUnderWay(r); });
  EXPECT_FALSE(guarded.join('\n').contains("must only be called once")) << guarded.join('\n').toStdString();
}

TEST(ReplyAbort, ATimeOutThatMeetsTheAnswerFailsTheRequestOnceAtMost) {
  // Answers that arrive just as their time-out runs out: each request ends once, with the answer or as timed out,
  // and no reply is failed a second time. Several servers, so that many requests are under way at once (the
  // network layer opens a few connections to each), over several rounds.
  const int bound = 40;
  std::vector<std::unique_ptr<test::FakeHttpServer>> servers;
  for (int i = 0; i < 8; ++i) {
    servers.push_back(std::make_unique<test::FakeHttpServer>());
    // Around the time-out: a little before it, at it and a little after it.
    const int delay = bound - 4 + i;
    servers.back()->respond("GET", "/late", test::ScriptedResponse::text(QStringLiteral("gone"), 404).delay(delay));
  }
  NetworkHttpClient client;
  warnings.clear();
  const QtMessageHandler before = qInstallMessageHandler(keepWarnings);
  int answered = 0;
  int timedOut = 0;
  int sent = 0;
  bool ended = true;
  for (int round = 0; round < 10 && ended; ++round) {
    std::vector<QCoro::Task<>> requests;
    for (const auto& server : servers)
      for (int i = 0; i < 6; ++i, ++sent)
        requests.push_back([](NetworkHttpClient& c, QUrl url, int bound, int& answered, int& timedOut) -> QCoro::Task<> {
          HttpRequest r;
          r.url = url;
          r.timeoutMs = bound;
          try {
            const HttpResponse response = co_await c.send(r);
            if (response.status == 404) ++answered;
          } catch (const HttpError& e) {
            if (e.timedOut()) ++timedOut;
          }
        }(client, server->url(QStringLiteral("/late")), bound, answered, timedOut));
    ended = test::waitUntil([&] { return answered + timedOut == sent && client.underWay() == 0; }, 20000);
  }
  qInstallMessageHandler(before);
  EXPECT_TRUE(ended) << answered << " answered, " << timedOut << " timed out of " << sent;
  EXPECT_FALSE(warnings.join('\n').contains("must only be called once")) << warnings.join('\n').toStdString();
}

TEST(ReplyAbort, AStreamLetGoAsSoonAsItsHeadArrivesIsNotFailedAgain) {
  // A reader that wants only the status (a 404 for a stream it asked for) drops the stream as soon as the head is
  // read, while the end of the answer may be on its way in: the reply is let go, not failed a second time.
  std::vector<std::unique_ptr<test::FakeHttpServer>> servers;
  for (int i = 0; i < 8; ++i) {
    servers.push_back(std::make_unique<test::FakeHttpServer>());
    servers.back()->respond("GET", "/events", test::ScriptedResponse::text(QStringLiteral("no such stream"), 404));
  }
  QNetworkAccessManager manager;
  warnings.clear();
  const QtMessageHandler before = qInstallMessageHandler(keepWarnings);
  int dropped = 0;
  int sent = 0;
  bool ended = true;
  for (int round = 0; round < 10 && ended; ++round) {
    std::vector<QCoro::Task<>> readers;
    for (const auto& server : servers)
      for (int i = 0; i < 6; ++i, ++sent)
        readers.push_back([](QNetworkAccessManager& m, QUrl url, int& dropped) -> QCoro::Task<> {
          HttpRequest r;
          r.url = url;
          try {
            std::unique_ptr<HttpStream> stream = co_await NetworkHttpStream::open(m, r);
            if (stream->status() == 404) ++dropped;
          } catch (const HttpError&) {
          }
        }(manager, server->url(QStringLiteral("/events")), dropped));
    ended = test::waitUntil([&] { return dropped == sent; }, 20000);
  }
  qInstallMessageHandler(before);
  EXPECT_TRUE(ended) << dropped << " of " << sent << " read their head";
  EXPECT_FALSE(warnings.join('\n').contains("must only be called once")) << warnings.join('\n').toStdString();
}

TEST(ReplyAbort, ARequestUnderWayWhenItsClientGoesEndsAsDroppedWithoutTheClient) {
  // The client goes (its role app ended) while a request waits for an answer that never comes: the request ends as
  // dropped on a later turn of the loop, when the client is gone, and touches nothing of it (the sanitizer build
  // sees a touch of the freed client).
  test::FakeHttpServer server;
  server.respond("GET", "/slow", test::ScriptedResponse::text(QStringLiteral("late")).delay(60000));
  auto client = std::make_unique<NetworkHttpClient>();
  std::optional<QString> failure;
  HttpRequest r;
  r.url = server.url(QStringLiteral("/slow"));
  r.timeoutMs = 60000;
  QCoro::Task<> request = [](NetworkHttpClient& c, HttpRequest r, std::optional<QString>& failure) -> QCoro::Task<> {
    try {
      co_await c.send(r);
    } catch (const HttpError& e) {
      failure = QString::fromUtf8(e.what());
    }
  }(*client, r, failure);
  ASSERT_TRUE(test::waitUntil([&] { return !server.requests().isEmpty(); }));
  client.reset();
  ASSERT_TRUE(test::waitUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(*failure, "the request was dropped");
}
