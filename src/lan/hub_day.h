#pragma once
// The shop hub's day: the orders it took (journalled, numbered and queued for the cloud in one transaction before
// anyone is told), the orders the hub till's own feed knows, the status of each order and of each kitchen station's
// part of it, the callouts, the open tabs and sittings, the day book of payments, refunds and receipt marks, the menu
// and sold-out list, and the rebuild of all of it from the journal after a restart. It knows no socket: what it
// answers it returns, and what every screen is to be told goes out through its outlets.

#include "core/domain/json.h"
#include "lan/lan_server.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace tavrin {

class Clock;

namespace lan {

class LanCallout;
class LanMenu;
class LanStore;

// A status change as a screen asks it.
struct StatusAsk {
  QString id;       // the client order id (else the order's id)
  QString status;   // lower case
  QString station;  // the kitchen station whose part of the order it moves; empty: the whole order
  bool inferred = false;
  bool undo = false;  // a take-back: it may go back down the ladder
};

class HubDay {
 public:
  using Log = std::function<void(const QString&)>;
  using OrderHook = std::function<void(const Json& payload, const QString& clientOrderId, const QString& from)>;
  // The number another hub of the shop gave an order this hub's till holds from it (empty when it gave none); none
  // when the till holds no such order.
  using HeldElsewhere = std::function<std::optional<QString>(const QString& clientOrderId)>;
  // What the day tells the screens.
  struct Outlets {
    std::function<void(const Json&)> broadcast;  // a message for every admitted screen
    std::function<void()> ordersChanged;         // the order list is to go out again
    std::function<void(const QString& id, const QString& status)> statusSet;
    std::function<int()> attached;  // the open links, for the log
  };
  static constexpr int kMaxSales = 500;
  static constexpr std::int64_t kRefundWindowBackMs = 2'678'400'000LL;  // 31 days
  static constexpr std::int64_t kDayMs = 86'400'000LL;

  HubDay(Log log, OrderHook onTook, LanStore& store, const Clock& clock);
  ~HubDay();
  HubDay(const HubDay&) = delete;
  HubDay& operator=(const HubDay&) = delete;

  void setOutlets(Outlets outlets) { outlets_ = std::move(outlets); }
  void setHeldElsewhere(HeldElsewhere held) { heldElsewhere_ = std::move(held); }

  // The current trading day from the journal (before the screens are let in).
  void restore();
  // Ties the day's takings to the orders they paid (once the server runs).
  void linkUpTakings();

  // A message of a screen, other than an order; `device` is the screen's name. Its answer for that screen (none
  // when it has none), or false in `known` when the type is not one the day takes. Throws JsonError for input it
  // cannot read.
  std::optional<Json> handle(const QString& type, const Json& message, const QString& device, bool& known);

  // Orders
  // The acknowledgement of an order already taken (its callout of today, or null for one of an earlier day), or one
  // the records or another hub of the shop hold (the number it has there): a screen that heard no acknowledgement
  // from the hub that took it, which is gone, sends it here again, and it is neither numbered nor printed again. None
  // for an order not seen yet.
  std::optional<Json> takenAlready(const QString& id) const;
  // This hub took the order (today, or earlier and sent again today).
  bool took(const QString& id) const { return seen_.contains(id); }
  // Fills in the kitchen stations that old screens leave out, from the menu.
  void stationise(Json& payload);
  // Writes down the orders of a turn together and answers each (its index in `batch`): an acknowledgement with its
  // callout, one again, or a refusal when it could not be written down.
  void take(std::vector<ArrivedOrder>& batch, const std::function<void(std::size_t, const Json&)>& answer);
  // An order rung on the hub till itself; false when it was not written down.
  bool takeLocal(Json payload, const QString& clientOrderId);
  void publishOrders(const std::vector<std::shared_ptr<Json>>& list);
  void setStatus(const QString& clientOrderId, const QString& status, bool inferred = false);
  void setStatus(const StatusAsk& ask);
  const std::vector<Json>& orders() const { return taken_; }
  // The order list that "orders" messages carry.
  Json everything() const;
  // The list as an "orders" message, written out in slices.
  std::unique_ptr<OrderListSlices> startList() const;
  // The callout of a taken order, empty when the day has none.
  QString calloutOf(const QString& clientOrderId) const;

  // Tabs and takings
  void pushTab(const Json& tab);
  std::vector<Json> roomTabs() const;
  int tabCount() const { return static_cast<int>(tabs_.size()); }
  Json tabsMessage() const;
  Json takingsAnswer(const std::optional<QString>& day) const;
  Json dayOrdersAnswer(const std::optional<QString>& day) const;

  // Standing by: the acting hub's room and day book as it tells them. Its list of open tabs becomes this day's
  // (journalled, the sittings it no longer lists dropped and counted closed, nothing marked paid or let go: that was
  // the acting hub's to do; the screens that fell back here are told), and each payment of its day
  // book is written into this one by its id, so that when this hub takes over it seats the tables and adds up the
  // takings the acting one had. Throws when the journal cannot be written.
  void followTabs(const Json& tabs);
  // Returns the payments of today this day book holds and the acting hub's list lacks: those this hub booked itself
  // while it could not reach the acting hub (a screen, this till's own among them, fell back to it), which the
  // acting hub is to be told of, or its day book would be short of them.
  std::vector<Json> followTakings(const Json& takings);
  // Its list of the day's orders is held as the records' orders are, each as it last stood there: an order that
  // was collected or paid there before the takeover is so here after it, also once the records list it no more,
  // and a list of theirs that has not heard of the payment yet does not take it back. The numbers in it are the
  // acting hub's of today: the next one this hub gives comes after its newest.
  void followOrders(const Json& orders);

  // Menu and sold-out items: whether the mark changed the list (then every screen is told).
  bool markSoldOut(const QString& itemId, bool off);
  LanMenu& menu() { return *menu_; }
  const LanMenu& menu() const { return *menu_; }
  LanCallout& callouts() { return *callouts_; }

 private:
  class ListMaking;

  void say(const QString& sentence) const;
  void broadcast(const Json& message) const;
  void ordersChanged() const;

  // Orders
  Json entryOf(const Json& payload, const QString& id, const QString& callout, const QString& from) const;
  Json againOf(const QString& id) const;
  // The acknowledgement of an order held elsewhere, under the number it has there.
  static Json heldOf(const QString& id, const QString& callout);
  // The key an order of a list is held under: its client order id, else the records' id.
  static QString listedKeyOf(const Json& order);
  // Numbers an order taken here, journals it with its callout and queues it for the cloud, inside the caller's
  // transaction; its callout.
  // Journals a new order with its number and who sent it; its tickets are due until the hub has printed them.
  QString journalNew(const QString& id, const Json& payload, const QString& from);
  // An order a screen sends already paid at a card machine of its own (the kiosk's) carries the payment: it is
  // booked in the day book with the order, inside the caller's transaction, so that the day's takings hold it. True
  // when a payment was booked.
  bool bookPaymentOf(const QString& id, const Json& payload, const QString& from);
  // The same at the moment `atMs`, checked against `booked` (the provider references the day book holds, kept up
  // to date) instead of a read of the day book.
  bool bookPaymentOf(const QString& id, const Json& payload, const QString& from, std::int64_t atMs,
                     QSet<QString>& booked);
  // The card payments' provider references the day book holds between two moments.
  QSet<QString> bookedReferences(std::int64_t fromMs, std::int64_t toMs) const;
  // The orders of a list the hub till's feed published that reached the records without the hub (sent while it
  // was away) and were paid at their screen's own card machine: each payment is booked once, as if the hub had
  // taken the order, so that the day's takings hold it.
  void bookListedPayments(const std::vector<std::shared_ptr<Json>>& list);
  // The acting hub's list of the day's orders: its newest numbered order moves this hub's counter past its number.
  // Throws what the store throws.
  void followNumbers(const std::vector<std::shared_ptr<Json>>& list);
  // The statuses it lists of the orders this hub took. Throws what the store throws.
  void followStatuses(const std::vector<std::shared_ptr<Json>>& list);
  // Whether the journal holds the order from before (an earlier trading day); a failed look-up is thrown on, with
  // `unread` set.
  bool takenBefore(const QString& id, char& unread);
  void takeCommitted(const QString& id, const Json& payload, const QString& callout, const QString& from,
                     const QString& source);
  void statusMessage(const Json& message);
  // A standby's "mirror" of an order its hub took: the numbering here goes on after the number it gave.
  void followMirrored(const Json& message);
  // The status of one station's part of an order the day holds, and of the whole order once every station has
  // reached it.
  void setStationStatus(const StatusAsk& ask);
  // The order the day shows for an id: the taken entry, else the published one; null when neither.
  const Json* shownOrder(const QString& id) const;
  // Writes `status` and the stations' map into every taken and published entry of the id.
  void applyStatus(const QString& id, const QString& status, const Json* stations);
  void tieSale(const Json* saleRef, const QString& id);
  QStringList tableOrders(const QString& table);

  // Tabs and takings
  void tab(const Json& message);
  void markPaid(const QSet<QString>& ids);
  // The orders of a sitting let go (closed with the method "none", or forced) that what it paid did not cover: they
  // stay unpaid in the day but are marked "tabClosed", so that neither the next party seated at that table nor a
  // payment taken there later is tied to them. A close that paid by some method, or a merge, leaves the orders as
  // they were.
  void markTabClosed(const QSet<QString>& ids);
  // Notes `field` as `value` on each taken order of `ids` not paid yet and not so already, in the journal first;
  // `what` (with %1 for the order) says in the log what could not be written down.
  void markOrders(const QSet<QString>& ids, const char* field, const char* value, const QString& what);
  void taken(const Json& payment);
  // A payment taken at the counter for named orders (no table): once today's counter payments for exactly those
  // orders cover their money, the orders are paid.
  void markCovered(const Json& payment);
  void takingRefunded(const Json& message);
  void receiptPrinted(const Json& message, const QString& device);
  void writeLine(const Json& taking);
  void bookChanged();
  Json takingsOf(std::int64_t startMs) const;

  Log log_;
  OrderHook onTook_;
  LanStore& store_;
  const Clock& clock_;
  Outlets outlets_;
  std::unique_ptr<LanMenu> menu_;
  std::unique_ptr<LanCallout> callouts_;

  std::vector<Json> taken_;
  std::vector<QString> takenIds_;  // each entry's client order id
  // Each taken entry as the order list writes it: made when a list first needs it and again after the entry
  // changes (empty: to be made), so that a long day's list is not written out afresh for every new order.
  mutable std::vector<std::string> takenText_;
  const std::string& takenText(std::size_t i) const;
  // An entry about to change: its text is made again when a list next needs it.
  void takenChanged(std::size_t i) {
    if (i < takenText_.size()) takenText_[i].clear();
  }
  mutable std::size_t lastFrameBytes_ = 0;  // the size of the last order list, to make room for the next at once
  QHash<QString, std::size_t> takenIndex_;
  QSet<QString> seen_;
  QHash<QString, QString> statuses_;
  QSet<QString> inferred_;
  // Each order's stations as they stand ("stationStatus": lower-case station to status), for the orders whose
  // stations have moved on their own.
  QHash<QString, Json> stations_;
  std::vector<std::pair<QString, std::shared_ptr<Json>>> published_;
  QHash<QString, std::size_t> publishedAt_;  // each published key's place in `published_`
  HeldElsewhere heldElsewhere_;
  QSet<QString> listedBooked_;  // published orders whose payment the day book holds (or never will)
  // What this hub marked on published orders, and the payments the acting hub it stood by for listed on them
  // (client order id to the fields marked): a later list that does not know it yet does not take it back.
  QHash<QString, Json> publishedMarks_;
  std::vector<std::pair<QString, Json>> tabs_;
  // The sittings closed today (here, or at the acting hub while this one stood by): a till that was away and tells
  // the room an open copy of one does not seat it again.
  QSet<QString> closedTabs_;
  QSet<QString> followed_;  // the sittings the acting hub listed last
  // The moment the newest order whose number this hub followed from the acting hub's lists was taken there.
  std::int64_t numbersHeardToMs_ = 0;
  std::vector<std::pair<QString, QString>> sales_;
};

}  // namespace lan
}  // namespace tavrin
