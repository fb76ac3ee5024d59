#pragma once
// What every part of the live order feed shares: the application's services, the links and the intervals, the
// device session the feed is bound to with what it copied of it, the choices made on the device, the board as it
// was last applied, and the small helpers every request of the feed uses.
//
// The feed is one `TerminalState` (terminal_state.h) that owns one part per job and keeps the names the screens
// and the role app use:
//  - `FeedSources` (feed_sources.h): where the lists come from: the poll timer and its work tick, the cloud read
//    of the board, the cloud's event stream;
//  - `FeedHosting` (feed_hosting.h): the shop hub: the link that follows it, the hub this till hosts, publishing
//    to the cloud, the orders that hub took; with its parts `FeedLanQueue` (feed_lan_queue.h: the LAN order queue)
//    and `FeedStandby` (feed_standby.h: the standby's peer link, the takeover and its reconciliation);
//  - `FeedMerge` (feed_merge.h): every list that arrives: the newer copy of each order kept, the bell, the new
//    web orders, what goes to the kitchen printer;
//  - `FeedKitchen` (feed_kitchen.h): kitchen and cancellation tickets, once per order, with the memory of what
//    was printed and the retries, the ticket designs and the ruler;
//  - `FeedStatus` (feed_status.h): status changes, their copy for the hub, the queue to the cloud and its dead
//    letters;
//  - `FeedPayments` (feed_payments.h): settling, moving and refunding feed orders;
//  - `FeedPanel` (feed_panel.h): the back office's diagnostics commands and print jobs.
// Each part holds this core and reaches the others through it.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "lan/lan_hub.h"
#include "lan/master_client.h"
#include "net/http_client.h"
#include "feed/feed_links.h"
#include "feed/feed_rows.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavrin {

class BrandState;
class Clock;
class DeviceSession;
class DevLog;
class FeedMemory;
class HubTicket;
class NativeChannels;
class Preferences;
class PrintedRegistry;
class PrinterSettings;
class PrintTemplates;
class StarPrinting;
class StationPrinters;
class TerminalState;

class FeedSources;
class FeedHosting;
class FeedMerge;
class FeedKitchen;
class FeedStatus;
class FeedPayments;
class FeedPanel;

// The application's services the feed uses; every one outlives the feed and every print it started.
struct FeedServices {
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  PrintedRegistry& printed;
  FeedMemory& memory;
  NativeChannels& channels;
  const PrinterSettings& printerSettings;
  const StarPrinting& star;
  HubTicket& hubTicket;
  PrintTemplates& templates;
  BrandState& brand;
};

// A refusal whose text the screen shows as it stands.
class FeedError : public std::runtime_error {
 public:
  explicit FeedError(const QString& text);
  QString text() const;
};

// Every interval and limit of the feed; tests shorten them.
struct FeedOptions {
  int tickMs = 8000;
  int refreshTimeoutMs = 12000;
  int templateTimeoutMs = 4000;
  int statusTimeoutMs = 12000;
  int paymentTimeoutMs = 12000;       // settling an order and moving its service type
  int refundRecordTimeoutMs = 20000;
  int refundStartTimeoutMs = 25000;
  int refundStatusTimeoutMs = 10000;
  int refundPollMs = 1000;
  std::int64_t refundDeadlineMs = 180000;
  int logShipTimeoutMs = 15000;
  int eventsDebounceMs = 250;
  std::int64_t roomQuietMs = 60000;   // the hub's lists count as current for this long
  std::int64_t killedGraceMs = 60000; // cancellations this long before the feed started still print
  // A feed that starts within this time of the last one (same trading day) prints what came in meanwhile.
  std::int64_t catchUpWindowMs = 600000;
  // A kitchen ticket that reached no printer is tried again this often, at most this many times in all.
  std::int64_t printRetryEveryMs = 30000;
  int printTries = 10;
  // The hub till dials its own hub here.
  QString loopbackHub = QStringLiteral("ws://127.0.0.1:8787");
  lan::MasterClientTimings hubTimings{};
  // The shop hub this till hosts: its server's settings (tests take a free port on loopback, no beacon), and a
  // start that failed tried again on a later working tick this long after, then twice as long each time.
  lan::LanHubSettings hubSettings{};
  std::int64_t hubRetryFirstMs = 10000;
  std::int64_t hubRetryMostMs = 300000;
  // This machine's LAN address for the cloud (none: the first one that is neither loopback nor link-local).
  std::function<std::optional<QString>()> lanAddress{};
  int publishTimeoutMs = 8000;      // the LAN address and the printers report
  int lanQueueTimeoutMs = 12000;    // each order of the LAN order queue
  int reconcileDelayMs = 12000;     // after a sync that finds this till acting as the hub
  int recapWaitMs = 4000;           // each answer of a screen during a reconciliation
};

// The extras of one status change.
struct StatusChange {
  std::optional<QString> by{};
  bool moneyBack = false;
  std::optional<QString> note{};
  std::optional<QString> reason{};
  std::optional<QString> station{};
  bool undo = false;
};

// A screen attached to the shop hub.
struct RoomScreen {
  QString name;
  QString role;
  QString location;
  bool operator==(const RoomScreen&) const = default;
};

class FeedCore {
 public:
  FeedCore(TerminalState& owner, FeedServices services, FeedLinks links, FeedOptions options);
  ~FeedCore();
  FeedCore(const FeedCore&) = delete;
  FeedCore& operator=(const FeedCore&) = delete;

  TerminalState& owner;
  FeedServices s;
  FeedLinks links;
  FeedOptions options;
  FeedBell* bell;

  // The parts, set by the owner once they are made; each lives exactly as long as the owner.
  FeedSources* sources = nullptr;
  FeedHosting* hosting = nullptr;
  FeedMerge* merge = nullptr;
  FeedKitchen* kitchen = nullptr;
  FeedStatus* status = nullptr;
  FeedPayments* payments = nullptr;
  FeedPanel* panel = nullptr;

  // The device session and what the feed copied of it at load (the name and the station follow it later).
  QPointer<DeviceSession> session;
  std::optional<QString> deviceToken;
  QString deviceName;
  QString branchName;
  QString station;

  // Choices made on the device.
  QString view = QStringLiteral("active");
  QString layout = QStringLiteral("list");
  bool printerEnabled = true;
  bool bellOn = true;
  bool showProducts = true;
  QString feed = QStringLiteral("lan-online");

  // The board as last applied.
  QList<Order> orders;
  std::vector<BoardRow> boardRows;  // the raw rows behind the last cloud-based list
  bool loading = false;
  bool offline = false;
  std::optional<QDateTime> lastSync;

  StationPrinters* printers = nullptr;  // the role app's
  bool disposed = false;
  // The settings were read from the preferences store (`load`); a choice made before then is not stored.
  bool loaded = false;

  void notify();
  // Runs a task nobody awaits; what it throws is logged.
  void spawn(QCoro::Task<> task, const char* what);
  // The same for a read of the board, whose failures are already shown (offline) or logged.
  void spawnRefresh();

  HttpHeaders headers() const;
  // A request about one order (`feed::orderUrl`) with the device headers and `body`.
  HttpRequest orderRequest(QByteArray method, const QString& base, const QString& orderId, const QString& what,
                           const Json& body, int timeoutMs) const;
  QString apiBase() const;
  QString writeBase() const;
  bool kitchenDevice() const;
  qint64 tradingDay() const;
  bool usesCloud() const { return feed != QLatin1String("lan"); }

 private:
  std::unique_ptr<FeedBell> ownBell_;
};

}  // namespace tavrin
