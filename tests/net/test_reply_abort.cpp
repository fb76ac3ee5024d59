// A reply that has already failed is not aborted a second time: the network layer refuses to fail a reply twice
// ("this method must only be called once").
#include "net/http_client.h"
#include "support/held_port.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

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
