#pragma once
// The till's one store of tables and tabs, and its order outbox. Every order a till or a waiter's handset rings
// leaves through it: it is numbered, written to the device database (one row per order, committed before the
// caller hears back), offered to the shop hub first and posted to the records (the hub server or the cloud) when
// no hub takes it, and retried until it is delivered or refused for good (then kept as a dead letter). The same
// store keeps the local tab documents of the tables opened here in step with the hub's room and the records, and
// carries out every table operation. Screens bind to its properties, which notify per group (the staff, the hub
// link, the outbox, the source of the tabs; screen_links.h), each told only when one of its values changed; the
// areas that read the tabs themselves follow `changed`.
//
// The role app makes it with its services; the till lends it the live order feed's hub link (`lanOwner`), the
// waiter's store dials one of its own. Everything runs on the user-interface thread; lists from the records are
// decoded on a worker. Every wait goes through the store's scope, which `dispose` closes: nothing works after it.
//
// `TablesState` owns one part per job, each with its own state, and wires them; it keeps the names the screens and
// the other areas use, most of them handing straight on to a part:
//  - `TableBook` (tables_book.h): what the till knows of the tabs: the local documents and pending closes (the
//    book in tavrin.db), the room's copies, the records' tabs, the closes seen;
//  - `TablesLink` (tables_link.h): the hub link, lent or its own, and the return from the background;
//  - `TablesOutbox` (tables_outbox.h): the order queue, its sending and draining, handing orders to the hub, the
//    alert of what did not leave; `TablesActions` (tables_actions.h): the queue of changes to orders already sent;
//  - `TablesRecords` (tables_records.h): synchronisation with the records, reading their tabs, the table
//    definitions; `TablesEvents` (tables_events.h): the store's own event stream; `TablesRoom` (tables_room.h):
//    the hub's room messages and what the room is told;
//  - `TableFloor` (tables_floor.h): the open tabs and what each owes; `TableGroups` (tables_groups.h): linked
//    tables;
//  - the table operations: `TableBills` (tables_bill.h: the bill and its terms), `TablePay` (tables_pay.h: part
//    payments, closing, voids, the lock, splits), `TableMoves` (tables_moves.h: opening, merging, moving, picking);
//  - `TableRounds` (tables_rounds.h: rounds and seated orders), `CounterSales` (counter_sales.h: the counter's
//    sales, takeaways, parked tickets, collection) and `TablesKitchen` (tables_kitchen.h: the kitchen tickets it
//    prints itself);
//  - `TableDrafts` (drafts, journal, staff on shift, guests and allergens) and `ReadyOrders` (the day's orders and
//    the ready bell).
// A part is handed the parts it uses, all made before it, through its constructor; the few calls the other way go
// through hooks the owner wires (the queues ask for a read of the records, a save of the book tells the room, the
// hub link hands its messages to the room and its connectivity to the owner, the event stream asks for a read).
// What the store does not hand on itself is reached through the part's accessor (`pay()`, `moves()`, `bills()`, …).

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/counter_sales.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/table_tab.h"
#include "tables/domain/table_values.h"
#include "tables/ready_orders.h"
#include "tables/tables_actions.h"
#include "tables/table_drafts.h"
#include "tables/tables_bill.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_events.h"
#include "tables/tables_floor.h"
#include "tables/tables_groups.h"
#include "tables/tables_kitchen.h"
#include "tables/tables_link.h"
#include "tables/tables_moves.h"
#include "tables/tables_outbox.h"
#include "tables/tables_pay.h"
#include "tables/tables_records.h"
#include "tables/tables_room.h"
#include "tables/tables_rounds.h"
#include "ui/screen_links.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

class MenuRepo;
class StationPrinters;

class TablesState : public TableStoreLink {
  Q_OBJECT
  // What did not leave, and what is still to send (outboxChanged).
  Q_PROPERTY(QString outboxAlert READ outboxAlertText NOTIFY outboxChanged)
  Q_PROPERTY(QString actionAlert READ actionAlertText NOTIFY outboxChanged)
  Q_PROPERTY(QString printAlert READ printAlertText NOTIFY outboxChanged)
  Q_PROPERTY(int outboxCount READ outboxCount NOTIFY outboxChanged)
  // Whether the tabs come from the hub (sourceChanged).
  Q_PROPERTY(bool hubIsSource READ hubIsSource NOTIFY sourceChanged)

 public:
  using LanOwner = TablesContext::LanOwner;
  using Doc = TableBook::Doc;

  // Preference keys of the store itself.
  static constexpr const char* kActionQueueKey = TablesActions::kActionQueueKey;
  static constexpr const char* kCloudPushedAtKey = TablesRecords::kCloudPushedAtKey;
  static constexpr const char* kMergedGroupsKey = TableGroups::kMergedGroupsKey;
  static constexpr const char* kDefsKey = TablesRecords::kDefsKey;
  static constexpr const char* kOldTabsKey = TableBook::kOldTabsKey;
  static constexpr const char* kOldClosesKey = TableBook::kOldClosesKey;
  // The hub-not-taken warning.
  static inline const QString& kHubAlert = TablesOutbox::kHubAlert;

  TablesState(TablesServices services, LanOwner lanOwner = {}, TablesOptions options = {}, QObject* parent = nullptr);
  ~TablesState() override;

  // --- the parts -----------------------------------------------------------------------------------------------------
  TableBook& tableBook() { return book_; }
  TablesLink& hubLink() { return link_; }
  TablesOutbox& orderOutbox() { return outbox_; }
  TablesActions& actionQueue() { return actions_; }
  TablesRecords& records() { return records_; }
  TableFloor& floor() { return floor_; }
  TableGroups& groups() { return groups_; }
  TableBills& bills() { return bills_; }
  TablePay& pay() { return pay_; }
  TableMoves& moves() { return moves_; }
  TableRounds& rounds() { return rounds_; }
  CounterSales& counter() { return counter_; }
  TablesKitchen& kitchen() { return kitchen_; }
  TableDrafts& drafts() { return drafts_; }
  ReadyOrders& readyOrders() { return ready_; }

  // --- life ----------------------------------------------------------------------------------------------------
  // The role app's menu, printers and station lookup, set right after construction; each may stay absent.
  void setMenu(MenuRepo* menu);
  void setPrinters(StationPrinters* printers) { kitchen_.setPrinters(printers); }
  void setStationOf(payload::StationLookup stationOf) { kitchen_.setStationOf(std::move(stationOf)); }
  // Stops the tick, the event stream, the hub link of its own and every hook; nothing runs afterwards.
  void dispose();
  bool disposed() const { return c_.disposed; }
  // The application went to the background or came back (a store with its own hub link redials on a return
  // after 5 s away).
  void onLifecycleChange(Qt::ApplicationState state) { link_.onLifecycleChange(state); }
  // One 12 s tick (the timer's; tests call it).
  void tick();
  int ticks() const { return ticks_; }
  // Start-up has read what the store keeps.
  bool loaded() const { return loaded_; }

  // --- the outbox and the action queue ------------------------------------------------------------------------------
  QString outboxAlertText() const { return outbox_.alert().value_or(QString()); }
  Q_INVOKABLE void clearOutboxAlert() { outbox_.clearAlert(); }
  QString actionAlertText() const { return actions_.alert().value_or(QString()); }
  Q_INVOKABLE void clearActionAlert() { actions_.clearAlert(); }
  // A kitchen ticket this till printed by itself did not print.
  std::optional<QString> printAlert() const { return kitchen_.alert(); }
  QString printAlertText() const { return kitchen_.alert().value_or(QString()); }
  Q_INVOKABLE void clearPrintAlert() { kitchen_.clearAlert(); }
  // Why the kitchen tickets of the print alert did not print (the printer's own words), and printing them again:
  // true when every one printed (the alert then clears).
  QString printAlertWhy() const { return kitchen_.alertWhy(); }
  QCoro::Task<bool> printKitchenAgain() { return kitchen_.printAgain(); }
  int outboxCount() const { return outbox_.count(); }
  std::vector<OrderPayload> outbox() const { return outbox_.entries(); }
  std::vector<Json> actions() const { return actions_.actions(); }
  bool draining() const { return outbox_.draining(); }
  bool drainingActions() const { return actions_.draining(); }
  bool syncing() const { return records_.syncing(); }
  bool refreshing() const { return records_.refreshing(); }
  // The retry timer's delay while it is armed; 0 when it is not.
  int retryIntervalMs() const { return outbox_.retryIntervalMs(); }
  const QHash<QString, QString>& orderRoad() const { return outbox_.orderRoad(); }
  // This till's orders that the day's orders do not show yet (rounds queued straight out, unsent rounds of local
  // tabs).
  QList<Order> pendingLocalOrders() { return outbox_.pendingLocalOrders(); }
  QCoro::Task<> drainOutbox() { return outbox_.drainOutbox(); }
  QCoro::Task<> drainActions() { return actions_.drainActions(); }

  // --- sending orders ------------------------------------------------------------------------------------------------
  QCoro::Task<> sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                          QStringList extraAllergens) {
    return rounds_.sendRound(std::move(tab), std::move(lines), std::move(pickupAt), std::move(extraAllergens));
  }
  QCoro::Task<> sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt) {
    QStringList none;
    return sendRound(std::move(tab), std::move(lines), std::move(pickupAt), std::move(none));
  }
  // The order a paid sale becomes, made at once (see `CounterSales::paidOrder`).
  PaidOrder paidOrder(const QList<PosLine>& lines, const QString& paidMethod, const std::optional<QString>& cardRef,
                      const QString& orderType, const QString& saleRef, double tip,
                      const CounterSaleOptions& options) const {
    return counter_.paidOrder(lines, paidMethod, cardRef, orderType, saleRef, tip, options);
  }
  // The callout number the sale goes under, or none.
  QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, QString paidMethod,
                                                  std::optional<QString> cardRef, QString orderType, QString saleRef,
                                                  double tip, CounterSaleOptions options) {
    return counter_.counterSale(std::move(lines), std::move(paidMethod), std::move(cardRef), std::move(orderType),
                                std::move(saleRef), tip, std::move(options));
  }
  QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, QString paidMethod,
                                                  std::optional<QString> cardRef, QString orderType, QString saleRef,
                                                  double tip) {
    CounterSaleOptions none;
    return counterSale(std::move(lines), std::move(paidMethod), std::move(cardRef), std::move(orderType),
                       std::move(saleRef), tip, std::move(none));
  }
  QCoro::Task<std::optional<QString>> takeawayTicket(QList<PosLine> lines, std::optional<Order> addTo,
                                                     QStringList allergens, std::optional<QDateTime> pickupAt) {
    return counter_.takeawayTicket(std::move(lines), std::move(addTo), std::move(allergens), std::move(pickupAt));
  }
  QCoro::Task<> printKitchenFor(QList<PosLine> lines, QStringList allergens) {
    return counter_.printKitchenFor(std::move(lines), std::move(allergens));
  }
  void holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines) {
    counter_.holdTicket(std::move(allergens), eatIn, std::move(label), std::move(lines));
  }
  QList<HeldTicket> heldTickets() const { return counter_.heldTickets(); }
  void removeHeld(const QString& id) { counter_.removeHeld(id); }
  int heldForHub() const override { return outbox_.heldForHub(); }
  // Throws TablesError "Could not open table …." or "Table … already has an open tab.".
  QCoro::Task<> seatOrder(Order order, QString tableNumber) {
    return rounds_.seatOrder(std::move(order), std::move(tableNumber));
  }
  QCoro::Task<> settleTakeaway(Order order, QString paymentMethod, SettleOptions options) {
    return counter_.settleTakeaway(std::move(order), std::move(paymentMethod), std::move(options));
  }
  QCoro::Task<> settleTakeaway(Order order, QString paymentMethod) {
    SettleOptions none;
    return settleTakeaway(std::move(order), std::move(paymentMethod), none);
  }
  QCoro::Task<> markCollected(Order order, std::optional<QString> note) {
    return counter_.markCollected(std::move(order), std::move(note));
  }
  QList<Order> collectedToday() const { return counter_.collectedToday(); }
  // How many groups `collectedToday` makes, counted over the day's orders where they stand.
  qsizetype collectedTodayGroups() const { return day_orders::groupCount(counter_.collectedTodayRefs(), c_.s.addOns); }
  QList<Order> awaitingCollection() { return counter_.awaitingCollection(); }

  // --- drafts, journal, staff, guests and allergens ---------------------------------------------------------------
  std::optional<QList<PosLine>> draftFor(const QString& key) const { return drafts_.draftFor(key); }
  void saveDraft(const QString& key, QList<PosLine> lines) { drafts_.saveDraft(key, std::move(lines)); }
  // The identity of the key's ticket holding `lines` (see `TableDrafts::basketFor`), once it is on disk.
  QCoro::Task<QString> basketFor(QString key, QList<PosLine> lines);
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
  QCoro::Task<> rereadTableDefs() { return records_.loadTableDefs(); }
  int guestsOf(const QString& key) const { return drafts_.guestsOf(key); }
  void setGuests(const QString& key, int count) { drafts_.setGuests(key, count); }
  void toggleAllergen(const QString& key, int seat, const QString& name) { drafts_.toggleAllergen(key, seat, name); }
  QStringList allergensOf(const QString& key, int seat) const { return drafts_.allergensOf(key, seat); }
  QStringList allergensForTab(const QString& key) const { return drafts_.allergensForTab(key); }
  QStringList lineAllergens(const QString& key, int seat) const { return drafts_.lineAllergens(key, seat); }

  // --- the day's orders and ready alerts ----------------------------------------------------------------------------
  const QList<Order>& activeOrders() const { return ready_.activeOrders(); }
  const QList<Order>& mine() const { return ready_.mine(); }
  const QList<Order>& readyAlert() const { return ready_.readyAlert(); }
  QCoro::Task<> checkReadyForMe() { return ready_.checkReadyForMe(); }
  QCoro::Task<> ringForReady(QList<Order> batch) { return ready_.ringForReady(std::move(batch)); }
  // The cloud's list of active orders as the till's order feed read it: taken in, and not read again here meanwhile.
  QCoro::Task<> takeActiveList(QList<Order> batch) { return ready_.takeActiveList(std::move(batch)); }
  // Throws TablesError with the records' message, or the transport's error.
  QCoro::Task<> acknowledgeReady(QString orderId) { return ready_.acknowledgeReady(std::move(orderId)); }
  Q_INVOKABLE void clearReadyAlert() { ready_.clearReadyAlert(); }
  // The orders to pay together with `order` (its add-on chain); never empty.
  QList<Order> payTogether(const Order& order) { return bills_.payTogether(order); }
  // The orders grouped under the first order of their add-on chains, each root first (the collections shelf).
  QList<QList<Order>> groupAddOns(const QList<Order>& orders) const {
    return day_orders::groupAddOns(orders, c_.s.addOns);
  }
  qsizetype groupCount(const QList<Order>& orders) const { return day_orders::groupCount(orders, c_.s.addOns); }

  // --- synchronisation and the hub's room --------------------------------------------------------------------------
  // One run; true when every step succeeded. Never throws for network faults.
  QCoro::Task<bool> sync() { return records_.sync(); }
  QCoro::Task<> kickSync() { return records_.kickSync(); }
  // Reads the open tabs from the records; never fails.
  QCoro::Task<> refresh() { return records_.refresh(); }
  bool hubIsSource() const { return book_.hubIsSource(); }
  bool hubConnected() const override { return link_.up(); }
  bool lanUp() const { return link_.up(); }
  lan::MasterClient* masterClient() const { return link_.own(); }
  // One message of the hub link (replies go back on `link`).
  void onLanEvent(const Json& message, lan::MasterClient* link) { room_.onLanEvent(message, link); }

  // --- tabs, totals and the bill -----------------------------------------------------------------------------------
  QList<TableTab> tabs() { return floor_.tabs(); }
  // One look at the floor for the floor plan: the open tabs, what each owes as the tiles show it (in the tabs'
  // order) and the merge groups of `tables` and of every tab's table (by table key), all read without a write.
  struct FloorLook {
    QList<TableTab> tabs;
    QList<double> dues;
    QHash<QString, QStringList> groups;
  };
  FloorLook floorLook(const QStringList& tables);
  double effectiveDueOf(const std::optional<TableTab>& tab) { return bills_.effectiveDueOf(tab); }
  QStringList tabDiagnostics() { return floor_.tabDiagnostics(); }
  bool hasUnsentRounds() const { return outbox_.hasUnsentRounds(); }
  QCoro::Task<TableBill> bill(QString key) { return bills_.bill(std::move(key)); }
  std::optional<bool> serviceStillOn(const TableTab& tab) const { return bills_.serviceStillOn(tab); }
  SplitTerms splitTermsOf(const TableTab& tab) const { return bills_.splitTermsOf(tab); }
  PaidPlates paidPlatesOf(const TableTab& tab) const { return bills_.paidPlatesOf(tab); }
  double serviceWaivedOf(const TableTab& tab) const { return bills_.serviceWaivedOf(tab); }
  std::optional<Json> tableDiscountOf(const TableTab& tab) const { return bills_.tableDiscountOf(tab); }
  QCoro::Task<> setTableDiscount(TableTab tab, std::optional<Json> discount) {
    return bills_.setTableDiscount(std::move(tab), std::move(discount));
  }
  // Copies of the local tab documents and pending closes (diagnostics and tests).
  std::vector<Json> localTabs() const { return book_.localTabs(); }
  std::vector<Json> pendingCloses() const { return book_.pendingCloses(); }
  const std::vector<Json>& tableDefs() const { return records_.tableDefs(); }

  // --- paying, closing, merging, moving, linking ---------------------------------------------------------------------
  QCoro::Task<> payPartial(TableTab tab, QString method, std::optional<QString> person, double amount,
                           double serviceShare, PartialOptions options) {
    return pay_.payPartial(std::move(tab), std::move(method), std::move(person), amount, serviceShare,
                           std::move(options));
  }
  QCoro::Task<> payPartial(TableTab tab, QString method, std::optional<QString> person, double amount,
                           double serviceShare) {
    PartialOptions none;
    return payPartial(std::move(tab), std::move(method), std::move(person), amount, serviceShare, none);
  }
  // `queued` when no network answered and the close waits on this till. Throws TablesError when refused.
  QCoro::Task<CloseResult> closeTable(TableTab tab, QString method, CloseOptions options) {
    return pay_.closeTable(std::move(tab), std::move(method), std::move(options));
  }
  QCoro::Task<CloseResult> closeTable(TableTab tab, QString method) {
    CloseOptions none;
    return closeTable(std::move(tab), std::move(method), std::move(none));
  }
  QCoro::Task<> forceCloseTable(TableTab tab, QString by, QString reason) {
    return pay_.forceCloseTable(std::move(tab), std::move(by), std::move(reason));
  }
  QCoro::Task<> voidPayment(QString orderId, QString paymentId, QString reason) {
    return pay_.voidPayment(std::move(orderId), std::move(paymentId), std::move(reason));
  }
  QCoro::Task<SplitOutcome> splitOut(TableTab tab, Json plates, QString discountReason, bool serviceOff,
                                     std::optional<Json> tableDiscount, double discount) {
    return pay_.splitOut(std::move(tab), std::move(plates), std::move(discountReason), serviceOff,
                         std::move(tableDiscount), discount);
  }
  QCoro::Task<bool> splitBack(QString tabId) { return pay_.splitBack(std::move(tabId)); }
  QCoro::Task<TableTab> openTable(QString tableNumber) { return moves_.openTable(std::move(tableNumber)); }
  QCoro::Task<> mergeTable(TableTab source, TableTab target) {
    return moves_.mergeTable(std::move(source), std::move(target));
  }
  QCoro::Task<> moveTable(TableTab tab, QString table) { return moves_.moveTable(std::move(tab), std::move(table)); }
  void linkTables(const QStringList& tables) { groups_.linkTables(tables); }
  void unlinkTable(const QString& table) { groups_.unlinkTable(table); }
  QStringList mergedWith(const QString& table) { return groups_.mergedWith(table); }

 Q_SIGNALS:
  void outboxChanged();
  void sourceChanged();

 private:
  void notify() {
    if (!c_.disposed) Q_EMIT changed();
  }
  QCoro::Task<> load();
  // The hub link came up or went down.
  void onLanConn(bool up);
  // The device's shop changed: everything the store kept of the old one goes.
  void emptyRoom();

  // Declared in the order they are made; each part is made with the ones before it.
  TablesContext c_;
  TableDrafts drafts_;
  ReadyOrders ready_;
  TableBook book_;
  TablesLink link_;
  TablesOutbox outbox_;
  TablesActions actions_;
  TableGroups groups_;
  TablesKitchen kitchen_;
  TableFloor floor_;
  TablesRecords records_;
  TablesEvents events_;
  TablesRoom room_;
  TableBills bills_;
  TablePay pay_;
  TableMoves moves_;
  TableRounds rounds_;
  CounterSales counter_;

  QMetaObject::Connection menuConnection_;
  bool loaded_ = false;
  QTimer tick_;
  int ticks_ = 0;
};

}  // namespace tavrin
