#pragma once
// The counter's sales through the table store: a sale paid on the spot (`counterSale`: queued, watched until the
// hub has it for at most `counterWatchMs`, its callout number handed back, and printed in the kitchen here when no
// hub took it in time or the shop is this till alone), a takeaway (`takeawayTicket`, added to an order or on its
// own) and its kitchen ticket, parked tickets (kept in "app.heldTickets" through `TableDrafts`), and takeaways
// paid and handed over (through the action queue), with the lists the collection shelf shows.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/table_values.h"
#include "tables/tables_context.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tavrin {

class ReadyOrders;
class TableDrafts;
class TableRounds;
class TablesActions;
class TablesKitchen;
class TablesLink;
class TablesOutbox;
class TablesRecords;

// The named inputs of the counter's operations (passed as named values: a braced temporary
// handed to a coroutine is destroyed twice: docs/layout.md, "Coroutines", rule 2).
struct CounterSaleOptions {
  QStringList allergens{};
  double discount = 0;
  std::optional<QString> discountReason{};
  double serviceCharge = 0;
  std::optional<QString> tableNumber{};
  QList<payload::PaidPart> paidWith{};  // how it was paid, one entry per payment
  // Runs once the sale is queued on this device, before its hand-over to the hub is awaited.
  std::function<void()> kept{};
  // The order made for the sale already (`paidOrder`, and kept on disk with it): queued rather than a new one.
  std::optional<PaidOrder> order{};
};
struct SettleOptions {
  double discount = 0;
  std::optional<QString> discountReason{};
  double serviceCharge = 0;
};

class CounterSales : public TablesPart {
  Q_OBJECT

 public:
  CounterSales(TablesContext& context, TableRounds& rounds, TablesOutbox& outbox, TablesActions& actions,
               TablesRecords& records, TablesKitchen& kitchen, TablesLink& link, TableDrafts& drafts,
               ReadyOrders& ready);

  // The order a sale paid at the till becomes, made at once and not numbered yet: what `counterSale` with the same
  // values queues (`options.order`).
  PaidOrder paidOrder(const QList<PosLine>& lines, const QString& paidMethod, const std::optional<QString>& cardRef,
                      const QString& orderType, const QString& saleRef, double tip,
                      const CounterSaleOptions& options) const;
  // The callout number the sale goes under, or none.
  QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, QString paidMethod,
                                                  std::optional<QString> cardRef, QString orderType, QString saleRef,
                                                  double tip, CounterSaleOptions options);
  // The number the takeaway goes under (the hub's when it gave one already, else the till's own), or none.
  QCoro::Task<std::optional<QString>> takeawayTicket(QList<PosLine> lines, std::optional<Order> addTo,
                                                     QStringList allergens, std::optional<QDateTime> pickupAt);
  // The kitchen ticket of the takeaway just queued, unless the hub this till runs took it.
  QCoro::Task<> printKitchenFor(QList<PosLine> lines, QStringList allergens);

  void holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines);
  const QList<HeldTicket>& heldTickets() const { return held_; }
  void removeHeld(const QString& id);
  // Parked tickets read back at start-up (or once the menu has their items).
  void takeBackHeld(const QList<HeldTicket>& back) { held_.append(back); }

  QCoro::Task<> settleTakeaway(Order order, QString paymentMethod, SettleOptions options);
  QCoro::Task<> markCollected(Order order, std::optional<QString> note);
  QList<Order> collectedToday() const;
  // The same orders where the store holds them, in no set order; valid until the store next changes.
  QList<const Order*> collectedTodayRefs() const;
  QList<Order> awaitingCollection();

 private:
  TableRounds& rounds_;
  TablesOutbox& outbox_;
  TablesActions& actions_;
  TablesRecords& records_;
  TablesKitchen& kitchen_;
  TablesLink& link_;
  TableDrafts& drafts_;
  ReadyOrders& ready_;
  QList<HeldTicket> held_;
  std::optional<QString> lastTakeaway_;
};

}  // namespace tavrin
