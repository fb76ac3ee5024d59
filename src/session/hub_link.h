#pragma once
// The hub server that the cloud may name to a device: a server on the shop's network that answers the device API
// in the cloud's place. Once named it takes the device's reads at once and keeps them while it answers its probe
// on "/healthz" (every 30 s); when its first failed probe of a silence lies 5 minutes back, the reads go back to the
// cloud until it answers again. Writes go to it for as long as the cloud names it.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "net/http_client.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavrin {

class Clock;
class Config;
class DevLog;
class Preferences;

// This device's own address on the shop's network: the first address, in the order given, that lies in
// 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16 (link-local and loopback addresses skipped).
std::optional<QString> pickLanAddress(const QStringList& addresses);
// The addresses of the system's network interfaces, loopback and link-local interfaces left out, in the order
// the system gives them; empty when they cannot be listed.
QStringList systemAddresses();

struct HubLinkOptions {
  int probeTimeoutMs = 4000;
  int watchIntervalMs = 30000;
  std::int64_t silenceLimitMs = 300000;
  int lanReportTimeoutMs = 6000;
  // The interface addresses to choose this device's own address from.
  std::function<QStringList()> addresses = systemAddresses;
};

class HubLink : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool live READ live NOTIFY changed)
  Q_PROPERTY(QString address READ addressText NOTIFY changed)

 public:
  static constexpr int kDefaultPort = 8790;

  using Options = HubLinkOptions;

  HubLink(Config& config, Preferences& prefs, DevLog& log, const Clock& clock, HttpClient& http,
          Options options = Options(), QObject* parent = nullptr);

  const std::optional<QString>& host() const { return host_; }
  int port() const { return port_; }
  bool live() const { return live_; }
  int misses() const { return misses_; }
  std::optional<std::int64_t> firstMissMs() const { return firstMissMs_; }
  bool watching() const { return watch_.isActive(); }
  // "{host}:{port}" (an IPv6 host in brackets), or none.
  std::optional<QString> address() const;
  QString addressText() const { return address().value_or(QString()); }
  // "http://{host}:{port}", or the empty text.
  QString base() const;

  // At start-up: takes the stored hub server and probes it once.
  QCoro::Task<> restore();
  // Takes the "hub" member of a device profile: names, keeps or drops the hub server.
  QCoro::Task<> adopt(Json hub);
  // Probes the hub server and moves the reads; true when the reads now go to the hub server.
  QCoro::Task<bool> probeAndSwitch();
  // Tells the cloud this device's own address on the shop's network; every failure is ignored.
  QCoro::Task<> reportLan(HttpHeaders headers);

  // The in-memory state, for putting it back when a pairing fails.
  struct State {
    std::optional<QString> host;
    int port = kDefaultPort;
    bool live = false;
    int misses = 0;
    std::optional<std::int64_t> firstMissMs;
    bool watching = false;
    QString apiBase;
  };
  State state() const;
  void restoreState(const State& state);

 Q_SIGNALS:
  void changed();

 private:
  void restartWatch();
  void setHost(std::optional<QString> host, int port);
  void dropHub();

  Config& config_;
  Preferences& prefs_;
  DevLog& log_;
  const Clock& clock_;
  HttpClient& http_;
  Options options_;
  std::optional<QString> host_;
  int port_ = kDefaultPort;
  bool live_ = false;
  int misses_ = 0;
  std::optional<std::int64_t> firstMissMs_;
  QTimer watch_;
  // Raised whenever the hub server is named, changed or dropped, so that a probe that was under way for another
  // hub server changes nothing when it ends.
  std::uint64_t generation_ = 0;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
