#pragma once
// The application-wide HTTP client. Every request that the application makes (device API, manager API,
// stand-alone account API, remote-support service, menu pictures) passes it, and it decides per request:
//  - while stand-alone mode is installed, "/api/" requests are offered to the local shop backend in this process
//    (the stand-alone account API and the remote-support service always use the network); a request that the
//    backend declines goes to the network;
//  - without a local shop, a request that carries a stand-alone device token never leaves the device: it is
//    answered 404 "This till is signed out.";
//  - requests to the remote-support service pass a wait gate that honours the service's 429 and 503 answers;
//  - everything else goes to the network.
// One object serves the whole process, so the local handler and the gate are shared by every caller.

#include "core/platform/task_scope.h"
#include "net/http_client.h"
#include "net/http_stream.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;

// The local shop backend's answer to a request, or nullptr when the request is not for it.
class LocalHandler {
 public:
  virtual ~LocalHandler() = default;
  virtual QCoro::Task<std::unique_ptr<HttpStream>> handle(HttpRequest request) = 0;
};

// The wait gate in front of the remote-support service. Times are wall-clock milliseconds.
class VeskoGate {
 public:
  static constexpr std::int64_t kStartBackoffMs = 60'000;
  static constexpr std::int64_t kLongestWaitMs = 3'600'000;

  // The time still to wait, when the gate is shut at `nowMs`.
  std::optional<std::int64_t> waitFrom(std::int64_t nowMs) const;
  // Shuts the gate: for the wait the service asked for (at most an hour) when it is above zero, else for the
  // back-off, which then doubles up to an hour.
  void shut(std::int64_t nowMs, std::optional<std::int64_t> retryAfterMs);
  void open();

  std::optional<std::int64_t> until() const { return until_; }
  std::int64_t backoffMs() const { return backoffMs_; }

 private:
  std::optional<std::int64_t> until_;
  std::int64_t backoffMs_ = kStartBackoffMs;
};

namespace zone {

// The wait a refusal of the remote-support service asks for: the "retry-after" header as whole seconds or as an
// HTTP date (possibly in the past), else the body's "retryAfterSec" or "retryAfter" in seconds; nullopt when none.
std::optional<std::int64_t> retryAfterMs(const std::optional<QByteArray>& header, const QByteArray& body,
                                         std::int64_t nowMs);
// The answer given while the gate is shut: 503 with "retry-after" and the wait in whole seconds (at least 1).
HttpResponse laterAnswer(std::int64_t waitMs);
// The answer to a stand-alone device whose local shop is not installed.
HttpResponse solinOffAnswer();
// Whether a request for `url` always goes to the network (never to the local shop backend).
bool alwaysNetwork(const QUrl& url, const QSet<QString>& supportHosts);

inline constexpr QLatin1StringView kSolinTokenPrefix{"tavrin_solin_"};

}  // namespace zone

struct ZoneClientOptions {
  // Host names of the remote-support service (compared in lower case).
  QSet<QString> supportHosts{QStringLiteral("support.tavrin.app")};
};

class ZoneClient : public QObject, public HttpClient {
  Q_OBJECT

 public:
  using Options = ZoneClientOptions;

  explicit ZoneClient(const Clock& clock, Options options = Options(), QObject* parent = nullptr);
  ~ZoneClient() override;

  // The whole answer; throws HttpError when no answer came.
  QCoro::Task<HttpResponse> send(HttpRequest request) override;
  // The answer as a stream (the event stream). The request's time-out bounds the wait for the answer's head.
  QCoro::Task<std::unique_ptr<HttpStream>> stream(HttpRequest request);

  // The local shop backend, set while stand-alone mode is installed (not owned).
  void setLocalHandler(LocalHandler* handler) { local_ = handler; }
  void clearLocalHandler() { local_ = nullptr; }
  LocalHandler* localHandler() const { return local_; }
  // While held, a request for the local shop waits before it is routed: the application holds them while its first
  // screen is made, which a network's answers would never reach either, and lets them go once it is drawn.
  void holdLocalAnswers() { localHeld_ = true; }
  void releaseLocalAnswers();
  bool localAnswersHeld() const { return localHeld_; }

 Q_SIGNALS:
  void localAnswersReleased();

 public:

  VeskoGate& gate() { return *gate_; }
  const QSet<QString>& supportHosts() const { return options_.supportHosts; }
  NetworkHttpClient& network() { return network_; }

 private:
  enum class Route { Local, SolinOff, Vesko, Network };
  Route routeOf(const HttpRequest& request) const;
  bool toSupport(const QUrl& url) const;
  QCoro::Task<HttpResponse> sendThroughGate(HttpRequest request);
  QCoro::Task<std::unique_ptr<HttpStream>> streamThroughGate(HttpRequest request);
  // After an answer of the remote-support service: shut, open or leave the gate.
  static void noteSupportAnswer(VeskoGate& gate, int status, const std::optional<QByteArray>& retryAfter,
                                const QByteArray& body, std::int64_t sentAtMs);
  // Returns once local answers are no longer held, when `request` is one for the local shop.
  QCoro::Task<> untilLocalAnswers(const HttpRequest& request);
  // The local shop's answer, through the scope: none when it declines the request.
  QCoro::Task<std::unique_ptr<HttpStream>> handledHere(HttpRequest request);

  const Clock& clock_;
  Options options_;
  NetworkHttpClient network_;
  LocalHandler* local_ = nullptr;
  bool localHeld_ = false;
  // Shared with the support requests under way, whose answers it notes whatever becomes of the client.
  std::shared_ptr<VeskoGate> gate_ = std::make_shared<VeskoGate>();
  TaskScope scope_;
};

}  // namespace tavrin
