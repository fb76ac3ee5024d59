#pragma once
// The shop's orders of the current trading day as the table store keeps them: the open, done, own and collected
// lists that the waiter's screens, the floor plan, the collections shelf and the home screen show, rebuilt from
// every batch (the cloud's list of active orders, polled here, and the hub's order lists), and the bell when an
// order of the user at this device becomes ready: at once, then every 3 minutes while it stays ready, 3 times at
// most.

#include "core/domain/order.h"
#include "core/platform/task_scope.h"
#include "tables/domain/day_orders.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tavrin {

class Bell;
class Clock;
class DeviceSession;
class DevLog;
class HttpClient;

struct ReadyOrdersServices {
  DeviceSession& session;
  HttpClient& http;
  DevLog& log;
  const Clock& clock;
  Bell* bell = nullptr;
  day_orders::AddOnLinks& addOns;
};

struct ReadyOrdersHooks {
  std::function<void()> notify;
  std::function<std::optional<QString>()> currentStaff;
  // The hub hears that an order was collected from the kitchen (the hub here, else the hub link).
  std::function<void(const QString& clientOrderId)> tellHubDelivered;
  // Entries of a polled list that could not be read (said once per fault).
  std::function<void(const QString& what, int count, const QString& fault)> unreadable;
};

class ReadyOrders {
 public:
  static constexpr std::int64_t kRingAgainMs = 180'000;
  static constexpr int kMostRings = 3;

  ReadyOrders(ReadyOrdersServices services, ReadyOrdersHooks hooks, int pollTimeoutMs = 10000,
              int collectTimeoutMs = 12000);

  // A list of the cloud's active orders taken by another reader of it (the till's order feed) stands for this
  // long: meanwhile `checkReadyForMe` does not read the same list again.
  static constexpr std::int64_t kTakenListStandsMs = 20'000;

  // Polls the cloud's active orders and takes them in, unless such a list was taken lately (`takeActiveList`);
  // never fails.
  QCoro::Task<> checkReadyForMe();
  // The cloud's list of active orders as another reader of it read it: taken in as a poll's answer.
  QCoro::Task<> takeActiveList(QList<Order> batch);
  // Takes in one batch (a poll or a hub list): merges, rebuilds the lists, rings for ready orders of this user.
  QCoro::Task<> ringForReady(QList<Order> batch);
  // The order was collected from the kitchen: off the lists, the hub told, the records told. Throws TablesError
  // with the records' message, or the transport's error.
  QCoro::Task<> acknowledgeReady(QString orderId);
  void clearReadyAlert();
  // Orders the hub reports gone leave the day and the lists.
  void forgetGone(const QSet<QString>& ids);
  // Orders whose sitting the hub closed with nothing paid: still the day's (unpaid), no longer any table's.
  void noteTabClosed(const QSet<QString>& ids) { tabClosed_.unite(ids); }
  bool ofClosedTab(const Order& o) const {
    return tabClosed_.contains(o.id) || (o.clientOrderId && tabClosed_.contains(*o.clientOrderId));
  }
  void clear();

  const QList<Order>& activeOrders() const { return active_; }
  const QList<Order>& mine() const { return mine_; }
  // The day's delivered collection orders, newest first, after those handed over here since the last batch; none
  // after `clear` until the next batch. Made when asked: the day's orders hold them already.
  QList<Order> collected() const;
  // The same orders where they are held, in no set order; valid until the day or the lists next change.
  QList<const Order*> collectedRefs() const;
  const QList<Order>& readyAlert() const { return readyAlert_; }
  // The day's orders by key, each a shared record (see `day_orders::SharedDay`).
  const day_orders::SharedDay& dayOrders() const { return day_; }
  // The lists change by hand (an order handed over, a table closed, merged or moved) until the next batch.
  QList<Order>& activeOrders() { return active_; }
  QList<Order>& mine() { return mine_; }
  // An order handed over here: first on the collected list until the next batch, unless it is on it already.
  void addCollected(const Order& order);
  QList<Order>& readyAlert() { return readyAlert_; }

  bool isMine(const Order& order) const;
  // Today at the shop's start hour, or a day earlier before it.
  QDateTime tradingDayStart() const;

 private:
  void rebuild();
  bool readyForMe(const Order& order) const;
  // The poll itself.
  QCoro::Task<> pollActive();

  ReadyOrdersServices s_;
  ReadyOrdersHooks hooks_;
  int pollTimeoutMs_;
  int collectTimeoutMs_;

  day_orders::SharedDay day_;
  QList<Order> active_;
  QList<Order> mine_;
  QList<Order> handedOver_;
  bool collectedShown_ = true;
  QList<Order> readyAlert_;
  QSet<QString> readySeen_;
  QSet<QString> tabClosed_;
  struct Ring {
    QDateTime at;
    int count = 0;
  };
  QHash<QString, Ring> rings_;
  bool primed_ = false;
  std::optional<std::int64_t> listTakenAt_;  // monotonic, when `takeActiveList` last took one
  TaskScope scope_;
};

}  // namespace tavrin
