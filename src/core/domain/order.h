#pragma once
// An order and its lines as the cloud, the shop hub and the local shop backend deliver them.
//
// Records are built once (by `fromJson` or field by field) and never change; a changed order is a new record. The
// readers are forgiving about shape: many fields arrive under several keys, tried in a fixed order, and every field
// has a default. A present value of the wrong kind where a number, list, map, boolean or text is required throws
// JsonError and no record is built; the caller decides what to do with such an order.

#include "core/domain/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrin {

// One option of a line with its price for the whole line.
struct PricedOption {
  QString label;
  double price = 0;
  bool operator==(const PricedOption&) const = default;
};

// A chosen option as its group and value.
struct OptionPair {
  QString group;
  QString value;
  bool operator==(const OptionPair&) const = default;
};

// A successful payment that was not voided.
struct OrderPayment {
  double amount = 0;
  std::optional<QDateTime> at;
  // The card type and "••" with the last four digits, the non-empty parts joined by a blank.
  QString card;
  QString method;
};

// A line taken off the order after it was sent.
struct RemovedLine {
  QString by;
  QString name;
  std::int64_t qty = 1;
  QString reason;
  QString station;
  bool operator==(const RemovedLine&) const = default;
};

// One step of the order's journey.
struct StatusStep {
  QDateTime at;
  // Who or what made the step.
  std::optional<QString> by;
  QString status;
};

// When and by whom the order reached a status.
struct OrderStep {
  QDateTime at;
  std::optional<QString> by;
};

struct OrderItem {
  QString name;
  std::int64_t quantity = 0;
  // Price of the whole line.
  double subtotal = 0;
  // Display labels of the chosen options, removals left out.
  QStringList optionLabels;
  QList<PricedOption> pricedOptions;
  // The chosen options as group and value, removals and notes left out.
  QList<OptionPair> optionPairs;
  // Ingredients removed from the item.
  QStringList removedLabels;
  std::optional<QString> note;
  QString station = QStringLiteral("kitchen");
  bool eatIn = true;
  // Seat at the table; 0 when none.
  std::int64_t seat = 0;
  // As sent: neither trimmed nor made unique.
  QStringList allergens;

  bool operator==(const OrderItem&) const = default;

  static OrderItem fromJson(const Json& m);

  // The kitchen notes of the line: its note (unless it is a "Person " note), then the texts of its "✎ " options.
  QStringList notes() const;
  // Each priced option as its label, with " +£x.xx" after it when it costs something.
  QStringList pricedLabels() const;
};

// The part of an order number after its last "-": what screens, tickets and the board show.
QString shortRefOf(const QString& orderNumber);

// The fields of an order that most orders leave empty: the customer's details, a pickup time, a cancellation's
// reason, an unconfirmed card payment, removed lines, the table's session and sitting, and what the order was added
// to or merged from. Orders that leave them all empty share one record of them; an order that sets one has its own,
// made when it is first written.
struct OrderDetails : QSharedData {
  std::optional<QDateTime> pickupAt;
  QString customerName;
  QString customerPhone;
  QString customerEmail;
  // Cardholder name of the first successful card payment that carries one.
  QString cardName;
  std::optional<QString> cancelReason;
  // A card payment that was started but not confirmed, as sent.
  std::optional<Json> cardUnconfirmed;
  QList<RemovedLine> removedLines;
  std::optional<QString> sessionId;
  // Groups the orders of one party's visit.
  std::optional<QString> sitting;
  std::optional<QString> addTo;
  std::optional<QString> mergedFrom;

  bool operator==(const OrderDetails& o) const;
};

// An order's `OrderDetails`: read through `->`, written through `edit()`, which first copies a record that other
// orders share, so a write never reaches another order.
class SharedDetails {
 public:
  // The empty record that every order without details shares.
  SharedDetails();
  explicit SharedDetails(OrderDetails details);
  const OrderDetails* operator->() const { return d_.constData(); }
  const OrderDetails& operator*() const { return *d_.constData(); }
  OrderDetails& edit() { return *d_.data(); }
  bool sameRecord(const SharedDetails& other) const { return d_.constData() == other.d_.constData(); }

 private:
  QSharedDataPointer<OrderDetails> d_;
};

struct Order {
  QString id;
  // The number the customer is given; see `shortRef` for what is shown.
  QString orderNumber;
  QString status;
  QString orderType;
  // The table, "Counter", or "?" for an eat-in order whose table is not set.
  std::optional<QString> tableNumber;
  double total = 0;
  double serviceCharge = 0;
  QString currency = QStringLiteral("GBP");
  QList<OrderItem> items;
  std::optional<QDateTime> createdAt;
  QString source = QStringLiteral("online");
  std::optional<QString> deviceName;
  std::optional<QString> note;
  std::optional<QString> takenBy;
  std::optional<QDateTime> paidAt;
  QList<OrderPayment> payments;
  // Amount taken on the card terminal that can still be refunded there.
  double cardRefundable = 0;
  bool freeReward = false;
  // Earliest first.
  QList<StatusStep> history;
  std::optional<QString> paymentMethod;
  QString paymentStatus = QStringLiteral("unpaid");
  // Status of each kitchen station's part of the order.
  QMap<QString, QString> stationStatus;
  std::optional<QString> clientOrderId;
  // The kitchen ticket was already printed somewhere.
  bool printed = false;
  // Allergens of the whole order, each once.
  QStringList allergens;
  // The fields most orders leave empty (see `OrderDetails`): `order.details->customerName`,
  // `order.details.edit().customerName = …`.
  SharedDetails details;

  // Parses one order map. Reading never writes anywhere: the caller registers `printedIds` of a batch itself.
  static Order fromJson(const Json& m);
  // The identifiers under which an order map that is marked printed must be remembered (its id, order number and
  // client order id); empty when it is not marked. Never throws, and reads the mark before anything else, so an
  // order whose later fields fail the record still counts as printed.
  static QStringList printedIds(const Json& m);

  // The part of the order number after its last "-": what screens and tickets show.
  QString shortRef() const;
  bool hasAllergens() const { return !allergens.isEmpty(); }
  // The lines of a station (trimmed, any letter case); all lines for an empty station.
  QList<OrderItem> linesFor(const QString& station) const;
  // This order with the payment of `other` where `other` records one; `paymentStatus` is always other's.
  Order withPaymentFrom(const Order& other) const;

  // Status, station and payment rules (order_rules.cpp).

  // The statuses offered as the next step, the forward step first and "cancelled" last.
  QStringList nextStatuses() const;
  // The next statuses after a status word, whatever the order type.
  static QStringList nextFrom(const QString& status);
  // When and by whom the order reached a status; none when that cannot be told. A step that is known to have
  // happened but has no time of its own takes the order's creation time, else `now`.
  std::optional<OrderStep> step(const QString& status, const QDateTime& now) const;
  bool isPaid() const;
  bool isUnpaid() const;
  // A collection order that staff still have to confirm.
  bool needsConfirming() const;
  // Who placed the order: the member of staff, or "Self order", "Online" or "Counter".
  QString placedBy() const;
  // The stations whose part of the order is ready, sorted.
  QStringList stationsReady() const;
  bool partlyReady() const;
};

}  // namespace tavrin
