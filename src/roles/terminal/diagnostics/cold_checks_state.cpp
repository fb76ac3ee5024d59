/*
 * Keeps the Cold tab's sensor list current while the tab is open. Opening starts two timers: one
 * begins a read, the other only moves the shown ages on. A read asks the device API, decodes the
 * answer on a worker, listens for sensors nearby, and hands the model those this device did not
 * hear itself. Reads share the state and may overlap, so after each wait a read checks that the
 * page is in the same opening, and it changes the state only while its number is the latest.
 */
#include "roles/terminal/diagnostics/cold_checks_state.h"

#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "roles/terminal/diagnostics/cold_sensor_model.h"
#include "roles/terminal/diagnostics/till_diagnostics.h"
#include "services/ble_sensors.h"
#include "session/device_session.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

namespace {

// The sensors' answer, decoded and read on a worker; none when it is not JSON, is refused for its size or depth,
// or holds a value of the wrong kind.
std::optional<cold_rules::ColdAnswer> answerOf(const QByteArray& body) {
  // The view points into `body`, which has to outlive the parse.
  const auto json = jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  if (!json) return std::nullopt;
  try {
    return cold_rules::answerFrom(*json);
  } catch (const std::exception&) {
    // Turned into none here on the worker, so `loadNow` has one optional to check instead of an
    // exception to catch.
    return std::nullopt;
  }
}

// The lambda owns its bytes, so the worker does not depend on the response staying alive in the
// waiting read.
QFuture<std::optional<cold_rules::ColdAnswer>> answerOnWorker(QByteArray body) {
  return QtConcurrent::run([body = std::move(body)] { return answerOf(body); });
}

// The macs take the form `sensorFrom` gives them, "AA:BB" becoming "aabb"; otherwise
// `withoutHeard` would match nothing. Without a sensor service the set is empty and every sensor
// stays.
QCoro::Task<QSet<QString>> heardMacs(BleSensorService* sensors) {
  QSet<QString> macs;
  if (!sensors) co_return macs;
  for (const BleReading& r : co_await sensors->listen()) macs.insert(r.mac.toLower().remove(QLatin1Char(':')));
  co_return macs;
}

}  // namespace

ColdChecksState::ColdChecksState(TillDiagnostics& till, QObject* parent)
    : QObject(parent), till_(&till), model_(new ColdSensorModel(this)) {
  // The timers are only set up here; `opened` starts them.
  every_.setInterval(till.options().sensorsEveryMs);
  connect(&every_, &QTimer::timeout, this, &ColdChecksState::load);
  ages_.setInterval(till.options().agesEveryMs);
  connect(&ages_, &QTimer::timeout, this, [this] {
    if (!till_) return;
    model_->age(till_->services().clock.now());
    // `readAgo` depends on the clock, so it has to be read again although no field changed.
    Q_EMIT changed();
  });
}

ColdChecksState::~ColdChecksState() = default;

// Defined here because the header only forward-declares the model, and the conversion to QObject
// needs the full type.
QObject* ColdChecksState::sensorsObject() const { return model_; }

// The order decides: a missing key comes before an error, and an error takes the body only when
// there are no tiles. A failed read with three sensors on screen still gives "tiles".
QString ColdChecksState::view() const {
  if (waiting_) return QStringLiteral("waiting");
  if (!configured_) return QStringLiteral("noKey");
  if (error_ && model_->count() == 0) return QStringLiteral("error");
  return QStringLiteral("tiles");
}

QString ColdChecksState::readAgo() const {
  if (!readAt_ || !till_) return {};
  return QStringLiteral("read ") + cold_rules::ago(readAt_, till_->services().clock.now());
}

QString ColdChecksState::banner() const {
  int out = 0, quiet = 0;
  for (const cold_rules::ColdSensor& s : model_->sensors()) {
    if (s.bad()) ++out;
    if (s.quiet()) ++quiet;
  }
  return cold_rules::banner(out, quiet);
}

// Also true for an empty list.
bool ColdChecksState::allFine() const {
  for (const cold_rules::ColdSensor& s : model_->sensors())
    if (s.bad() || s.quiet()) return false;
  return true;
}

void ColdChecksState::opened() {
  if (open_) return;
  // Set before `load`, which does nothing while the page is closed and notes the opening number.
  open_ = true;
  ++opening_;
  every_.start();
  ages_.start();
  load();
}

void ColdChecksState::closed() {
  if (!open_) return;
  open_ = false;
  ++opening_;
  every_.stop();
  ages_.stop();
}

void ColdChecksState::load() {
  // A read fails only into the state (its error text); nothing of it is logged.
  runDetached(loadNow(), [](const QString&) {});
}

void ColdChecksState::fail(int serial, const QString& text) {
  // If read 1 fails after read 2 has started, 1 is not 2 and the failure is dropped. The sensors
  // and `readAt_` stay as they were.
  if (serial != serial_) return;
  waiting_ = false;
  error_ = text;
  Q_EMIT changed();
}

QCoro::Task<> ColdChecksState::loadNow() {
  if (!open_ || !till_) co_return;
  const DiagnosticsServices& s = till_->services();
  const std::optional<QString> token = s.session.fields().deviceToken;
  // Leaves before taking a number, so a read under way stays the latest.
  if (!token) co_return;
  const int serial = ++serial_;
  const int opening = opening_;
  // Still the same opening of the page, on a till still here.
  const auto shown = [this, opening] { return open_ && opening_ == opening && till_; };

  HttpRequest request;
  request.url = QUrl(s.session.config().apiBase() + QStringLiteral("/api/device/sensors"));
  request.headers = {{"x-device-token", token->toUtf8()}};
  request.timeoutMs = s.parts.options.sensorsTimeoutMs;
  HttpClient& http = s.http;
  BleSensorService* sensors = s.parts.sensors;
  const Kept<HttpResponse> answer = co_await scope_(keepingFailure(http.send(std::move(request))));
  if (!shown()) co_return;
  if (!answer.value) {
    fail(serial, QStringLiteral("Could not reach the sensors."));
    co_return;
  }
  if (answer.value->status != 200) {
    fail(serial, QStringLiteral("Could not read the sensors (%1).").arg(answer.value->status));
    co_return;
  }
  std::optional<cold_rules::ColdAnswer> read = co_await scope_(answerOnWorker(answer.value->body));
  if (!shown()) co_return;
  if (!read) {
    fail(serial, QStringLiteral("Could not reach the sensors."));
    co_return;
  }
  // Listened for only once there is a readable answer to filter.
  const QSet<QString> heard = co_await scope_(heardMacs(sensors));
  if (!shown()) co_return;
  // Only the latest read's answer is taken.
  if (serial != serial_) co_return;
  // Taken after the waits, and used for both the tiles' ages and the time of the read.
  const QDateTime now = till_->services().clock.now();
  configured_ = read->configured;
  // An answer without an error clears the text of an earlier failure.
  error_ = read->error;
  model_->set(cold_rules::withoutHeard(std::move(read->sensors), heard), now);
  readAt_ = now;
  waiting_ = false;
  Q_EMIT changed();
}

}  // namespace tavrin
