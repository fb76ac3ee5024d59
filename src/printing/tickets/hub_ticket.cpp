/*
 * Sends one order to the hub server as JSON over plain HTTP and turns the reply into printer bytes
 * or an unanswered result. `draw` is the outer shell that always has a result to give; `ask` does
 * the work in order: check the address, post the order built by `orderJson`, wait under a
 * restarted timer, then judge status, transport error and JSON before decoding. The wait is woken
 * by the reply's end, its destruction or the timer, and goes through the task scope that the
 * destructor closes. The network manager is shared between this object and its running requests.
 */
#include "printing/tickets/hub_ticket.h"

#include "core/platform/tasks.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "net/http_client.h"
#include "net/http_stream.h"
#include "net/reply_end.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tavrin {

namespace {

const QString kChannel = QStringLiteral("print");
const QString kRefused = QStringLiteral("the hub would not draw the ticket");
const QString kUnreachable = QStringLiteral("could not reach the hub to draw the ticket");
// A refusal's body goes to the log only this far: it is the server's explanation, not a payload to keep.
constexpr qsizetype kDetailLimit = 300;

// An absent text is sent as JSON null while an empty one stays "", so the key is present in both
// cases.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(jr::ss(*text)) : Json(nullptr); }

Json textList(const QStringList& texts) {
  Json out = Json::array();
  for (const QString& t : texts) out.push_back(jr::ss(t));
  return out;
}

QString isoText(const QDateTime& time) { return time.toString(Qt::ISODateWithMs); }

// Dividing by 1000.0 keeps the fraction: 1500 gives "1.5 s", where whole-number division would
// give "1 s".
QString seconds(int ms) { return QString::number(ms / 1000.0) + QStringLiteral(" s"); }

}  // namespace

HubTicket::HubTicket(DevLog& log, const Clock& clock, const TicketDevice& device, Bounds bounds, QObject* parent)
    : QObject(parent), log_(log), clock_(clock), device_(device), bounds_(bounds) {}

// The scope is closed before the replies are let go, because letting one go can wake its request,
// which must then end without using this object.
HubTicket::~HubTicket() {
  scope_.close();
  // Requests still waiting end now, as not answered: their replies are let go (an abort alone could fail one a
  // second time); each request keeps the manager until it has seen its reply go.
  if (manager_)
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) letGo(reply);
}

void HubTicket::warn(const QString& message, const QString& detail) {
  log_.add(kChannel, message, detail.isEmpty() ? std::nullopt : std::optional<QString>(detail.left(kDetailLimit)),
           LogLevel::warn);
}

// Both "at" and "createdAt" carry the same moment, and `now` fills both when the order has no
// creation time. Names used twice, such as "guest" and "customerName", come from one source and
// must stay equal.
Json HubTicket::orderJson(const Order& order, const QDateTime& now) {
  const QString at = isoText(order.createdAt ? *order.createdAt : now);
  Json items = Json::array();
  for (const OrderItem& item : order.items) {
    Json options = Json::array();
    for (const OptionPair& pair : item.optionPairs)
      options.push_back(Json{{"optionName", jr::ss(pair.group)}, {"value", jr::ss(pair.value)}});
    items.push_back(Json{
        {"name", jr::ss(item.name)},
        {"quantity", item.quantity},
        {"subtotal", item.subtotal},
        {"station", jr::ss(item.station)},
        {"seat", item.seat},
        {"comment", textOrNull(item.note)},
        {"allergens", textList(item.allergens)},
        {"removedLabels", textList(item.removedLabels)},
        {"optionLabels", textList(item.optionLabels)},
        {"selectedOptions", std::move(options)},
    });
  }
  return Json{
      {"orderNumber", jr::ss(order.orderNumber)},
      {"callout", jr::ss(order.shortRef())},
      {"orderType", jr::ss(order.orderType)},
      {"comment", textOrNull(order.note)},
      {"guest", jr::ss(order.details->customerName)},
      {"customerName", jr::ss(order.details->customerName)},
      {"phone", jr::ss(order.details->customerPhone)},
      {"takenBy", textOrNull(order.takenBy)},
      {"tableNumber", textOrNull(order.tableNumber)},
      {"from", jr::ss(order.deviceName ? *order.deviceName : order.source)},
      {"deviceName", textOrNull(order.deviceName)},
      {"source", jr::ss(order.source)},
      {"at", jr::ss(at)},
      {"createdAt", jr::ss(at)},
      {"pickupAt", order.details->pickupAt ? Json(jr::ss(isoText(*order.details->pickupAt))) : Json(nullptr)},
      {"allergens", textList(order.allergens)},
      {"totalAmount", order.total},
      {"currency", jr::ss(order.currency)},
      {"items", std::move(items)},
  };
}

// The arguments are taken by value because the coroutine can outlive the caller's statement;
// references could dangle across the wait.
QCoro::Task<HubDrawn> HubTicket::draw(Order order, int cols, QString station) {
  // The caller is owed an answer: this object gone while the hub was asked is one that did not come.
  const Kept<HubDrawn> drawn = co_await keepingFailure(ask(std::move(order), cols, std::move(station)));
  if (!drawn.value) co_return HubDrawn{};
  co_return *drawn.value;
}

QCoro::Task<HubDrawn> HubTicket::ask(Order order, int cols, QString station) {
  try {
    // Having no hub set up is a normal state, so this returns without the warning that an unusable
    // address gets below.
    const std::optional<HubServerAddress> hub = device_.hubServer();
    if (!hub || hub->host.trimmed().isEmpty()) co_return HubDrawn{};

    // The host is set as a host, so nothing in it can turn into a path or another scheme.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(hub->host.trimmed(), QUrl::StrictMode);
    url.setPort(hub->port);
    url.setPath(QStringLiteral("/api/ticket"));
    // QUrl accepts -1 as "no port" and 0 as a port, so a valid URL does not yet prove a usable
    // one; hence the separate range test.
    if (!url.isValid() || url.host().isEmpty() || hub->port < 1 || hub->port > 65535) {
      warn(kUnreachable, QStringLiteral("the hub server's address is not usable: ") + hub->host + QLatin1Char(':') +
                             QString::number(hub->port));
      co_return HubDrawn{};
    }

    // Made on first use and kept for later requests. The deleter uses `deleteLater` because the
    // last holder may be a request that is just ending, when signals of the manager's replies can
    // still be running.
    if (!manager_) {
      manager_ = std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager,
                                                        [](QNetworkAccessManager* m) { m->deleteLater(); });
      // A redirect is an answer other than 200: the ticket is asked of this server only.
      manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    const Json body{{"station", jr::ss(station)}, {"cols", cols}, {"order", orderJson(order, clock_.now())}};
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // This local copy keeps the manager, and with it the reply it owns, alive if the ticket object
    // is destroyed during the wait.
    const std::shared_ptr<QNetworkAccessManager> manager = manager_;
    // The guarded pointer turns null when the reply is destroyed, which is how the code after the
    // wait recognises a dropped request.
    QPointer<QNetworkReply> reply = manager->post(request, QByteArray::fromStdString(body.dump()));

    // Three waits, each with its own bound: one timer restarted as the request moves on.
    enum class Phase { open, response, body };
    struct Progress {
      Phase phase = Phase::open;
      bool timedOut = false;
    };
    // Shared rather than local to one lambda: the signal handlers write the phase and the timeout
    // here, and the coroutine reads them once it wakes.
    auto progress = std::make_shared<Progress>();
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QTimer* bound = timer.get();
    const Bounds bounds = bounds_;
    // The phase moves forward only. If the headers have already come, a late `requestSent` must
    // not set it back to `response` or swap the body's bound for another.
    QObject::connect(reply, &QNetworkReply::requestSent, bound, [progress, bound, bounds] {
      if (progress->phase != Phase::open) return;
      progress->phase = Phase::response;
      bound->start(bounds.responseMs);
    });
    // Metadata can change more than once for a reply; without this test each change would restart
    // the body's bound. With the defaults the three phases add up to 4.5 s at the longest.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, bound, [progress, bound, bounds] {
      if (progress->phase == Phase::body) return;
      progress->phase = Phase::body;
      bound->start(bounds.bodyMs);
    });
    // A request that runs out of time is let go (see `letGo`): an abort alone could meet its end on the way in
    // from the network thread and fail it a second time.
    QObject waiting;  // the watch over the reply ends with it, and a wake still pending with it
    detail::Wake wake(&waiting);
    const auto notify = [&wake] { wake.notify(); };
    QObject::connect(reply, &QNetworkReply::finished, &waiting, notify);
    QObject::connect(reply, &QObject::destroyed, &waiting, notify);
    // The flag is set before the wake, since the loop tests it again on waking and would otherwise
    // go back to waiting.
    QObject::connect(bound, &QTimer::timeout, &waiting, [progress, notify] {
      progress->timedOut = true;
      notify();
    });
    bound->start(bounds.openMs);

    while (reply && !reply->isFinished() && !progress->timedOut) co_await scope_(wake.wait());
    // The two handlers that restart the timer are connected with it as their context, so
    // destroying it also cuts them off.
    timer.reset();
    // Completion is read from the reply, not from the timeout flag: an answer that finishes just
    // as the bound runs out is still used.
    const bool finished = reply && reply->isFinished();
    const QString address = hub->host.trimmed() + QLatin1Char(':') + QString::number(hub->port);
    if (!reply) {
      warn(kUnreachable, QStringLiteral("the request to ") + address + QStringLiteral(" was dropped"));
      co_return HubDrawn{};
    }
    // `deleteLater` leaves the reply readable until control returns to the event loop. Nothing
    // below suspends, so the status, error and body can still be read; a `co_await` added after
    // this point would break that.
    if (finished) reply->deleteLater();
    else letGo(reply);

    if (!finished) {
      const QString what =
          progress->phase == Phase::open
              ? QStringLiteral("no connection to ") + address + QStringLiteral(" within ") + seconds(bounds.openMs)
          : progress->phase == Phase::response
              ? QStringLiteral("no answer from ") + address + QStringLiteral(" within ") + seconds(bounds.responseMs)
              : QStringLiteral("the answer from ") + address + QStringLiteral(" did not finish within ") +
                    seconds(bounds.bodyMs);
      warn(kUnreachable, what);
      co_return HubDrawn{};
    }
    // The status is judged before `error()`, because Qt also reports an error for replies such as
    // 404 or 500. No status at all means that no HTTP answer came; another status is a refusal by
    // the server.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
      warn(kUnreachable, reply->errorString());
      co_return HubDrawn{};
    }
    if (status.toInt() != 200) {
      warn(kRefused, QStringLiteral("HTTP ") + QString::number(status.toInt()));
      co_return HubDrawn{};
    }
    // A connection that breaks off in the body still has status 200, so the transport error has to
    // be tested as well.
    if (reply->error() != QNetworkReply::NoError) {
      warn(kUnreachable, reply->errorString());
      co_return HubDrawn{};
    }

    const QByteArray raw = reply->readAll();
    const std::optional<Json> answer = jr::parse(std::string_view(raw.constData(), std::size_t(raw.size())), jr::kPeerLimits);
    if (!answer) {
      warn(kUnreachable, QStringLiteral("the answer is not JSON"));
      co_return HubDrawn{};
    }
    const Json* ok = answer->is_object() ? jr::field(*answer, "ok") : nullptr;
    if (ok && ok->is_boolean() && ok->get<bool>()) {
      const Json* bytes = jr::field(*answer, "bytes");
      // A missing "bytes" leaves the result without a value, while an empty text is present and
      // decodes to a value of zero bytes.
      if (!bytes) co_return HubDrawn{.answered = true, .bytes = std::nullopt};
      if (!bytes->is_string()) {
        warn(kUnreachable, QStringLiteral("the ticket bytes are not text"));
        co_return HubDrawn{};
      }
      const std::string& text = bytes->get_ref<const std::string&>();
      // Without the abort flag Qt skips characters that are not Base64 and goes on, which would
      // hand damaged bytes to the printer.
      auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                    QByteArray::Base64Encoding |
                                                        QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) {
        warn(kUnreachable, QStringLiteral("the ticket bytes are not Base64"));
        co_return HubDrawn{};
      }
      // The size is logged before the bytes are moved into the result below.
      log_.add(kChannel, QStringLiteral("the hub drew the ticket"),
               QString::number(decoded.decoded.size()) + QStringLiteral(" bytes, ") + station + QStringLiteral(", ") +
                   QString::number(cols) + QStringLiteral(" cols"));
      co_return HubDrawn{.answered = true, .bytes = std::move(decoded.decoded)};
    }
    // An object is quoted by its "message"; an answer of another JSON kind is quoted whole. `warn`
    // shortens either one.
    QString detail;
    if (answer->is_object()) {
      if (const Json* message = jr::field(*answer, "message")) detail = jr::textOf(*message);
    } else {
      detail = QString::fromUtf8(raw);
    }
    warn(kRefused, detail);
  } catch (const std::exception& e) {
    // Exceptions thrown while the request is built or the answer is read end here, and control
    // falls through to the unanswered result.
    warn(kUnreachable, QString::fromUtf8(e.what()));
  }
  co_return HubDrawn{};
}

}  // namespace tavrin
