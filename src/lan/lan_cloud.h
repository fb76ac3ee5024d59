#pragma once
// The hub outbox's three requests to the cloud, over the application's HTTP client: a new order, a status and an
// item's availability, each to the write base with the feed's headers and a 12 s time-out.

#include "lan/lan_outbox.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace tavrin {

class HttpClient;

namespace lan {

class LanCloudSenders : public LanCloud {
 public:
  static constexpr int kTimeoutMs = 12000;
  using Headers = QList<QPair<QByteArray, QByteArray>>;

  struct Settings {
    // The base that writes go to, without a trailing slash ("http://hub-server:8790" or the cloud).
    std::function<QString()> writeBase;
    // "content-type" and "x-device-token", as the feed sends them.
    std::function<Headers()> headers;
    // The callout the hub gave an order (empty when it has none); it replaces the payload's.
    std::function<QString(const QString& clientOrderId)> calloutOf;
    int timeoutMs = kTimeoutMs;
  };

  LanCloudSenders(HttpClient& http, Settings settings);

  QCoro::Task<SendOutcome> sendOrder(QString clientOrderId, Json payload) override;
  QCoro::Task<SendOutcome> sendStatus(QString clientOrderId, QString cloudId, QString status) override;
  QCoro::Task<SendOutcome> sendDisabled(QString itemId, bool off) override;

 private:
  QCoro::Task<SendOutcome> call(QByteArray method, QString path, Json body, bool notFoundIsDone,
                                Json* answer = nullptr);

  HttpClient& http_;
  Settings settings_;
};

}  // namespace lan
}  // namespace tavrin
