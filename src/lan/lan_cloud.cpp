/*
 * Turns orders, status changes and item availability into JSON requests and reports each result as
 * a SendOutcome. The three senders build a path and body, and call() adds the base, headers and
 * time-out, sends, and sorts the response. Settings callbacks are asked anew for each request, so
 * a changed base or header applies from the next one.
 */
#include "lan/lan_cloud.h"

#include "net/http_client.h"

#include <QUrl>

namespace tavrin::lan {

using jr::ss;

LanCloudSenders::LanCloudSenders(HttpClient& http, Settings settings) : http_(http), settings_(std::move(settings)) {}

// The arguments are taken by value because the coroutine must still own them after it suspends;
// `answer` has to outlive the await.
QCoro::Task<SendOutcome> LanCloudSenders::call(QByteArray method, QString path, Json body, bool notFoundIsDone,
                                               Json* answer) {
  HttpRequest request;
  request.method = method;
  QString base = settings_.writeBase ? settings_.writeBase() : QString();
  while (base.endsWith(u'/')) base.chop(1);
  request.url = QUrl(base + path);
  if (settings_.headers) request.headers = settings_.headers();
  bool typed = false;
  for (const auto& h : request.headers)
    if (h.first.compare("content-type", Qt::CaseInsensitive) == 0) typed = true;
  if (!typed) request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
  // With the replace handler, invalid UTF-8 in a string becomes a replacement character, where the
  // default handler would throw.
  request.body = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
  request.timeoutMs = settings_.timeoutMs;
  HttpResponse response;
  try {
    response = co_await http_.send(std::move(request));
  } catch (const std::exception& e) {
    co_return SendOutcome::unreachable(QString::fromUtf8(e.what()));
  }
  // For a status or availability change, a 404 counts as delivered with no cloud id; sendOrder
  // passes false, so its 404 goes through ofStatus.
  if (notFoundIsDone && response.status == 404) co_return SendOutcome::delivered(std::nullopt, 404);
  SendOutcome out = SendOutcome::ofStatus(response.status);
  if (out.kind == SendOutcome::Kind::delivered && answer) {
    // An answer that does not parse leaves `*answer` as it was, and the outcome stays delivered.
    if (auto parsed = jr::parse(std::string_view(response.body.constData(), size_t(response.body.size())), jr::kPeerLimits))
      *answer = std::move(*parsed);
  }
  co_return out;
}

QCoro::Task<SendOutcome> LanCloudSenders::sendOrder(QString clientOrderId, Json payload) {
  // Setting a string key on a JSON array or number would throw, so any other kind of payload is
  // replaced by an empty object.
  if (!payload.is_object()) payload = Json::object();
  payload["clientOrderId"] = ss(clientOrderId);
  if (settings_.calloutOf) {
    const QString callout = settings_.calloutOf(clientOrderId);
    if (!callout.isEmpty()) payload["callout"] = ss(callout);
  }
  Json answer;
  SendOutcome out =
      co_await call(QByteArray("POST"), QStringLiteral("/api/device/orders"), std::move(payload), false, &answer);
  if (out.kind != SendOutcome::Kind::delivered) co_return out;
  QString id = jr::textOr(answer, {"_id", "id"});
  if (id.isEmpty())
    if (const Json* order = jr::field(answer, "order"); order && order->is_object()) id = jr::textOr(*order, {"_id"});
  // Success without an id in either place becomes a refusal, so a delivered order always carries a
  // cloudId.
  if (id.isEmpty()) co_return SendOutcome::refused(out.status, QStringLiteral("the answer named no order"));
  out.cloudId = id;
  co_return out;
}

QCoro::Task<SendOutcome> LanCloudSenders::sendStatus(QString, QString cloudId, QString status) {
  // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
  const QString path = QStringLiteral("/api/device/orders/") + QString::fromLatin1(QUrl::toPercentEncoding(cloudId)) +
                       QStringLiteral("/status");
  Json body = Json::object();
  body["status"] = ss(status);
  co_return co_await call(QByteArray("PATCH"), path, std::move(body), true);
}

QCoro::Task<SendOutcome> LanCloudSenders::sendDisabled(QString itemId, bool off) {
  const QString path = QStringLiteral("/api/device/menu/items/") +
                       QString::fromLatin1(QUrl::toPercentEncoding(itemId)) + QStringLiteral("/availability");
  Json body = Json::object();
  body["active"] = !off;
  co_return co_await call(QByteArray("PATCH"), path, std::move(body), true);
}

}  // namespace tavrin::lan
