#include "services/device_agent.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "net/http_client.h"
#include "printing/raw_printer.h"
#include "printing/station_printer.h"
#include "printing/station_printers.h"
#include "services/card_reader_ledger.h"
#include "services/screen_picture.h"
#include "session/json_of.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorotimer.h>

namespace tavrin {

namespace {

const QString kAgent = QStringLiteral("agent");

Json result(bool ok, const QString& text) { return Json{{"ok", ok}, {"result", jr::ss(text)}}; }

// A job's "arg" as the text it carries; a value that is not text is taken in its JSON form.
std::optional<QString> argOf(const Json& job) {
  const Json* arg = jr::field(job, "arg");
  if (!arg) return std::nullopt;
  return jr::textOf(*arg);
}

// Decodes a verb's JSON argument; throws JsonError when it is not JSON.
Json decodeArg(const std::optional<QString>& arg) {
  const QString text = arg.value_or(QStringLiteral("{}"));
  auto json = jr::parse(text.toStdString(), jr::kPeerLimits);
  if (!json) throw JsonError("the argument is not JSON");
  return std::move(*json);
}

HttpHeaders withJsonType(HttpHeaders headers) {
  bool replaced = false;
  for (auto& [name, value] : headers) {
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
      value = QByteArrayLiteral("application/json");
      replaced = true;
    }
  }
  if (!replaced) headers.append({QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")});
  return headers;
}

QList<NetInterface> systemInterfaces() {
  QList<NetInterface> out;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    NetInterface n;
    n.name = i.name();
    for (const QNetworkAddressEntry& e : i.addressEntries()) n.addresses.append(e.ip());
    out.append(n);
  }
  return out;
}

}  // namespace

DeviceAgent::DeviceAgent(AgentServices services, Options options, QObject* parent)
    : QObject(parent), s_(std::move(services)), options_(std::move(options)) {
  timer_.setInterval(options_.pollMs);
  connect(&timer_, &QTimer::timeout, this, [this] { pollOnce(); });
}

DeviceAgent::~DeviceAgent() = default;

void DeviceAgent::start(HeadersProvider headers) {
  headers_ = std::move(headers);
  timer_.start(options_.pollMs);
}

void DeviceAgent::stop() { timer_.stop(); }

QCoro::Task<QString> DeviceAgent::restartSelf() { co_return QString(kCannotRestart); }

QCoro::Task<> DeviceAgent::pollOnce() {
  if (busy_ || exiting_) co_return;
  busy_ = true;
  try {
    co_await scope_(poll());
  } catch (const std::exception& e) {
    // A poll that fails in any way ends here; the next tick tries again. The same failure is told now and then.
    s_.log.addLimited(QStringLiteral("agent"), QStringLiteral("remote jobs: poll failed"), QString::fromUtf8(e.what()));
  }
  busy_ = false;
}

QCoro::Task<> DeviceAgent::poll() {
  const HttpHeaders headers = headers_ ? headers_() : HttpHeaders{};
  HttpRequest request;
  request.url = QUrl(s_.bases.api() + QStringLiteral("/api/device/me/jobs"));
  request.headers = headers;
  request.timeoutMs = options_.jobsTimeoutMs;
  const HttpResponse response = co_await scope_(s_.http.send(std::move(request)));
  if (response.status != 200) co_return;
  const Json body = jsonOf(response);
  if (!body.is_object()) co_return;
  const Json* jobs = jr::list(body, {"jobs"});
  if (!jobs) co_return;

  int unreadable = 0;
  for (const Json& job : *jobs) {
    if (!job.is_object()) {
      // A job without a shape has no id to answer; it must not hold up the jobs after it.
      ++unreadable;
      continue;
    }
    const QString verb = jr::textOr(job, {"verb"});
    if (verb == QLatin1String("restart")) {
      const Json restarting = result(true, QStringLiteral("Restarting the app now."));
      co_await scope_(post(job, restarting, headers));
      exiting_ = true;
      co_await scope_(QCoro::sleepFor(std::chrono::milliseconds(options_.restartDelayMs)));
      exitProcess(0);
      co_return;
    }
    Json answered;
    try {
      answered = co_await scope_(answer(verb, argOf(job)));
    } catch (const std::exception& e) {
      answered = result(false, QString::fromUtf8(e.what()));
    }
    co_await scope_(post(job, answered, headers));
  }
  if (unreadable > 0)
    s_.log.add(kAgent, QStringLiteral("skipped jobs that could not be read"), QString::number(unreadable),
               LogLevel::warn);
}

QCoro::Task<bool> DeviceAgent::post(Json job, Json result, HttpHeaders headers) {
  const QString id = jr::textOf(jr::field(job, "id") ? job["id"] : Json());
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(s_.bases.api() + QStringLiteral("/api/device/me/jobs/") +
                     QString::fromLatin1(QUrl::toPercentEncoding(id)));
  request.headers = withJsonType(headers);
  request.body = QByteArray::fromStdString(result.dump());
  request.timeoutMs = options_.postTimeoutMs;
  QPointer<DevLog> log(&s_.log);
  try {
    co_await s_.http.send(std::move(request));
  } catch (const std::exception& e) {
    if (log) log->add(kAgent, QStringLiteral("could not hand back job %1").arg(id), QString::fromUtf8(e.what()),
                      LogLevel::warn);
    co_return false;
  }
  co_return true;
}

QCoro::Task<Json> DeviceAgent::answer(QString verb, std::optional<QString> arg) {
  if (verb == QLatin1String("screenshot")) co_return screenshot();
  if (verb == QLatin1String("status")) co_return result(true, statusText());
  if (verb == QLatin1String("logs")) co_return logs();
  if (verb == QLatin1String("zettle")) co_return co_await cardPayments(std::move(arg));
  if (verb == QLatin1String("print")) co_return co_await print(std::move(arg));
  if (verb == QLatin1String("scan-printers")) co_return co_await scanPrinters(std::move(arg));
  if (verb == QLatin1String("add-printer")) co_return co_await addPrinter(std::move(arg));
  co_return result(false, QStringLiteral("This screen cannot do \"%1\".").arg(verb));
}

Json DeviceAgent::screenshot() {
  std::optional<QImage> picture = s_.screen ? s_.screen->take(0.5) : std::nullopt;
  std::optional<QString> data = picture ? pngDataUrl(*picture) : std::nullopt;
  if (!data) return result(false, QStringLiteral("The screen could not be captured."));
  return Json{{"ok", true}, {"image", jr::ss(*data)}};
}

QString DeviceAgent::statusText() const {
  QStringList lines;
  lines << QStringLiteral("Platform : windows ") + QSysInfo::prettyProductName();
  lines << QStringLiteral("App base : ") + s_.bases.api();
  lines << QStringLiteral("Cloud    : ") + s_.bases.cloud();
  try {
    const QList<NetInterface> interfaces = options_.interfaces ? options_.interfaces() : systemInterfaces();
    for (const NetInterface& i : interfaces)
      for (const QHostAddress& a : i.addresses)
        lines << QStringLiteral("Network  : ") + i.name + QLatin1Char(' ') + a.toString();
  } catch (...) {
    lines << QStringLiteral("Network  : this device will not say");
  }
  return lines.join(QLatin1Char('\n'));
}

Json DeviceAgent::logs() const {
  const std::vector<LogLine> lines = s_.log.newest(200);
  if (lines.empty()) return result(true, QStringLiteral("Nothing in the log yet."));
  QStringList out;
  out.reserve(qsizetype(lines.size()));
  for (const LogLine& l : lines) out << l.stamp() + QLatin1Char(' ') + l.tag + QStringLiteral(": ") + l.message;
  return result(true, out.join(QLatin1Char('\n')));
}

QCoro::Task<Json> DeviceAgent::cardPayments(std::optional<QString> arg) {
  bool whole = false;
  qint64 days = arg ? arg->trimmed().toLongLong(&whole) : 0;
  if (!whole) days = 1;
  days = std::clamp<qint64>(days, -36500, 36500);
  const QDateTime since = s_.clock.now().addDays(-days);
  std::vector<CardReaderPayment> payments;
  if (s_.cardReader) payments = co_await s_.cardReader->all();
  Json list = Json::array();
  for (const CardReaderPayment& p : payments) {
    if (!p.takenAt.isValid() || p.takenAt <= since) continue;
    list.push_back(Json{{"at", jr::ss(p.takenAt.toString(Qt::ISODateWithMs))},
                        {"amount", double(p.amountMinor) / 100.0},
                        {"refunded", double(p.refundedMinor) / 100.0},
                        {"label", jr::ss(p.label)},
                        {"card", jr::ss(p.card)},
                        {"ref", jr::ss(p.reference)},
                        {"auth", jr::ss(p.slip.value(QStringLiteral("authCode")))},
                        {"reference", jr::ss(p.slip.value(QStringLiteral("reference")))}});
  }
  co_return result(true, jr::qs(list.dump()));
}

QCoro::Task<Json> DeviceAgent::print(std::optional<QString> arg) {
  if (!printHandler_) co_return result(false, QStringLiteral("This screen has no printer of its own."));
  try {
    Json ticket = decodeArg(arg);
    if (!ticket.is_object()) ticket = Json::object();
    const PrintHandler handler = printHandler_;  // the handler may be replaced while it prints
    const bool printed = co_await handler(std::move(ticket));
    co_return printed ? result(true, QStringLiteral("Printed.")) : result(false, QStringLiteral("The printer did not answer."));
  } catch (const std::exception& e) {
    co_return result(false, QStringLiteral("That receipt could not be read: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<Json> DeviceAgent::scanPrinters(std::optional<QString> arg) {
  try {
    const Json a = decodeArg(arg);
    const int port = a.is_object() ? jr::clampToInt(jr::numberOr(a, {"port"}, 9100)) : 9100;
    if (!s_.scan) throw std::runtime_error("this device cannot sweep its network");
    const QStringList found = co_await s_.scan->sweep(port);
    if (found.isEmpty())
      co_return result(true, QStringLiteral("Nothing answered on port %1 anywhere on this screen's network.").arg(port));
    co_return result(true, QStringLiteral("Answered on port %1:\n").arg(port) + found.join(QLatin1Char('\n')));
  } catch (const std::exception& e) {
    co_return result(false, QStringLiteral("The sweep could not run: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<Json> DeviceAgent::addPrinter(std::optional<QString> arg) {
  const QString which = QStringLiteral("Which address? Send {\"host\": …}.");
  try {
    auto decoded = jr::parse(arg.value_or(QStringLiteral("{}")).toStdString(), jr::kPeerLimits);
    if (!decoded || !decoded->is_object()) co_return result(false, which);
    const Json a = std::move(*decoded);
    const QString host = jr::textOr(a, {"host"}).trimmed();
    if (host.isEmpty()) co_return result(false, which);
    const bool local = jr::trueOnly(a, {"local"});
    const QString station = jr::textOr(a, {"station"}).trimmed().toLower();
    const int port = jr::clampToInt(jr::numberOr(a, {"port"}, 9100));
    const bool wide = jr::unlessFalse(a, {"wide"});
    const bool backup = jr::trueOnly(a, {"backup"});
    if (!s_.printers) co_return result(false, QStringLiteral("This screen keeps no printer list of its own."));
    QPointer<StationPrinters> printers(s_.printers);
    if (local) {
      // Awaited as a statement of its own (docs/layout.md, "Coroutines", rule 3).
      QStringList names;
      if (s_.spooler) names = co_await s_.spooler->list();
      if (names.isEmpty()) co_return result(false, QStringLiteral("This machine lists no printers at all."));
      if (!names.contains(host))
        co_return result(false, QStringLiteral("No queue called \"%1\" here. It has: %2.").arg(host, names.join(QStringLiteral(", "))));
      if (!printers) throw std::runtime_error("the printer list went away");
    }
    StationPrinterOptions options;
    options.port = port;
    options.local = local;
    options.backup = backup;
    printers->add(StationPrinter(station, host, wide, options));
    const QString forWhom = station.isEmpty() ? QStringLiteral("every line") : station;
    if (local) co_return result(true, QStringLiteral("Added %1 over USB for %2.").arg(host, forWhom));
    co_return result(true, QStringLiteral("Added %1:%2 for %3.").arg(host).arg(port).arg(forWhom));
  } catch (const std::exception& e) {
    co_return result(false, QStringLiteral("That printer could not be added: ") + QString::fromUtf8(e.what()));
  }
}

void DeviceAgent::exitProcess(int code) {
  if (options_.exit) {
    options_.exit(code);
    return;
  }
  QCoreApplication::exit(code);
}

}  // namespace tavrin
