/*
 * Runs a support agent over HTTP: it registers the device, fetches commands on a timer, runs them,
 * posts what came of them, and sends error reports on request. start stores the configuration the
 * other steps copy, then sets off a registration, the timer and a first poll; before that, poll
 * and report return at once. poll also registers again when the device or customer changes, and
 * awaits its commands one after another. The steps wait through scope_, while spawn starts them
 * detached and passes their failures to the log.
 */
#include "vesko_support/vesko_support.h"

#include "core/platform/tasks.h"
#include "net/http_client.h"

#include <QBuffer>
#include <QDebug>
#include <QPointer>
#include <QUrl>

namespace tavrin {

namespace {

// An absent value is sent as an explicit null, so the key is still present in the message.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(jr::ss(*text)) : Json(nullptr); }

// The configuration's answers; an absent function answers nothing. Every await in this file stands in a statement
// of its own (docs/layout.md, "Coroutines", rule 3).
template <typename T>
QCoro::Task<T> ask(VeskoConfig::Ask<T> function) {
  // The default value stands in for an absent function: an empty string, no value, or an empty
  // list, depending on T.
  if (!function) co_return T();
  T value = co_await function();
  co_return value;
}

}  // namespace

VeskoSupport::VeskoSupport(HttpClient& http, QObject* parent) : QObject(parent), http_(http) {
  connect(&timer_, &QTimer::timeout, this, [this] { spawn(poll()); });
}

VeskoSupport::~VeskoSupport() = default;

void VeskoSupport::spawn(QCoro::Task<> task) {
  // A step that fails is told where the configuration says (the device log), else on the console.
  auto log = config_ ? config_->log : std::function<void(const QString&, const QString&)>();
  runDetached(std::move(task), [log](const QString& failure) {
    if (log)
      log(QStringLiteral("support agent: a step failed"), failure);
    else
      qDebug().noquote() << "support agent:" << failure;
  });
}

QCoro::Task<> VeskoSupport::start(VeskoConfig config) {
  if (started_) co_return;
  // Set before any work begins, so a second call finds it and cannot replace the configuration or
  // start another timer.
  started_ = true;
  config_ = std::move(config);
  // This registration goes out whatever the device id is; the one in poll needs a non-empty id.
  spawn(registerDevice());
  timer_.start(config_->pollEveryMs);
  spawn(poll());
}

QCoro::Task<bool> VeskoSupport::post(QString path, Json body) {
  HttpRequest request;
  request.method = "POST";
  // The two parts are simply joined: the base has no trailing slash, so the path must begin with
  // one.
  request.url = QUrl(config_->baseUrl + path);
  request.headers = {{"content-type", "application/json"}};
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = config_->timeoutMs;
  try {
    co_await http_.send(std::move(request));
  } catch (const std::exception&) {
    // A failed send becomes false instead of an exception, so a lost message does not stop the
    // commands that follow it in poll.
    co_return false;
  }
  co_return true;
}

QCoro::Task<> VeskoSupport::registerDevice() {
  if (!config_) co_return;
  const VeskoConfig config = *config_;
  Json message = Json::object();
  message["app"] = jr::ss(config.app);
  const QString device = co_await scope_(ask(config.device));
  const std::optional<QString> customer = co_await scope_(ask(config.customer));
  const std::optional<QString> version = co_await scope_(ask(config.version));
  const std::optional<QString> model = co_await scope_(ask(config.model));
  const std::optional<QString> os = co_await scope_(ask(config.os));
  message["device"] = jr::ss(device);
  message["customer"] = textOrNull(customer);
  message["version"] = textOrNull(version);
  message["model"] = textOrNull(model);
  message["os"] = textOrNull(os);
  Json actions = Json::array();
  for (const auto& [name, action] : config.actions) actions.push_back(jr::ss(name));
  // These names must match the verbs that run handles itself. run tests them before the configured
  // actions, so an action with one of these names would not be reached.
  for (const char* own : {"diag", "status", "logs", "screenshot"}) actions.push_back(own);
  message["actions"] = std::move(actions);
  co_await scope_(post(QStringLiteral("/api/support/register"), message));
}

QCoro::Task<> VeskoSupport::poll() {
  if (!config_) co_return;
  const VeskoConfig config = *config_;
  const QString device = co_await scope_(ask(config.device));
  // Without a device id there is nobody to ask for; the next timer tick tries again.
  if (device.isEmpty()) co_return;
  const std::optional<QString> customerGiven = co_await scope_(ask(config.customer));
  const QString customer = customerGiven.value_or(QString());
  // The zero character keeps the two parts apart: device "ab" with customer "c" and device "a"
  // with customer "bc" would otherwise give the same key.
  const QString key = device + QChar(0) + customer;
  if (registeredKey_ != key) {
    // The key is stored before the registration runs, so a poll that comes while it is under way
    // does not start another for the same pair.
    registeredKey_ = key;
    spawn(registerDevice());
  }

  HttpRequest request;
  // Encoding keeps characters such as "&" or a space inside their value: "till 1" is sent as
  // "till%201".
  request.url = QUrl(config.baseUrl + QStringLiteral("/api/support/commands?app=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(config.app)) + QStringLiteral("&device=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(device)));
  request.timeoutMs = config.timeoutMs;
  HttpResponse response;
  try {
    response = co_await scope_(http_.send(std::move(request)));
  } catch (const std::exception&) {
    // A failed request ends only this poll; the timer keeps running, so the next tick asks again.
    co_return;
  }
  // A null body counts as an empty list; anything that is not a list (a refusal's object) runs nothing.
  auto body = jr::parse(QString::fromUtf8(response.body).toStdString(), jr::kPeerLimits);
  if (!body || !body->is_array()) co_return;
  for (const Json& command : *body) {
    if (!command.is_object()) continue;
    // Waiting here runs the commands in the order of the list, with one result posted before the
    // next command starts.
    co_await scope_(run(command));
  }
}

// Needs a stored configuration, as config_ is read without a check; poll and report have tested it
// before they get here.
QCoro::Task<Json> VeskoSupport::diagnostics() {
  const VeskoConfig config = *config_;
  Json diag = Json::object();
  diag["app"] = jr::ss(config.app);
  const std::optional<QString> version = co_await scope_(ask(config.version));
  diag["version"] = textOrNull(version);
  diag["route"] = nullptr;
  if (config.extraDiag) {
    const Json extra = co_await scope_(config.extraDiag());
    // The extra entries are written last, so one named "app", "version" or "route" replaces the
    // value set above; "route" stays null unless they supply it. An answer that is not an object
    // is ignored.
    if (extra.is_object())
      for (const auto& [k, v] : extra.items()) diag[k] = v;
  }
  co_return diag;
}

std::optional<QString> VeskoSupport::screenshot() {
  if (!config_ || !config_->capture) return std::nullopt;
  try {
    // The picture is drawn at 1.5 pixels per logical pixel: a window 800 wide gives an image 1200
    // wide.
    const std::optional<QImage> image = config_->capture(1.5);
    if (!image || image->isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
    // The PNG travels as a base64 data URL, because JSON text cannot hold raw bytes.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
  } catch (...) {
    // Whatever the capture throws counts as no picture, so a report still goes out without one.
    return std::nullopt;
  }
}

QCoro::Task<> VeskoSupport::run(Json command) {
  const VeskoConfig config = *config_;
  // A missing id or verb becomes an empty string, and the command still runs through the choice
  // below.
  const QString id = jr::field(command, "id") ? jr::textOf(command["id"]) : QString();
  const QString verb = jr::field(command, "verb") ? jr::textOf(command["verb"]) : QString();

  bool ok = false;
  QString result;
  std::optional<Json> diag;
  std::optional<QString> image;
  try {
    if (verb == QLatin1String("diag") || verb == QLatin1String("status")) {
      diag = co_await scope_(diagnostics());
      ok = true;
      result = verb;
    } else if (verb == QLatin1String("logs")) {
      const QStringList lines = co_await scope_(ask(config.logs));
      Json first = Json::array();
      // At most the first 400 lines are sent, while the result text gives the full count: 1000
      // lines send 400 and say "1000 lines".
      for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 400); ++i) first.push_back(jr::ss(lines[i]));
      diag = Json{{"logs", std::move(first)}};
      ok = true;
      result = lines.isEmpty() ? QStringLiteral("no log buffer") : QStringLiteral("%1 lines").arg(lines.size());
    } else if (verb == QLatin1String("screenshot")) {
      image = screenshot();
      ok = image.has_value();
      result = ok ? QStringLiteral("screenshot") : QStringLiteral("no repaint boundary set");
    } else {
      auto action = std::find_if(config.actions.begin(), config.actions.end(),
                                 [&verb](const auto& a) { return a.first == verb; });
      // A listed action whose function is empty is answered like an unknown one, since calling it
      // would throw.
      if (action != config.actions.end() && action->second) {
        result = co_await scope_(action->second());
        ok = true;
      } else {
        ok = false;
        result = QStringLiteral("unknown action: ") + verb;
      }
    }
  } catch (const std::exception& e) {
    ok = false;
    result = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    // Anything gathered before the failure is dropped, so a failed command carries only its error
    // text.
    diag.reset();
    image.reset();
  }

  // Failed and unknown commands are answered here too, with ok false and the reason in the result.
  Json message = Json::object();
  message["app"] = jr::ss(config.app);
  const QString device = co_await scope_(ask(config.device));
  message["device"] = jr::ss(device);
  message["id"] = jr::ss(id);
  message["ok"] = ok;
  message["result"] = jr::ss(result);
  if (diag) message["diag"] = std::move(*diag);
  if (image) message["image"] = jr::ss(*image);
  co_await scope_(post(QStringLiteral("/api/support/result"), message));
}

QCoro::Task<> VeskoSupport::report(QString error, QString kind, std::optional<QString> stack) {
  if (!config_) co_return;
  try {
    const VeskoConfig config = *config_;
    // Taken before the first wait, so the picture shows the screen as it is when the report
    // begins, not after the questions below.
    std::optional<QString> image = screenshot();
    Json message = Json::object();
    message["app"] = jr::ss(config.app);
    const QString device = co_await scope_(ask(config.device));
    const std::optional<QString> customer = co_await scope_(ask(config.customer));
    message["device"] = jr::ss(device);
    message["customer"] = textOrNull(customer);
    message["kind"] = jr::ss(kind);
    message["error"] = jr::ss(error);
    message["stack"] = textOrNull(stack);
    Json diag = co_await scope_(diagnostics());
    message["diag"] = std::move(diag);
    if (image) message["image"] = jr::ss(*image);
    co_await scope_(post(QStringLiteral("/api/support/report"), message));
  } catch (...) {
    // A report that cannot be made is let go.
  }
}

}  // namespace tavrin
