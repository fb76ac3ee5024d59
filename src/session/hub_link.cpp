/*
 * Moves the device's reads between a hub server and the cloud by setting the API base in the
 * shared configuration. A host comes in from a profile or from the preferences, is recorded
 * together with its port, and is then probed; the outcome of the probe and the length of the
 * silence pick the base. Each probe that runs to its end for the current host restarts the timer
 * for the next one. The whole state can be saved and put back around a pairing.
 */
#include "session/hub_link.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "session/config.h"
#include "session/host_check.h"
#include "session/session_keys.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QRegularExpression>

namespace tavrin {

namespace {
const QString kHub = QStringLiteral("hub");
}

std::optional<QString> pickLanAddress(const QStringList& addresses) {
  static const QRegularExpression private172(QStringLiteral("^172\\.(1[6-9]|2\\d|3[01])\\."));
  for (const QString& a : addresses) {
    if (a.startsWith(QLatin1String("169.254.")) || a.startsWith(QLatin1String("127."))) continue;
    if (a.startsWith(QLatin1String("10.")) || a.startsWith(QLatin1String("192.168.")) ||
        private172.match(a).hasMatch())
      return a;
  }
  return std::nullopt;
}

QStringList systemAddresses() {
  QStringList out;
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    if (nic.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.isLinkLocal() || ip.isLoopback()) continue;
      out << ip.toString();
    }
  }
  return out;
}

HubLink::HubLink(Config& config, Preferences& prefs, DevLog& log, const Clock& clock, HttpClient& http,
                 Options options, QObject* parent)
    : QObject(parent), config_(config), prefs_(prefs), log_(log), clock_(clock), http_(http),
      options_(std::move(options)) {
  // Only the interval is set here; the timer first runs when a probe ends or a saved state that
  // was watching is put back.
  watch_.setInterval(options_.watchIntervalMs);
  connect(&watch_, &QTimer::timeout, this, [this] { probeAndSwitch(); });
}

std::optional<QString> HubLink::address() const {
  if (!host_) return std::nullopt;
  return hostInAddress(*host_) + QLatin1Char(':') + QString::number(port_);
}

QString HubLink::base() const {
  auto a = address();
  return a ? QStringLiteral("http://") + *a : QString();
}

// Counts a full interval from now, so a probe made outside the timer is not followed at once by a
// timed one.
void HubLink::restartWatch() {
  watch_.stop();
  watch_.start(options_.watchIntervalMs);
}

// Raises the generation even when host and port stay the same, which voids a probe still under
// way. The configuration gets the new address before listeners are told. Which base the reads use
// is left to the caller.
void HubLink::setHost(std::optional<QString> host, int port) {
  host_ = std::move(host);
  port_ = port;
  ++generation_;
  config_.setHubAddress(address());
  Q_EMIT changed();
}

QCoro::Task<bool> HubLink::probeAndSwitch() {
  if (!host_) co_return false;
  // Taken before the wait, because the host may change meanwhile; the log lines below then name
  // the server that was really probed.
  const std::uint64_t generation = generation_;
  const QString where = *address();
  const QString base = this->base();

  bool answered = false;
  try {
    HttpRequest request;
    request.url = QUrl(base + QStringLiteral("/healthz"));
    request.timeoutMs = options_.probeTimeoutMs;
    const HttpResponse response = co_await scope_(http_.send(std::move(request)));
    // Any status other than 200 counts as a miss, just like no answer.
    answered = response.status == 200;
  } catch (const OwnerGone&) {
    // Passed on so that the catch-all below does not count it as a miss and carry on to the
    // members read after it.
    throw;
  } catch (...) {
    answered = false;
  }
  // The hub server was changed or dropped while this probe ran: its outcome no longer means anything.
  if (generation != generation_ || !host_) co_return live_;

  if (answered) {
    if (!live_) log_.add(kHub, QStringLiteral("talking to %1 instead of the cloud").arg(where));
    live_ = true;
    misses_ = 0;
    firstMissMs_.reset();
    config_.setApiBase(base);
    restartWatch();
    Q_EMIT changed();
    co_return true;
  }

  misses_ += 1;
  const std::int64_t now = clock_.nowMs();
  if (!firstMissMs_) firstMissMs_ = now;
  // With a first miss at 1,000,000 ms, a miss at 1,299,999 still keeps the reads on the hub server
  // and one at 1,300,000 sends them to the cloud. This holds for a newly named server too: its
  // first miss starts the silence and the reads go to it meanwhile.
  if (now - *firstMissMs_ < options_.silenceLimitMs) {
    if (misses_ == 1)
      log_.add(kHub, QStringLiteral("%1 did not answer — waiting for it, not going to the cloud").arg(where));
    live_ = true;
    config_.setApiBase(base);
    restartWatch();
    Q_EMIT changed();
    co_return true;
  }
  if (live_) log_.add(kHub, QStringLiteral("%1 has not answered for 5 minutes — back to the cloud").arg(where));
  live_ = false;
  config_.setApiBase(config_.cloudBase());
  // The watch goes on while the cloud serves the reads, as only a later probe can find the hub
  // server back. The time of the first miss stays set until an answer, so further misses keep
  // landing here.
  restartWatch();
  Q_EMIT changed();
  co_return false;
}

// The base goes back to the cloud before the host is cleared, so listeners told by that step see
// both changes together.
void HubLink::dropHub() {
  if (live_) log_.add(kHub, QStringLiteral("the branch has no hub, back to the cloud"));
  firstMissMs_.reset();
  live_ = false;
  config_.setApiBase(config_.cloudBase());
  watch_.stop();
  const bool had = host_.has_value();
  setHost(std::nullopt, port_);
  // The keys are checked as well as the host, since a stored host that was refused at start-up
  // never became the current one.
  if (had || prefs_.contains(keys::hubHost) || prefs_.contains(keys::hubPort)) {
    prefs_.remove(keys::hubHost);
    prefs_.remove(keys::hubPort);
  }
}

QCoro::Task<> HubLink::adopt(Json hub) {
  const Json* hostValue = jr::field(hub, "host");
  const QString named = hostValue ? jr::textOf(*hostValue) : QString();
  if (named.isEmpty()) {
    dropHub();
    co_return;
  }
  const auto host = plainHost(named);
  if (!host) {
    // Only a host name or an address is joined into the hub server's address; anything else counts as no hub.
    log_.add(kHub, QStringLiteral("the hub server named by the office is not a plain host name — ignored"), named,
             LogLevel::warn);
    dropHub();
    co_return;
  }
  const Json* portValue = jr::field(hub, "port");
  // A port that is missing or not a number, such as the text "9000", gives the default 8790.
  const int port = portValue && portValue->is_number() ? jr::clampToInt(portValue->get<double>()) : kDefaultPort;
  // A repeated profile leaves a live link alone; when the link is not live, the same server is
  // probed again at once.
  if (host_ == host && port_ == port && live_) co_return;
  setHost(host, port);
  // Stored before the probe, so the server is tried again after a restart even if it does not
  // answer now.
  prefs_.setString(keys::hubHost, *host);
  prefs_.setInt(keys::hubPort, port);
  co_await probeAndSwitch();
}

QCoro::Task<> HubLink::restore() {
  const QString stored = prefs_.getString(keys::hubHost).value_or(QString());
  if (stored.isEmpty()) co_return;
  // The stored text is checked again before it is joined into an address; if refused, the link
  // stays as it was.
  const auto host = plainHost(stored);
  if (!host) co_return;
  setHost(host, int(prefs_.getInt(keys::hubPort).value_or(kDefaultPort)));
  co_await probeAndSwitch();
}

QCoro::Task<> HubLink::reportLan(HttpHeaders headers) {
  std::optional<QString> own;
  try {
    own = pickLanAddress(options_.addresses ? options_.addresses() : QStringList{});
  } catch (...) {
    own.reset();
  }
  if (!own) co_return;
  bool hasType = false;
  for (auto& [name, value] : headers)
    if (name.compare("content-type", Qt::CaseInsensitive) == 0) {
      value = "application/json";
      hasType = true;
    }
  if (!hasType) headers.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  Json body = Json::object();
  body["host"] = jr::ss(*own);
  body["port"] = 0;
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(config_.apiBase() + QStringLiteral("/api/device/me/lan"));
  request.headers = std::move(headers);
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = options_.lanReportTimeoutMs;
  // This send does not wait through the scope, so the link may be gone when it ends; after the
  // wait only this guarded local pointer is used.
  QPointer<DevLog> log(&log_);
  try {
    co_await http_.send(std::move(request));
  } catch (const std::exception& e) {
    if (log) log->addLimited(QStringLiteral("hub"), QStringLiteral("this till's address could not be told to the cloud"),
                             QString::fromUtf8(e.what()));
  }
}

HubLink::State HubLink::state() const {
  return {host_, port_, live_, misses_, firstMissMs_, watch_.isActive(), config_.apiBase()};
}

void HubLink::restoreState(const State& s) {
  live_ = s.live;
  misses_ = s.misses;
  firstMissMs_ = s.firstMissMs;
  // Goes through the setter so that the generation rises again: a probe begun for the failed
  // pairing's server then changes nothing.
  setHost(s.host, s.port);
  config_.setApiBase(s.apiBase);
  if (s.watching)
    restartWatch();
  else
    watch_.stop();
}

}  // namespace tavrin
