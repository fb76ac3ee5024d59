#pragma once
// What the journey sheet's buttons and the collection cards reach outside themselves, as one small interface the
// till fills from its live order feed, table store, checkout host and printers (`TillJourneyLinks`), and the tests
// fill with fakes. Every question to staff (the dialogs, the table picker's title aside, the manager's approval,
// the money question) goes through the checkout's one dialog interface, `asker()`, so a scripted answerer drives
// every flow.

#include "checkout/checkout_services.h"
#include "checkout/checkout_types.h"
#include "core/domain/order.h"
#include "core/platform/dev_log.h"
#include "feed/feed_core.h"
#include "printing/receipt.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace tavrin::journey {

// One order's payment as the records are told it.
struct Settlement {
  Order order;
  QString method;
  std::optional<QString> discountReason;
  double discount = 0;
  double service = 0;
};

// How a reprint of the customer receipt went on one path.
struct ReceiptPaths {
  virtual ~ReceiptPaths() = default;
  // The till's own Star unit took it.
  virtual QCoro::Task<bool> star(Order order) = 0;
  // The device's own roll.
  virtual QCoro::Task<PrintResult> ownRoll(Order order) = 0;
  virtual bool printersConfigured() = 0;
  // The counter's station printer took it.
  virtual QCoro::Task<bool> counter(Order order) = 0;
  // Tells the hub the receipt was printed again.
  virtual void markPrinted(const Order& order) = 0;
  // A kitchen display prints the kitchen ticket instead; none on a till.
  virtual bool kitchenDisplay() = 0;
  virtual QCoro::Task<PrintResult> kitchenTicket(Order order) = 0;
};

class JourneyLinks {
 public:
  virtual ~JourneyLinks() = default;

  virtual checkout::CheckoutAsker& asker() = 0;
  virtual DevLog& log() = 0;
  virtual QDateTime now() = 0;
  virtual bool tablesEnabled() = 0;
  virtual std::optional<QString> staff() = 0;

  // The checkout over the inputs; none when staff went back before money was taken.
  virtual QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) = 0;
  // The group paid together with the order; never empty.
  virtual QList<Order> payTogether(const Order& order) = 0;
  virtual QList<QList<Order>> groupAddOns(const QList<Order>& orders) = 0;
  // How many groups `groupAddOns` would make (a tab that is not shown needs only its count).
  virtual qsizetype groupCount(const QList<Order>& orders) { return groupAddOns(orders).size(); }
  // The payments of a group written to the store's durable queue in one step, then sent; a refusal is the store's
  // alert. Answers once they are kept (not once sent).
  virtual QCoro::Task<> queueSettlements(QList<Settlement> settlements) = 0;
  // A payment of the order waits in that queue.
  virtual bool settlementQueued(const QString& orderId) = 0;

  virtual QCoro::Task<> setStatus(Order order, QString status, StatusChange change) = 0;
  virtual QCoro::Task<std::optional<Order>> changeService(Order order, std::optional<QString> by, bool toTable,
                                                          QString table, std::optional<QString> reason) = 0;
  virtual QCoro::Task<> seatOrder(Order order, QString table) = 0;
  virtual QCoro::Task<std::optional<QString>> pickTable(QString note, QString title) = 0;
  virtual QCoro::Task<> markCollected(Order order, std::optional<QString> note) = 0;
  // The card refund on the machine for the order; true when it was refunded (the flow tells staff the rest).
  virtual QCoro::Task<bool> refundCard(Order order, QString amountText, QString label, double amount) = 0;
  // Prints the customer's slip of the bill order, without being waited for.
  virtual void printSlip(Order bill, QString servedBy) = 0;
  virtual QString deviceName() = 0;
  // Opens the register to add to the takeaway.
  virtual void addToTakeaway(Order order) = 0;
  virtual ReceiptPaths& receipts() = 0;
  // A short message at the foot of the till's screen; `colour` "" for a plain one, else "#AARRGGBB".
  virtual void notice(const QString& text, const QString& colour, int ms) = 0;

  // The shelf's lists and what it does to the store and the feed.
  virtual QList<Order> awaitingCollection() = 0;
  virtual QList<Order> collectedToday() = 0;
  // How many groups the collected list makes: the count its tab shows while it is not open. A busy day's store
  // counts them without copying the day's orders into a list.
  virtual qsizetype collectedTodayGroups() { return groupCount(collectedToday()); }
  // The store's alert of a change the records refused, taken (and cleared); none when there is none.
  virtual std::optional<QString> takeActionAlert() = 0;
  virtual void webArrivalsSeen() = 0;
  virtual QCoro::Task<> refreshShelf() = 0;
};

}  // namespace tavrin::journey
