#pragma once
// The live order feed of a till or a kitchen display: one change-notifying object per role app that keeps the
// shop's current orders. It reads them from the cloud every tick (or follows the shop hub's lists), merges each
// new list keeping the newer copy of every order, rings for fresh kitchen orders and prints each one's kitchen
// ticket once, prints cancellation tickets, sends status changes to the hub at once and to the cloud through a
// queue that survives restarts, settles payments, service-type moves and refunds of feed orders, and answers the
// back office's diagnostics commands and print jobs.
//
// Screens bind to its properties, which notify per group (`syncChanged`, `choicesChanged`, `placeChanged`,
// `hubChanged`, `countsChanged`), each told only when one of its values changed; the screens' states that read
// the orders themselves follow `changed`, said after every change of the feed. The role app makes it, hands it its
// station printers (`setPrinters`) and calls `load` with the device session; `dispose` ends it.
//
// This object keeps the names the screens and the role app use, the choices made on the device and the load; each
// job is a part of its own (see feed_core.h for the map): the sources, the hub and hosting, merging, kitchen
// printing, the status queue, payments and refunds, the back office's commands.
//
// Everything runs on the user-interface thread; the cloud's order lists are decoded and read on a worker and only
// the finished orders are applied here. Every wait goes through the scope of the part that waits.

#include "core/platform/task_scope.h"
#include "core/domain/json.h"
#include "core/domain/order.h"
#include "core/platform/notify_groups.h"
#include "lan/master_client.h"
#include "printing/receipt.h"
#include "printing/receipt_printer.h"
#include "payments/terminal_sale.h"
#include "feed/feed_core.h"
#include "feed/feed_links.h"
#include "feed/feed_rows.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin {

namespace lan {
class LanHub;
struct RoomPeer;
}

class TerminalState : public QObject {
  Q_OBJECT
  // How the orders reach this device: loading, offline, the last read, the live cloud link (syncChanged).
  Q_PROPERTY(bool loading READ loading NOTIFY syncChanged)
  Q_PROPERTY(bool offline READ offline NOTIFY syncChanged)
  Q_PROPERTY(QDateTime lastSync READ lastSyncForScreens NOTIFY syncChanged)
  Q_PROPERTY(bool cloudLive READ cloudLive NOTIFY syncChanged)
  // The choices made on the device (choicesChanged).
  Q_PROPERTY(QString view READ view NOTIFY choicesChanged)
  Q_PROPERTY(QString layout READ layout NOTIFY choicesChanged)
  Q_PROPERTY(bool printerEnabled READ printerEnabled NOTIFY choicesChanged)
  Q_PROPERTY(bool bellOn READ bellOn NOTIFY choicesChanged)
  Q_PROPERTY(bool showProducts READ showProducts NOTIFY choicesChanged)
  Q_PROPERTY(QString feed READ feed NOTIFY choicesChanged)
  // Where the device stands (placeChanged).
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY placeChanged)
  Q_PROPERTY(QString branchName READ branchName NOTIFY placeChanged)
  Q_PROPERTY(QString station READ station NOTIFY placeChanged)
  // The shop hub: run here, linked to, its screens (hubChanged).
  Q_PROPERTY(bool hosting READ hosting NOTIFY hubChanged)
  Q_PROPERTY(bool lanConnected READ lanConnected NOTIFY hubChanged)
  Q_PROPERTY(bool masterRunning READ masterRunning NOTIFY hubChanged)
  Q_PROPERTY(int masterClients READ masterClients NOTIFY hubChanged)
  // The counts: orders, status changes to send, dead letters, new online orders (countsChanged).
  Q_PROPERTY(int orderCount READ orderCount NOTIFY countsChanged)
  Q_PROPERTY(int statusQueueCount READ statusQueueCount NOTIFY countsChanged)
  Q_PROPERTY(int deadLetterCount READ deadLetterCount NOTIFY countsChanged)
  Q_PROPERTY(int webArrivalCount READ webArrivalCount NOTIFY countsChanged)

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
  StationPrinters* printers() const { return c_.printers; }
  // Binds the feed to the session, reads its settings and queues, and (with a device token) starts polling, the
  // event stream and the hub link.
  QCoro::Task<> load(DeviceSession& session);
  // Stops everything the feed started: the session listener, the timers, the event stream, the hub link.
  void dispose();
  bool disposed() const { return c_.disposed; }

  // The menu hooks the role app sets (a menu from the hub; the hub link lost) and the bookings hook of the till.
  void setHubMenuHook(std::function<void(const Json&)> hook);
  void setHubGoneHook(std::function<void()> hook);
  void setReservationsHook(std::function<void()> hook);
  // The cloud said the menu changed ("menu.changed").
  void setMenuChangedHook(std::function<void()> hook);
  // Every list of active orders read from the cloud, as it came (before it is merged), for the till's other reader
  // of that list (its table store), which then need not read it itself.
  void setActiveListHook(std::function<void(const QList<Order>&)> hook);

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
  bool printQueueIdle() const;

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
  bool usesCloud() const { return c_.usesCloud(); }
  bool usesLan() const;
  bool isLanActive() const;
  bool roomHasGoneQuiet() const;
  lan::MasterClient* hubClient() const;
  // The hub this till runs, when it runs one.
  lan::LanHub* hub() const;
  QCoro::Task<> syncLanClient();
  // The hub this till runs took an order and printed it as it took it: the feed announces it but does not print
  // it again.
  void hubTookOrder(const QString& clientOrderId);
  void onHubMessage(const Json& message);
  void onHubConnection(bool up);

  // --- hosting the hub, publishing, the LAN order queue and the standby -------------------------------------------
  // Hands a new menu (the menu cache's document) to the hub this till runs; nothing without one.
  void pushMenuToRoom(const Json& menu);
  bool masterRunning() const;
  // The screens attached to the hub here, less this till's own link.
  std::vector<lan::RoomPeer> masterClientList() const;
  int masterClients() const;
  // The printers report the cloud last accepted.
  const QString& publishedPrinters() const;
  QCoro::Task<> publishLanAddress();
  QCoro::Task<> publishPrinters();
  QCoro::Task<> syncMasterFromSession();
  // The hub here took an order (its order hook).
  void onLanOrder(const Json& payload, const QString& clientOrderId);
  QCoro::Task<> drainLanQueue(bool force = false);
  const std::vector<Json>& lanQueue() const;
  QCoro::Task<> syncPeerLink();
  lan::MasterClient* peerLink() const;
  // Client order id to payload: the orders mirrored here and not yet reported delivered.
  const Json& mirrored() const;
  bool reconciling() const;
  QCoro::Task<> reconcileAfterTakeover();

  // --- reads -------------------------------------------------------------------------------------------------------
  const QList<Order>& orders() const { return c_.orders; }
  int orderCount() const { return int(c_.orders.size()); }
  bool loading() const { return c_.loading; }
  bool offline() const { return c_.offline; }
  const std::optional<QDateTime>& lastSync() const { return c_.lastSync; }
  QDateTime lastSyncForScreens() const { return c_.lastSync.value_or(QDateTime()); }
  const QString& view() const { return c_.view; }
  const QString& layout() const { return c_.layout; }
  bool printerEnabled() const { return c_.printerEnabled; }
  bool bellOn() const { return c_.bellOn; }
  bool showProducts() const { return c_.showProducts; }
  bool hosting() const;
  bool lanConnected() const;
  bool cloudLive() const;
  const QString& feed() const { return c_.feed; }
  const QString& deviceName() const { return c_.deviceName; }
  const QString& branchName() const { return c_.branchName; }
  const QString& station() const { return c_.station; }
  bool primed() const;
  int ticks() const;
  const QDateTime& startedAt() const;
  int lastLiveCount() const;
  const std::vector<BoardRow>& boardRows() const { return c_.boardRows; }
  const QList<RoomScreen>& roomScreens() const;
  const Json& printTemplates() const;
  const std::optional<QString>& printTemplateVersion() const;
  // Copies, never the lists themselves.
  QList<Order> webArrivals() const;
  std::vector<Json> deadLetters() const;
  std::vector<Json> statusQueue() const;
  std::vector<Json> hubStatusQueue() const;
  int statusQueueCount() const;
  int deadLetterCount() const;
  bool statusDraining() const;
  int webArrivalCount() const;
  int newestCopyCount() const;
  // The client order ids of the LAN order queue (filled by the hub till's order intake).
  const QSet<QString>& lanQueueCids() const;
  // Which tick is a working tick: every `tickDivisor()`th.
  int tickDivisor() const;

 Q_SIGNALS:
  void syncChanged();
  void choicesChanged();
  void placeChanged();
  void hubChanged();
  void countsChanged();
  void changed();

 private:
  FeedCore c_;
  QMetaObject::Connection sessionConnection_;
  // The parts, made in this order and gone with the feed.
  std::unique_ptr<FeedSources> sources_;
  std::unique_ptr<FeedHosting> hosting_;
  std::unique_ptr<FeedMerge> merge_;
  std::unique_ptr<FeedKitchen> kitchen_;
  std::unique_ptr<FeedStatus> status_;
  std::unique_ptr<FeedPayments> payments_;
  std::unique_ptr<FeedPanel> panel_;
  std::unique_ptr<NotifyGroups> groups_;
  TaskScope scope_;  // last: closes before the members above go
};

}  // namespace tavrin
