#pragma once
// The live order feed of a till or a kitchen display: one change-notifying object per role app that keeps the
// shop's current orders. It reads them from the cloud every tick (or follows the shop hub's lists), merges each
// new list keeping the newer copy of every order, rings for fresh kitchen orders and prints each one's kitchen
// ticket once, prints cancellation tickets, sends status changes to the hub at once and to the cloud through a
// queue that survives restarts, settles payments, service-type moves and refunds of feed orders, and answers the
// back office's diagnostics commands and print jobs.
//
// Every screen of the role reads it and rebuilds when it says `changed`. The role app makes it, hands it its
// station printers (`setPrinters`) and calls `load` with the device session; `dispose` ends it.
//
// Everything runs on the user-interface thread; the cloud's order lists are decoded and read on a worker and only
// the finished orders are applied here. Every wait re-checks that the feed is still alive afterwards.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "lan/master_client.h"
#include "printing/receipt.h"
#include "printing/receipt_printer.h"
#include "payments/terminal_sale.h"
#include "roles/terminal/feed/feed_links.h"
#include "roles/terminal/feed/feed_rows.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavrin {

class BrandState;
class CloudEvents;
class DeviceSession;
class DevLog;
class FeedMemory;
class HttpClient;
class HubTicket;
class NativeChannels;
class Preferences;
class PrintedRegistry;
class PrinterSettings;
class PrintTemplates;
class StarPrinting;
class StationPrinters;
class Clock;

namespace lan {
class LanHub;
}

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

class TerminalState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(QDateTime lastSync READ lastSyncForScreens NOTIFY changed)
  Q_PROPERTY(QString view READ view NOTIFY changed)
  Q_PROPERTY(QString layout READ layout NOTIFY changed)
  Q_PROPERTY(bool printerEnabled READ printerEnabled NOTIFY changed)
  Q_PROPERTY(bool bellOn READ bellOn NOTIFY changed)
  Q_PROPERTY(bool showProducts READ showProducts NOTIFY changed)
  Q_PROPERTY(bool hosting READ hosting NOTIFY changed)
  Q_PROPERTY(bool lanConnected READ lanConnected NOTIFY changed)
  Q_PROPERTY(bool cloudLive READ cloudLive NOTIFY changed)
  Q_PROPERTY(QString feed READ feed NOTIFY changed)
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
  Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
  Q_PROPERTY(QString station READ station NOTIFY changed)
  Q_PROPERTY(int orderCount READ orderCount NOTIFY changed)
  Q_PROPERTY(int statusQueueCount READ statusQueueCount NOTIFY changed)
  Q_PROPERTY(int deadLetterCount READ deadLetterCount NOTIFY changed)
  Q_PROPERTY(int webArrivalCount READ webArrivalCount NOTIFY changed)

 public:
  // Preference keys.
  static constexpr const char* kPrinterEnabledKey = "terminal.printerEnabled";
  static constexpr const char* kShowProductsKey = "terminal.showProducts";
  static constexpr const char* kLayoutKey = "terminal.layout";
  static constexpr const char* kConsoleLayoutKey = "terminal.layout.console";
  static constexpr const char* kFeedKey = "terminal.feed";
  static constexpr const char* kBellEnabledKey = "terminal.bellEnabled";
  static constexpr const char* kStatusQueueKey = "terminal.statusQueue";
  static constexpr const char* kDeadLettersKey = "terminal.deadLetters";
  static constexpr const char* kHubStatusQueueKey = "terminal.hubStatusQueue";
  static constexpr const char* kLanQueueKey = "terminal.lanForwardQueue";
  static constexpr const char* kDesignsKey = "device.printTemplates";
  static constexpr const char* kDesignsVersionKey = "device.printTemplateVersion";
  static constexpr int kDeadLetterLimit = 200;
  static constexpr int kHubPendingLimit = 500;  // status changes held for the hub while its link is down
  static constexpr int kWebArrivalLimit = 20;
  static constexpr int kStatusTries = 5;

  TerminalState(FeedServices services, FeedLinks links = {}, FeedOptions options = {}, QObject* parent = nullptr);
  ~TerminalState() override;

  // --- life ----------------------------------------------------------------------------------------------------
  // The role app's station printers (owned by the role app), set before `load`.
  void setPrinters(StationPrinters* printers);
  StationPrinters* printers() const { return printers_; }
  // Binds the feed to the session, reads its settings and queues, and (with a device token) starts polling, the
  // event stream and the hub link.
  QCoro::Task<> load(DeviceSession& session);
  // Stops everything the feed started: the session listener, the timers, the event stream, the hub link.
  void dispose();
  bool disposed() const { return disposed_; }

  // The menu hooks the role app sets (a menu from the hub; the hub link lost) and the bookings hook of the till.
  void setHubMenuHook(std::function<void(const Json&)> hook) { hubMenuHook_ = std::move(hook); }
  void setHubGoneHook(std::function<void()> hook) { hubGoneHook_ = std::move(hook); }
  void setReservationsHook(std::function<void()> hook) { reservationsHook_ = std::move(hook); }

  // --- polling and settings --------------------------------------------------------------------------------------
  void startPolling();
  // One tick of the poll timer: every `tickDivisor()`th is a working tick (the timer calls it, tests too).
  void onTick();
  // Reads the order board from the cloud when the rules allow it and applies it. Throws the refusal's text, or
  // the transport's error.
  QCoro::Task<> refresh();
  Q_INVOKABLE void setView(const QString& view);
  Q_INVOKABLE void setLayout(const QString& layout);
  QCoro::Task<> setPrinterEnabled(bool on);
  QCoro::Task<> setBellEnabled(bool on);
  QCoro::Task<> setShowProducts(bool on);
  QCoro::Task<> setFeedMode(QString feed);
  QCoro::Task<> toggleOwnRollWide();
  Q_INVOKABLE void webArrivalsSeen();

  // --- merging and kitchen printing -----------------------------------------------------------------------------
  // Every order list passes here, whatever its source. Marks what it announces before any wait; returns once
  // the list is shown (tickets print afterwards, one at a time).
  QCoro::Task<> applyOrders(QList<Order> list);
  // For every order, the copy with the higher status rank of those met so far.
  QList<Order> keepTheNewerStatus(const QList<Order>& list);
  QString ticketKind() const;
  // The order's kitchen or collection ticket for this device.
  Receipt ticketFor(const Order& order, bool tallIsWide = true) const;
  std::optional<Json> getTemplateBlocks() const;
  QCoro::Task<PrintResult> printKitchen(Order order);
  QCoro::Task<> syncPrintTemplate();
  QCoro::Task<PrintResult> printRuler();
  // Whether no kitchen ticket is waiting to be printed or being printed (tests and benchmarks).
  bool printQueueIdle() const { return !printLoopRunning_ && printQueue_.empty(); }

  // --- status changes ----------------------------------------------------------------------------------------------
  QCoro::Task<> setStatus(Order order, QString status, StatusChange change = {});
  QCoro::Task<> drainStatusQueue();

  // --- payments and refunds ------------------------------------------------------------------------------------------
  QCoro::Task<> payOrder(Order order, QString method, std::optional<QString> discountReason, double discount,
                         double serviceCharge);
  QCoro::Task<std::optional<Order>> changeService(Order order, std::optional<QString> by, bool toTable,
                                                  QString tableNumber, std::optional<QString> reason = std::nullopt);
  QCoro::Task<> recordRefundByHand(QString orderId, double amount);
  using SignatureQuestion = std::function<QCoro::Task<std::optional<bool>>()>;
  QCoro::Task<TerminalResult> refundCardById(QString orderId, QString orderRef, std::function<bool()> cancelRequested,
                                             std::function<void(const QString&)> onStatus,
                                             SignatureQuestion askSignature, double amount);

  // --- events, diagnostics and print jobs ------------------------------------------------------------------------
  void onCloudEvent(const Json& event);
  void onCloudConnection(bool live);
  QCoro::Task<> handleDiag(QString action);
  QCoro::Task<bool> acceptPrintJobs(Json job);

  // --- hub link ----------------------------------------------------------------------------------------------------
  bool usesCloud() const { return feed_ != QLatin1String("lan"); }
  bool usesLan() const;
  bool isLanActive() const;
  bool roomHasGoneQuiet() const;
  lan::MasterClient* hubClient() const { return hubClient_.get(); }
  // The hub this till runs, when it runs one.
  lan::LanHub* hub() const;
  QCoro::Task<> syncLanClient();
  // The hub this till runs took an order and printed it as it took it: the feed announces it but does not print
  // it again.
  void hubTookOrder(const QString& clientOrderId);
  void onHubMessage(const Json& message);
  void onHubConnection(bool up);

  // --- reads -------------------------------------------------------------------------------------------------------
  const QList<Order>& orders() const { return orders_; }
  int orderCount() const { return int(orders_.size()); }
  bool loading() const { return loading_; }
  bool offline() const { return offline_; }
  const std::optional<QDateTime>& lastSync() const { return lastSync_; }
  QDateTime lastSyncForScreens() const { return lastSync_.value_or(QDateTime()); }
  const QString& view() const { return view_; }
  const QString& layout() const { return layout_; }
  bool printerEnabled() const { return printerEnabled_; }
  bool bellOn() const { return bellOn_; }
  bool showProducts() const { return showProducts_; }
  bool hosting() const { return hosting_; }
  bool lanConnected() const { return lanConnected_; }
  bool cloudLive() const { return cloudLive_; }
  const QString& feed() const { return feed_; }
  const QString& deviceName() const { return deviceName_; }
  const QString& branchName() const { return branchName_; }
  const QString& station() const { return station_; }
  bool primed() const { return primed_; }
  int ticks() const { return ticks_; }
  const QDateTime& startedAt() const { return startedAt_; }
  int lastLiveCount() const { return lastLiveCount_; }
  const std::vector<BoardRow>& boardRows() const { return boardRows_; }
  const QList<RoomScreen>& roomScreens() const { return roomScreens_; }
  const Json& printTemplates() const { return printTemplates_; }
  const std::optional<QString>& printTemplateVersion() const { return printTemplateVersion_; }
  // Copies, never the lists themselves.
  QList<Order> webArrivals() const { return webArrivals_; }
  std::vector<Json> deadLetters() const { return deadLetters_; }
  std::vector<Json> statusQueue() const { return statusQueue_; }
  std::vector<Json> hubStatusQueue() const { return hubPending_; }
  int statusQueueCount() const { return int(statusQueue_.size()); }
  int deadLetterCount() const { return int(deadLetters_.size()); }
  bool statusDraining() const { return statusDraining_; }
  int webArrivalCount() const { return int(webArrivals_.size()); }
  int newestCopyCount() const { return int(newestCopy_.size()); }
  // The client order ids of the LAN order queue (filled by the hub till's order intake).
  const QSet<QString>& lanQueueCids() const { return lanQueueCids_; }
  // Which tick is a working tick: every `tickDivisor()`th.
  int tickDivisor() const;

 Q_SIGNALS:
  void changed();

 private:
  // A kitchen ticket waiting to be printed.
  struct KitchenJob {
    Order order;
    bool retry = false;   // a ticket that failed before
    bool cancel = false;  // a cancellation ticket for the own roll
  };
  struct KeptCopy {
    Order order;
    qint64 day = 0;
  };

  void notify() { Q_EMIT changed(); }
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
  QString kitchenStation() const;
  bool kitchenDevice() const;
  qint64 tradingDay() const;

  QCoro::Task<> workTick();
  QCoro::Task<> syncMasterFromSession();
  void onSessionChanged();
  void startCloudEvents();

  // Kitchen printing.
  bool printCondition() const;
  // A till that prints kitchen tickets only while its hub link is down (no hub here, not a kitchen display, not
  // set to print arrivals).
  bool printsOnlyWithoutTheHub() const;
  void queuePrint(const Order& order, bool retry);
  QCoro::Task<> printLoop();
  QCoro::Task<> printOne(KitchenJob job);
  void retryFailedPrints();
  QSet<QString> queuedKeys_;
  // The sample slip of the "testPrint" command.
  Receipt testSlip() const;

  // Status queue.
  void loadStatusQueue();
  void saveStatusQueue();
  void quarantine(Json entry, int httpStatus);
  void sendToHub(const Order& order, const QString& status, const StatusChange& change);
  void flushHubPending();
  void saveHubPending();
  // Drops held hub changes older than yesterday's trading day and keeps the newest `kHubPendingLimit`.
  void pruneHubPending();
  // The cloud id a queued change goes to: a "lan-" id is replaced by the cloud's id of the same order once the
  // cloud lists it; none while the cloud does not know the order yet.
  std::optional<QString> cloudIdFor(const Json& entry) const;

  void loadLanQueue();

  FeedServices s_;
  FeedLinks links_;
  FeedOptions options_;
  std::unique_ptr<FeedBell> ownBell_;
  FeedBell* bell_;

  // Fields of the feed.
  QPointer<DeviceSession> session_;
  QMetaObject::Connection sessionConnection_;
  std::optional<QString> deviceToken_;
  QString deviceName_;
  QString branchName_;
  QString station_;
  QList<Order> orders_;
  bool loading_ = false;
  bool offline_ = false;
  std::optional<QDateTime> lastSync_;
  QString view_ = QStringLiteral("active");
  QString layout_ = QStringLiteral("list");
  bool printerEnabled_ = true;
  std::shared_ptr<ReceiptPrinter> ownRoll_;  // shared with the prints under way
  bool bellOn_ = true;
  bool showProducts_ = true;
  QList<Order> webArrivals_;
  StationPrinters* printers_ = nullptr;
  Json printTemplates_ = Json::object();
  std::optional<QString> printTemplateVersion_;
  bool hosting_ = false;
  std::vector<BoardRow> boardRows_;
  QDateTime startedAt_;
  bool primed_ = false;
  bool catchUp_ = false;  // the first list may print what came in while no feed ran
  QDateTime cancelFloor_;  // cancellations after this print a ticket
  QSet<QString> lanQueueCids_;
  // Client order ids the hub here printed, with the trading day it took them, until their order is on the board.
  QHash<QString, qint64> hubTook_;
  QHash<QString, KeptCopy> newestCopy_;
  std::optional<QDateTime> lastRoomOrdersAt_;
  std::unique_ptr<lan::MasterClient> hubClient_;
  bool lanConnected_ = false;
  QList<RoomScreen> roomScreens_;
  QString feed_ = QStringLiteral("lan-online");
  std::unique_ptr<CloudEvents> cloudEvents_;
  bool cloudLive_ = false;
  QTimer eventsTimer_;
  QTimer pollTimer_;
  int ticks_ = 0;
  int lastLiveCount_ = -1;
  std::vector<Json> statusQueue_;
  std::vector<Json> deadLetters_;
  std::vector<Json> hubPending_;
  bool statusDraining_ = false;
  bool disposed_ = false;

  // The order the last apply worked on (retries print from it) and the applies still running.
  QList<Order> lastWorking_;
  qint64 prunedDay_ = 0;
  std::deque<KitchenJob> printQueue_;
  bool printLoopRunning_ = false;
  QSet<QString> refunding_;  // orders whose card refund is running

  std::function<void(const Json&)> hubMenuHook_;
  std::function<void()> hubGoneHook_;
  std::function<void()> reservationsHook_;
};

}  // namespace tavrin
