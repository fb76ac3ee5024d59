/*
 * Carries the shell's launch steps to the device services: the support agent's plain settings are
 * turned into the coroutine callbacks the agent takes, while failure reports and the sensor start
 * are passed straight on.
 */
#include "app/services_links.h"

#include "core/domain/json.h"
#include "services/ble_sensors.h"
#include "services/screen_picture.h"
#include "vesko_support/vesko_support.h"

namespace tavrin {

namespace {

// An answer that is ready at once: the agent asks through coroutines, the shell answers at once.
template <typename T>
QCoro::Task<T> ready(T value) {
  co_return value;
}

}  // namespace

void SupportAgentLink::start(SupportAgentConfig given) {
  VeskoConfig c;
  c.baseUrl = given.baseUrl;
  c.app = given.app;
  c.device = [f = given.device] { return ready(f ? f() : QString()); };
  c.customer = [f = given.customer] {
    const QString customer = f ? f() : QString();
    // An empty customer, or no callback for one, reaches the agent as none rather than as an empty
    // string.
    return ready(customer.isEmpty() ? std::nullopt : std::optional<QString>(customer));
  };
  c.version = [v = given.version] { return ready(std::optional<QString>(v)); };
  if (given.model) c.model = [m = *given.model] { return ready(std::optional<QString>(m)); };
  c.os = [os = given.os] { return ready(std::optional<QString>(os)); };
  if (given.extraDiag) {
    // Text that does not parse, or parses to something other than a JSON object, leaves
    // `extraDiag` unset.
    if (auto extra = jr::parse(given.extraDiag->toStdString()); extra && extra->is_object())
      c.extraDiag = [e = *extra] { return ready(e); };
  }
  c.logs = [f = given.logs] { return ready(f ? f() : QStringList()); };
  c.capture = [root = given.root](double ratio) { return pictureOf(root ? root() : nullptr, ratio); };
  for (auto it = given.actions.cbegin(); it != given.actions.cend(); ++it) c.actions.push_back({it.key(), it.value()});
  // Seconds become milliseconds with a floor of one second: 0 gives 1000, 30 gives 30000.
  c.pollEveryMs = std::max(1, given.pollEverySeconds) * 1000;
  c.log = given.log;
  agent_.start(std::move(c));
}

void SupportAgentLink::report(const QString& error, const QString& kind, const std::optional<QString>& stack) {
  agent_.report(error, kind, stack);
}

void SensorLink::start(bool bleScan) { sensors_.start(bleScan); }

}  // namespace tavrin
