#pragma once
// What every part of the kiosk's state shares: the application's services, the intervals, the device's token and
// the kiosk's request headers, the helpers that read and write the kiosk's stored lists (an unreadable one is moved
// aside under a dated key, never overwritten), whether the state has been disposed, and the one task scope every
// wait goes through. It keeps nothing of the basket, the orders or the discounts: each part holds its own state
// (kiosk_state.h has the map).

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "lan/master_client.h"
#include "net/http_client.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tavrin {

class Clock;
class DeviceSession;
class DevLog;
class Preferences;
class StationPrinters;

namespace kiosk {

// Makes the kiosk's own hub link: the identity it says hello with, the callback its messages go to, and the busy
// reason its heartbeat carries. None: the kiosk has no hub link.
using HubLinkMaker = std::function<std::unique_ptr<lan::MasterClient>(Json identity, lan::MasterClient::MessageFn,
                                                                      lan::MasterClient::BusyFn)>;
// Makes the cloud's event stream for the menu part (its events go to the callback); none: no stream.
using EventStreamMaker = std::function<std::unique_ptr<QObject>(std::function<void(const Json&)> onEvent)>;

// The application's services the kiosk uses; each outlives the state.
struct KioskServices {
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  StationPrinters* printers = nullptr;
  HubLinkMaker hubLink{};
  EventStreamMaker events{};
};

// Every time-out and pause; tests shorten the ones that pace real waiting.
struct KioskOptions {
  int orderTimeoutMs = 12000;
  int hubAgainMs = 600;
  int voucherTimeoutMs = 8000;
  int voucherReleaseTimeoutMs = 5000;
  int loyaltyTimeoutMs = 10000;
  int earnTimeoutMs = 6000;
  int identifyTimeoutMs = 12000;
  int saleTimeoutMs = 25000;
  int statusTimeoutMs = 10000;
  int cancelTimeoutMs = 8000;
};

struct KioskContext {
  KioskContext(KioskServices services, KioskOptions options) : s(std::move(services)), options(options) {}

  KioskServices s;
  KioskOptions options;
  // Given to `load`.
  DeviceSession* session = nullptr;
  // The session's device token, taken at `load`.
  std::optional<QString> deviceToken;
  // The kiosk's name and the branch's currency (from the bootstrap; the session's until one came).
  QString deviceName;
  QString currency = QStringLiteral("GBP");
  // The kiosk's own hub link (made at `load` with a token).
  std::unique_ptr<lan::MasterClient> hub;
  bool disposed = false;
  // Every wait of the kiosk's parts goes through it; closed by `dispose`.
  TaskScope scope;

  bool hasToken() const { return deviceToken && !deviceToken->isEmpty(); }
  bool hubConnected() const { return hub && hub->greeted(); }
  bool payBeforeKitchen() const;
  // "content-type": "application/json" and "x-device-token" (empty without a token); nothing else.
  HttpHeaders headers() const;
  QString apiBase() const;
  QString writeBase() const;
  QString cloudBase() const;
  // "http://<hub server>" when one is known, else none.
  std::optional<QString> hubServerBase() const;
  // A request with the kiosk's headers and the body as JSON.
  HttpRequest request(QByteArray method, const QString& url, const std::optional<Json>& body, int timeoutMs) const;
  // Runs a task nobody awaits; what it throws is logged on "order".
  void spawn(QCoro::Task<> task, const char* what) const;

  // A stored list (kept as JSON text): an absent key gives the empty list; one that cannot be read as a list is
  // moved aside under "<key>.unreadable.<stamp>", logged as an error, and read as empty.
  Json readList(std::string_view key) const;
  void writeList(std::string_view key, const Json& list) const;
  // A stored object, as above; none when absent or moved aside.
  std::optional<Json> readObject(std::string_view key) const;
  void moveAside(std::string_view key, const QString& why) const;
};

// A peer's answer as a JSON object (read within the bounds of a peer's answer); none when it is not one.
std::optional<Json> answerObject(const QByteArray& body);
// The answer's "message" when it is a text that is not blank, at most 200 characters; none otherwise.
std::optional<QString> answerMessage(const std::optional<Json>& answer);

// One part of the kiosk's state: its own fields beside the shared context, and `changed` when something the screens
// show has changed (the state says it on).
class KioskPart : public QObject {
  Q_OBJECT

 public:
  explicit KioskPart(KioskContext& context) : c_(context) {}

 Q_SIGNALS:
  void changed();

 protected:
  void notify() {
    if (!c_.disposed) Q_EMIT changed();
  }

  KioskContext& c_;
};

}  // namespace kiosk
}  // namespace tavrin
