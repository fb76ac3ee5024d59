#pragma once
// The till's one store of tables and tabs, and its order outbox. Every order a till or a waiter's handset rings
// leaves through it: it is numbered, written to the device database (one row per order, committed before the
// caller hears back), offered to the shop hub first and posted to the records (the hub server or the cloud) when
// no hub takes it, and retried until it is delivered or refused for good (then kept as a dead letter). The same
// store keeps the local tab documents of the tables opened here in step with the hub's room and the records, and
// carries out every table operation (round, bill, part payment, close, void, move, merge, link, split, lock,
// discount). Screens watch it and rebuild when it says `changed`.
//
// The role app makes it with its services; the till lends it the live order feed's hub link (`lanOwner`), the
// waiter's store dials one of its own. Everything runs on the user-interface thread; lists from the records are
// decoded on a worker. Every wait re-checks that the store is alive, and nothing works after `dispose`.
//
// The parts with a life of their own are `TableDrafts` (drafts, journal, staff, guests and allergens) and
// `ReadyOrders` (the day's orders and the ready bell); the operations of the store itself are spread over the
// tables_*.cpp files by what they do.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "lan/lan_wait.h"
#include "lan/master_client.h"
#include "net/http_client.h"
#include "tables/domain/day_orders.h"
#include "tables/domain/order_payload.h"
#include "tables/kitchen_reprints.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/tab_rules.h"
#include "tables/domain/table_tab.h"
#include "tables/domain/table_values.h"
#include "tables/ordered_map.h"
#include "tables/ready_orders.h"
#include "tables/table_drafts.h"
#include "ui/screen_links.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

class Bell;
class Callout;
class Clock;
class DeviceSession;
class DevLog;
class HttpClient;
class HttpStream;
class LocalStore;
class MenuRepo;
class NativeChannels;
class NetworkHttpClient;
class Preferences;
class PrintedRegistry;
class ReceiptPrinter;
class StationPrinters;
class ZoneClient;
struct HttpResponse;

namespace lan {
class LanHub;
class LanRegistry;
}  // namespace lan

// The application's services the store uses; every one outlives the store.
struct TablesServices {
  DeviceSession& session;
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  Callout& callout;
  PrintedRegistry& printed;
  ReceiptPrinter& ownRoll;
  day_orders::AddOnLinks& addOns;
  LocalStore* store = nullptr;          // none: the device database could not be opened
  ZoneClient* zone = nullptr;           // the store's event stream; none: the plain HTTP client
  lan::LanRegistry* lan = nullptr;      // the hub this till runs and the running hub link; none: neither
  Bell* bell = nullptr;                 // none: the ready alerts ring nothing
  NativeChannels* channels = nullptr;   // for a hub link of the store's own
};

// Every interval and limit; tests shorten the ones that pace real waiting.
struct TablesOptions {
  int tickMs = 12000;
  std::vector<int> retryDelaysMs{3000, 6000, 12000, 20000};
  int orderPostTimeoutMs = 12000;
  int actionTimeoutMs = 12000;
  int defsTimeoutMs = 10000;
  int tablesTimeoutMs = 10000;
  int closeTimeoutMs = 10000;
  int sessionTimeoutMs = 10000;
  int readyPollTimeoutMs = 10000;
  int collectTimeoutMs = 12000;
  int billTimeoutMs = 10000;
  int ledgerTimeoutMs = 20000;
  int removeLinesTimeoutMs = 15000;
  int partialTimeoutMs = 10000;
  int forceCloseTimeoutMs = 15000;
  int voidTimeoutMs = 20000;
  int lockTimeoutMs = 5000;
  int splitOutTimeoutMs = 12000;
  int splitBackTimeoutMs = 10000;
  int mergeTimeoutMs = 4000;
  int moveTimeoutMs = 4000;
  int discountTimeoutMs = 10000;
  int roomWaitMs = 8000;
  int eventsDebounceMs = 250;
  int eventsAgainMs = 10000;       // after the stream ended or failed
  int eventsFailedAgainMs = 15000; // after the request could not be sent
  int eventsHeadTimeoutMs = 30000;
  std::int64_t counterWatchMs = 8000;  // on the clock
  int counterLookMs = 200;
  int syncWaitMs = 30000;  // a round kept while a synchronisation runs waits this long for the next run
  int staffLookMs = 1000;
  int staffLooks = 20;
  // The waiter's store dials the hub this till runs here.
  QString loopbackHub = QStringLiteral("ws://127.0.0.1:8787");
  lan::MasterClientTimings hubTimings{};
};

// The floor plan's pick mode: asks the user for a table; none when the picker was left.
class TablePicker {
 public:
  virtual ~TablePicker() = default;
  virtual QCoro::Task<std::optional<QString>> pick(QString note, QString title) = 0;
};

// The named inputs of the sending operations. Callers pass them (and every list) to the operations as named
// values: this compiler destroys a braced temporary handed to a coroutine twice.
struct CounterSaleOptions {
  QStringList allergens{};
  double discount = 0;
  std::optional<QString> discountReason{};
  double serviceCharge = 0;
  std::optional<QString> tableNumber{};
  QList<payload::PaidPart> paidWith{};  // how it was paid, one entry per payment
};
struct SettleOptions {
  double discount = 0;
  std::optional<QString> discountReason{};
  double serviceCharge = 0;
};
struct PartialOptions {
  bool inRoomBook = false;  // the checkout has told the hub of this payment already
  double serviceWaived = 0;
  double tip = 0;
};
struct CloseOptions {
  double discount = 0;
  std::optional<QString> discountReason{};
  double service = 0;
  double tip = 0;  // taken with the payment that settled the bill
};

class TablesState : public TableStoreLink {
  Q_OBJECT
  Q_PROPERTY(QString outboxAlert READ outboxAlertText NOTIFY changed)
  Q_PROPERTY(QString actionAlert READ actionAlertText NOTIFY changed)
  Q_PROPERTY(QString printAlert READ printAlertText NOTIFY changed)
  Q_PROPERTY(int outboxCount READ outboxCount NOTIFY changed)
  Q_PROPERTY(bool hubIsSource READ hubIsSource NOTIFY changed)

 public:
  using LanOwner = std::function<lan::MasterClient*()>;
  using Doc = std::shared_ptr<Json>;

  // Preference keys of the store itself.
  static constexpr const char* kActionQueueKey = "app.actionQueue";
  static constexpr const char* kCloudPushedAtKey = "app.cloudPushedAt";
  static constexpr const char* kMergedGroupsKey = "tables.mergedGroups";
  static constexpr const char* kDefsKey = "tables.defs";
  static constexpr const char* kOldTabsKey = "app.localTabs";
  static constexpr const char* kOldClosesKey = "app.pendingCloses";
  // The hub-not-taken warning.
  static const QString kHubAlert;

  TablesState(TablesServices services, LanOwner lanOwner = {}, TablesOptions options = {}, QObject* parent = nullptr);
  ~TablesState() override;

  // --- life ----------------------------------------------------------------------------------------------------
  // The role app's menu, printers and station lookup, set right after construction; each may stay absent.
  void setMenu(MenuRepo* menu);
  void setPrinters(StationPrinters* printers) { printers_ = printers; }
  void setStationOf(payload::StationLookup stationOf) { stationOf_ = std::move(stationOf); }
  void setTablePicker(TablePicker* picker) { picker_ = picker; }
  // Stops the tick, the event stream, the hub link of its own and every hook; nothing runs afterwards.
  void dispose();
  bool disposed() const { return disposed_; }
  // The application went to the background or came back (a store with its own hub link redials on a return
  // after 5 s away).
  void onLifecycleChange(Qt::ApplicationState state);
  // One 12 s tick (the timer's; tests call it).
  void tick();
  int ticks() const { return ticks_; }
  // Start-up has read what the store keeps.
  bool loaded() const { return loaded_; }

  // --- the outbox and the action queue ------------------------------------------------------------------------------
  std::optional<QString> outboxAlert() const { return outboxAlert_; }
  QString outboxAlertText() const { return outboxAlert_.value_or(QString()); }
  Q_INVOKABLE void clearOutboxAlert();
  std::optional<QString> actionAlert() const { return actionAlert_; }
  QString actionAlertText() const { return actionAlert_.value_or(QString()); }
  Q_INVOKABLE void clearActionAlert();
  // A kitchen ticket this till printed by itself did not print.
  std::optional<QString> printAlert() const { return printAlert_; }
  QString printAlertText() const { return printAlert_.value_or(QString()); }
  Q_INVOKABLE void clearPrintAlert();
  // Why the kitchen tickets of the print alert did not print (the printer's own words), and printing them again:
  // true when every one printed (the alert then clears).
  QString printAlertWhy() const { return kitchenReprints_.why(); }
  QCoro::Task<bool> printKitchenAgain();
  int outboxCount() const { return int(outbox_.size()); }
  std::vector<Json> outbox() const { return outbox_; }
  std::vector<Json> actions() const { return actions_; }
  bool draining() const { return draining_; }
  bool drainingActions() const { return drainingActions_; }
  bool syncing() const { return syncing_; }
  bool refreshing() const { return refreshing_; }
  // The retry timer's delay while it is armed; 0 when it is not.
  int retryIntervalMs() const;
  const QHash<QString, QString>& orderRoad() const { return orderRoad_; }
  // This till's orders that the day's orders do not show yet (rounds queued straight out, unsent rounds of local
  // tabs).
  QList<Order> pendingLocalOrders();
  QCoro::Task<> drainOutbox();
  QCoro::Task<> drainActions();

  // --- sending orders ------------------------------------------------------------------------------------------------
  QCoro::Task<> sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                          QStringList extraAllergens);
  QCoro::Task<> sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt) {
    QStringList none;
    return sendRound(std::move(tab), std::move(lines), std::move(pickupAt), std::move(none));
  }
  // The callout number the sale goes under, or none.
  QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, QString paidMethod,
                                                  std::optional<QString> cardRef, QString orderType, QString saleRef,
                                                  double tip, CounterSaleOptions options);
  QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, QString paidMethod,
                                                  std::optional<QString> cardRef, QString orderType, QString saleRef,
                                                  double tip) {
    CounterSaleOptions none;
    return counterSale(std::move(lines), std::move(paidMethod), std::move(cardRef), std::move(orderType),
                       std::move(saleRef), tip, std::move(none));
  }
  QCoro::Task<std::optional<QString>> takeawayTicket(QList<PosLine> lines, std::optional<Order> addTo,
                                                     QStringList allergens, std::optional<QDateTime> pickupAt);
  QCoro::Task<> printKitchenFor(QList<PosLine> lines, QStringList allergens);
  void holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines);
  QList<HeldTicket> heldTickets() const { return held_; }
  void removeHeld(const QString& id);
  int heldForHub() const override;
  // Throws TablesError "Could not open table …." or "Table … already has an open tab.".
  QCoro::Task<> seatOrder(Order order, QString tableNumber);
  QCoro::Task<> settleTakeaway(Order order, QString paymentMethod, SettleOptions options);
  QCoro::Task<> settleTakeaway(Order order, QString paymentMethod) {
    SettleOptions none;
    return settleTakeaway(std::move(order), std::move(paymentMethod), none);
  }
  QCoro::Task<> markCollected(Order order, std::optional<QString> note);
  QList<Order> collectedToday() const;
  QList<Order> awaitingCollection();

  // --- drafts, journal, staff, guests and allergens ---------------------------------------------------------------
  std::optional<QList<PosLine>> draftFor(const QString& key) const { return drafts_.draftFor(key); }
  void saveDraft(const QString& key, QList<PosLine> lines) { drafts_.saveDraft(key, std::move(lines)); }
  bool hasRecovered(const QString& key) const { return drafts_.hasRecovered(key); }
  std::optional<QList<PosLine>> recoveredFor(const QString& key) const { return drafts_.recoveredFor(key); }
  bool claimRecoveryQuestion(const QString& key) { return drafts_.claimRecoveryQuestion(key); }
  void releaseRecoveryQuestion(const QString& key) { drafts_.releaseRecoveryQuestion(key); }
  std::optional<QList<PosLine>> acceptRecovered(const QString& key) { return drafts_.acceptRecovered(key); }
  void discardRecovered(const QString& key) { drafts_.discardRecovered(key); }
  QStringList journalCids(int count, int offset) const { return drafts_.journalCids(count, offset); }
  std::vector<Json> journalPayloads(const QStringList& cids) const { return drafts_.journalPayloads(cids); }
  std::vector<Json> journalToday(const QDateTime& from, const QDateTime& to) const {
    return drafts_.journalToday(from, to);
  }
  std::optional<QString> currentStaff() const override { return drafts_.currentStaff(); }
  QStringList onShift() const override { return drafts_.onShift(); }
  void setStaff(std::optional<QString> name) override { drafts_.setStaff(std::move(name)); }
  void endShiftFor(const QString& name) override { drafts_.endShiftFor(name); }
  // Reads the table definitions again now (the floor editor after a change); keeps the cached ones on a failure.
  QCoro::Task<> rereadTableDefs() { return loadTableDefs(); }
  int guestsOf(const QString& key) const { return drafts_.guestsOf(key); }
  void setGuests(const QString& key, int count) { drafts_.setGuests(key, count); }
  void toggleAllergen(const QString& key, int seat, const QString& name) { drafts_.toggleAllergen(key, seat, name); }
  QStringList allergensOf(const QString& key, int seat) const { return drafts_.allergensOf(key, seat); }
  QStringList allergensForTab(const QString& key) const { return drafts_.allergensForTab(key); }
  QStringList lineAllergens(const QString& key, int seat) const { return drafts_.lineAllergens(key, seat); }
  TableDrafts& drafts() { return drafts_; }

  // --- the day's orders and ready alerts ----------------------------------------------------------------------------
  const QList<Order>& activeOrders() const { return ready_.activeOrders(); }
  const QList<Order>& doneOrders() const { return ready_.doneOrders(); }
  const QList<Order>& mine() const { return ready_.mine(); }
  const QList<Order>& collected() const { return ready_.collected(); }
  const QList<Order>& readyAlert() const { return ready_.readyAlert(); }
  QCoro::Task<> checkReadyForMe() { return ready_.checkReadyForMe(); }
  QCoro::Task<> ringForReady(QList<Order> batch) { return ready_.ringForReady(std::move(batch)); }
  // The cloud's list of active orders as the till's order feed read it: taken in, and not read again here meanwhile.
  QCoro::Task<> takeActiveList(QList<Order> batch) { return ready_.takeActiveList(std::move(batch)); }
  // Throws TablesError with the records' message, or the transport's error.
  QCoro::Task<> acknowledgeReady(QString orderId) { return ready_.acknowledgeReady(std::move(orderId)); }
  Q_INVOKABLE void clearReadyAlert() { ready_.clearReadyAlert(); }
  void forgetGone(const QSet<QString>& ids) { ready_.forgetGone(ids); }
  // The orders to pay together with `order` (its add-on chain); never empty.
  QList<Order> payTogether(const Order& order);

  // --- synchronisation and the hub's room --------------------------------------------------------------------------
  // One run; true when every step succeeded. Never throws for network faults.
  QCoro::Task<bool> sync();
  QCoro::Task<> kickSync();
  // Reads the open tabs from the records; never fails.
  QCoro::Task<> refresh();
  bool hubIsSource() const;
  bool hubConnected() const override;
  bool lanUp() const { return lanUp_; }
  lan::MasterClient* masterClient() const { return ownLink_.get(); }
  // One message of the hub link (replies go back on `link`).
  void onLanEvent(const Json& message, lan::MasterClient* link);
  void onLanConn(bool up);
  QCoro::Task<> syncLan();

  // --- tabs, totals and the bill -----------------------------------------------------------------------------------
  QList<TableTab> tabs();
  double effectiveDueOf(const std::optional<TableTab>& tab);
  QStringList tabDiagnostics();
  QCoro::Task<Json> tableLedger(TableTab tab);
  bool hasUnsentRounds() const;
  QCoro::Task<TableBill> bill(QString key);
  std::optional<bool> serviceStillOn(const TableTab& tab) const;
  SplitTerms splitTermsOf(const TableTab& tab) const;
  PaidPlates paidPlatesOf(const TableTab& tab) const;
  double serviceWaivedOf(const TableTab& tab) const;
  std::optional<Json> tableDiscountOf(const TableTab& tab) const;
  QCoro::Task<> setTableDiscount(TableTab tab, std::optional<Json> discount);
  QCoro::Task<> removeLines(QString orderId, QList<LineRemoval> removals, QString by, QString reason);
  // Copies of the local tab documents and pending closes (diagnostics and tests).
  std::vector<Json> localTabs() const;
  std::vector<Json> pendingCloses() const;
  const QList<TableTab>& cloudTabs() const { return cloudTabs_; }
  const std::vector<Json>& tableDefs() const { return tableDefs_; }

  // --- paying, closing, merging, moving, linking ---------------------------------------------------------------------
  QCoro::Task<> payPartial(TableTab tab, QString method, std::optional<QString> person, double amount,
                           double serviceShare, PartialOptions options);
  QCoro::Task<> payPartial(TableTab tab, QString method, std::optional<QString> person, double amount,
                           double serviceShare) {
    PartialOptions none;
    return payPartial(std::move(tab), std::move(method), std::move(person), amount, serviceShare, none);
  }
  // `queued` when no network answered and the close waits on this till. Throws TablesError when refused.
  QCoro::Task<CloseResult> closeTable(TableTab tab, QString method, CloseOptions options);
  QCoro::Task<CloseResult> closeTable(TableTab tab, QString method) {
    CloseOptions none;
    return closeTable(std::move(tab), std::move(method), std::move(none));
  }
  QCoro::Task<> forceCloseTable(TableTab tab, QString by, QString reason);
  QCoro::Task<> voidPayment(QString orderId, QString paymentId, QString reason);
  QCoro::Task<> lockTable(QString table, bool locked);
  QCoro::Task<SplitOutcome> splitOut(TableTab tab, Json plates, QString discountReason, bool serviceOff,
                                     std::optional<Json> tableDiscount, double discount);
  QCoro::Task<bool> splitBack(QString tabId);
  QCoro::Task<TableTab> openTable(QString tableNumber);
  // The floor plan in pick mode; none when there is no picker or it was left.
  QCoro::Task<std::optional<QString>> pickTable(QString note, QString title);
  QCoro::Task<> mergeTable(TableTab source, TableTab target);
  QCoro::Task<> moveTable(TableTab tab, QString table);
  void linkTables(const QStringList& tables);
  void unlinkTable(const QString& table);
  QStringList mergedWith(const QString& table);

 private:

  void notify() {
    if (!disposed_) Q_EMIT changed();
  }
  // Runs a task nobody awaits through the platform's runner; what it throws is logged on "tables".
  void spawn(QCoro::Task<> task, const char* what);
  HttpHeaders headers() const;
  QString writeBase() const;
  QString apiBase() const;
  QString cloudBase() const;
  bool hubServerKnown() const;
  bool hubServerInUse() const;
  // The hub this till runs, when it runs one.
  lan::LanHub* hubHere() const;
  // The link every operation tells the hub through: the store's own, else the lent one; none.
  lan::MasterClient* sender() const;
  bool senderUp() const;
  void sendOnLink(const Json& message);
  // A request to the device API with the device headers.
  HttpRequest request(QByteArray method, const QString& url, const std::optional<Json>& body, int timeoutMs) const;
  static QString segment(const QString& id);

  // Start-up and persistence (tables_state.cpp).
  QCoro::Task<> load();
  void loadBook();
  QCoro::Task<> save();
  void saveBook();
  QCoro::Task<> loadTableDefs();
  void applyDefs(const QByteArray& body);
  void emptyRoom();
  void loadActions();
  void saveActions();

  // Outbox (tables_outbox.cpp).
  // The payload as it was queued (numbered and stamped).
  QCoro::Task<Json> queueOrder(Json payload);
  void persistOutbox();
  void loadOutbox();
  void dropQueued(int status, const QString& why);
  QCoro::Task<> drainLoop();
  void leftQueue(const QString& cid);
  void retrySoonIfWaiting();
  QCoro::Task<> rescueCounterSales();
  QCoro::Task<> rescueStuck();
  QCoro::Task<> queueAction(QString path, Json body);
  void setOutboxAlert(std::optional<QString> text);
  // Says once per kind of fault that entries of a list from the hub or the records could not be read.
  void sayUnreadableEntries(const QString& what, int count, const QString& fault);
  // Keeps a refused order, round or table session in the dead letters.
  void bury(const QString& kind, const QString& ref, int status, const QString& message, const Json& row,
            bool queued);
  static bool replayable(const QString& path);

  // Sending (tables_send.cpp).
  QCoro::Task<Json> makeRoundDoc(QList<PosLine> lines, QStringList allergens, payload::RoundOptions options);
  QCoro::Task<> settleRound(Doc doc, Json round, QList<PosLine> lines);
  QCoro::Task<> sendRoundDirect(TableTab tab, QList<PosLine> lines, QStringList allergens,
                                std::optional<QDateTime> pickupAt);
  QCoro::Task<> printLocalRound(Json printDoc, int round, QList<PosLine> lines);
  payload::StationLookup stationLookup() const;
  // Whether an order left through the hub this till runs (which prints it itself).
  bool takenByHubHere(const QString& clientOrderId) const { return hubHereTook_.contains(clientOrderId); }
  bool printsHere() const;

  // Synchronisation (tables_sync.cpp).
  QCoro::Task<bool> syncRun();
  // Tells the records a close; the answer's status, or none when no answer came. A refusal is said (`said`) and
  // `kept` as a dead letter.
  QCoro::Task<std::optional<int>> postClose(QString serverId, Json body, QString said, Json kept);
  bool cloudMayWait();
  static bool talksToTheOutside(const Json& order);
  QCoro::Task<bool> viaMaster(Json payload);
  bool needsSync(const Json& doc) const;
  void refreshHubAlert();
  QCoro::Task<> refreshOnce();
  void connectSse();
  QCoro::Task<> runSse(std::uint64_t generation);
  void sseAgain(int delayMs, std::uint64_t generation);
  static bool touchesTables(const Json& event);

  // The room (tables_room.cpp).
  void onTabs(const Json& message);
  void onTabEnded(const Json& message);
  void noteRoomCloses(const std::vector<Json>& oldDocs, const std::vector<Json>& newDocs);
  void pushTabsToLan();
  QList<TableTab> tabsFromRoom();
  TableTab lanView(const Json& room);
  void sayUnreadable(const Json& doc, const QString& fault);
  std::vector<Json> roomDocs() const;
  std::optional<Json> findLan(const QString& key) const;
  // The same without a copy; valid until the room's documents change.
  const Json* findLanRef(const QString& key) const;
  std::optional<double> roomSum(const Json& doc) const;
  bool closedInRoom(const TableTab& tab);
  bool isJustClosed(const QString& tableNumber, const QString& id, const std::optional<QDateTime>& openedAt);
  std::optional<QString> liveLock(const Json& doc) const;
  std::vector<Json> roomOwnTabs() const;

  // Tabs (tables_list.cpp).
  // What one look at the floor reads again and again, gathered once: the table's orders by table key and the
  // room's documents by id and by table (the first of each).
  struct LookIndex {
    QList<Order> pending;  // this till's own orders not listed yet
    QHash<QString, QList<const Order*>> ordersByKey;
    std::vector<Json> ownRoom;  // the hub here's documents, copied once
    QHash<QString, const Json*> roomById;
    QHash<QString, const Json*> roomByTable;
    QHash<QString, std::pair<int, Doc>> localById;     // with its place in the book
    QHash<QString, std::pair<int, Doc>> localByTable;  // table key → first document of it
  };
  void buildIndex(LookIndex& index);
  // The table's orders (the day's open orders and this till's own not listed yet); valid until they change.
  QList<const Order*> ordersOfTable(const QString& key);
  Doc find(const QString& key) const;
  // What a local and a room view share: id, table, status, what is due and paid, currency, the paying lock.
  TableTab docView(const Json& doc);
  TableTab view(const Json& doc);
  double tabTotal(const Json& doc);
  QList<Order> tableOrders();
  tabs::ServiceRule serviceRule() const;
  std::optional<Json> roomDocOfTab(const TableTab& tab) const;
  void noteJustClosed(const TableTab& tab);
  RoundView roundViewFromDoc(const Json& round) const;

  // Bill (tables_bill.cpp).
  RoundView roundOfOrder(const Order& order, bool synced) const;
  std::optional<Json> tableDocOf(const TableTab& tab) const;

  // Groups (tables_groups.cpp).
  void loadMergedGroups();
  void saveMergedGroups();
  void reconcileGroups();
  void publishLinks(const QSet<QString>& group, bool clear);
  bool hasActiveTabInGroup(const QSet<QString>& group);
  void dropGroup(const QSet<QString>& group);
  static QSet<QString> linkedOf(const Json& doc);

  // Orders of a table moved or merged elsewhere are shown under their new table until the next batch.
  void retableOrders(const std::function<bool(const Order&)>& ofTab, const QString& table);

  TablesServices s_;
  LanOwner lanOwner_;
  TablesOptions options_;
  MenuRepo* menu_ = nullptr;
  QMetaObject::Connection menuConnection_;
  StationPrinters* printers_ = nullptr;
  payload::StationLookup stationOf_;
  TablePicker* picker_ = nullptr;
  bool disposed_ = false;
  bool loaded_ = false;
  bool prefsOpen_ = false;

  // Tabs and tables.
  LookIndex* index_ = nullptr;  // while one look at the floor runs
  QList<Order> pendingHeld_;     // the own orders a look without an index points into
  std::vector<Doc> localTabs_;
  std::vector<Doc> pendingCloses_;
  QList<TableTab> cloudTabs_;
  tables::OrderedMap<Json> hubDocs_;
  std::vector<Json> tableDefs_;
  QHash<QString, std::int64_t> justClosed_;
  struct RoomClose {
    std::int64_t at = 0;
    std::optional<QString> serverId;
  };
  QHash<QString, RoomClose> roomCloses_;
  QSet<QString> saidUnreadable_;
  QSet<QString> saidUnreadableEntries_;
  tables::OrderedMap<QSet<QString>> mergedGroups_;

  // Outbox and actions.
  std::vector<Json> outbox_;
  QSet<QString> unsaved_;  // queued orders whose row could not be written yet
  bool draining_ = false;
  QHash<QString, int> hubRefusals_;
  bool hubAbsent_ = false;
  std::optional<QString> outboxAlert_;
  std::optional<QString> actionAlert_;
  std::optional<QString> printAlert_;
  KitchenReprints kitchenReprints_;
  QTimer retryTimer_;
  int retryStep_ = 0;
  QHash<QString, QString> orderRoad_;
  QHash<QString, QString> hubCallouts_;
  QSet<QString> hubHereTook_;
  std::vector<Json> directRounds_;
  bool rescuing_ = false;
  std::vector<Json> actions_;
  bool drainingActions_ = false;
  std::optional<QString> lastTakeaway_;

  // Parked tickets.
  QList<HeldTicket> held_;

  // Drafts, journal and staff; the day's orders.
  TableDrafts drafts_;
  ReadyOrders ready_;

  // Hub link, event stream and synchronisation.
  std::unique_ptr<lan::MasterClient> ownLink_;
  QPointer<lan::MasterClient> lentLink_;
  QMetaObject::Connection lentEvents_;
  QMetaObject::Connection lentConn_;
  bool lanUp_ = false;
  bool roomHeard_ = false;
  bool hubIsSource_ = false;
  QTimer roomWait_;
  QHash<QString, QString> pushedTabs_;
  HttpStream* sseStream_ = nullptr;  // owned by the reading coroutine
  std::unique_ptr<NetworkHttpClient> plainClient_;
  std::uint64_t sseGeneration_ = 0;
  QTimer sseDebounce_;
  QTimer sseAgain_;
  bool syncing_ = false;
  bool syncAgain_ = false;
  // Waiting for the end of the synchronisation run under way (the run asked for meanwhile has started by then).
  std::vector<lan::OneShot<bool>> syncWaiters_;
  bool refreshing_ = false;
  bool refreshAgain_ = false;
  std::vector<lan::OneShot<bool>> refreshWaiters_;
  std::optional<QDateTime> cloudPushedAt_;
  bool observingLifecycle_ = false;
  QMetaObject::Connection lifecycleConnection_;

  // Lifecycle and timers.
  QTimer tick_;
  int ticks_ = 0;
  std::optional<std::int64_t> pausedAtMs_;
  std::optional<std::int64_t> wokeAtMs_;
};

}  // namespace tavrin
