#pragma once
// An order as it travels from the place it was rung (the register, the table store, the waiter, the kiosk) to the
// outbox, the shop hub and the local shop: one typed value, its JSON written and read here only.
//
// Writing puts the keys in the order the peers expect: "items", "orderType", "source", "paymentMethod",
// "clientOrderId", "callout", "tableNumber", "sessionId", "clientSessionId", "allergens", "pickupAt", "takenBy",
// "serviceCharge", "discountAmount", "discountReason", "discountBy", "tipAmount", "saleRef", "alreadyPaid",
// "cardRef", "paidWith", "totalAmount"; then what is added after the order is made: "addTo" and "comment" (a
// takeaway added to another order), and what the outbox stamps when it queues the order: "branchRungAt", the
// callout it drew ("callout" again, in this place, written only when the sender gave none) and "tradingDay". A field is written when it is held; which
// fields a sender fills is the sender's rule (the builders in tables/domain/order_payload.h).
//
// Reading takes what stored rows and peers already hold and never fails: a text field reads as text (numbers and
// booleans rendered as the JSON helper renders them), a number field only from a number, the "alreadyPaid" flag
// only from the literal true. A value the type would not write the same way (null, a whole number where a
// fraction is written, a value of another kind, a missing required key) is kept as it was found and written back
// in its place for as long as its field still holds what was read from it. Keys the type does not know are kept
// and written after the known ones, in the order they came.

#include "core/domain/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>

namespace tavrin {

namespace payload {
// The hundredth nearest to the exact binary value of `x`, the larger one on an exact tie (0.125 → 0.13,
// 2.675 → 2.67, 1.005 → 1.00), as JavaScript's toFixed(2) gives it; non-finite values give 0.
double toFixed2(double x);
}  // namespace payload

// One payment of a sale paid before its order was sent: its tender, the money for the order (without the tip)
// and the tip taken with it. Written as {"method", "amount", "tip"} with the amounts cut to pence and the tip only
// when there is one.
struct PaidPart {
  QString method;
  double amount = 0;
  double tip = 0;
  bool operator==(const PaidPart&) const = default;
};

struct OrderPayload {
  Json items = Json::array();  // the order items (a list), each as `payload::wireItems` or a round document made it
  QString orderType;
  QString source = QStringLiteral("pos");
  QString paymentMethod = QStringLiteral("pay_at_counter");
  QString clientOrderId;
  std::optional<QString> callout;  // the number the sender gave the order
  std::optional<QString> tableNumber;
  std::optional<QString> sessionId;        // the records' tab
  std::optional<QString> clientSessionId;  // the till's own tab
  QStringList allergens;                   // written when not empty
  std::optional<QString> pickupAt;         // ISO-8601 text
  std::optional<QString> takenBy;
  std::optional<double> serviceCharge;
  std::optional<double> discountAmount;
  std::optional<QString> discountReason;
  // Who gave the discount: absent, null (nobody signed in) or a name.
  std::optional<std::optional<QString>> discountBy;
  std::optional<double> tipAmount;
  std::optional<QString> saleRef;
  bool alreadyPaid = false;
  std::optional<QString> cardRef;
  QList<PaidPart> paidWith;  // written when not empty
  double totalAmount = 0;

  // A takeaway added to an order already sent: that order's id and the kitchen's note.
  std::optional<QString> addTo;
  std::optional<QString> comment;

  // Stamped by the outbox when it queues the order.
  std::optional<QString> branchRungAt;
  std::optional<QString> queuedCallout;
  std::optional<QString> tradingDay;

  // The number the order goes under: the sender's, else the one the outbox drew; empty when neither.
  QString number() const;

  Json toJson() const;
  static OrderPayload fromJson(const Json& j);

  // Equal when they write the same JSON.
  bool operator==(const OrderPayload& other) const { return toJson().dump() == other.toJson().dump(); }

 private:
  struct Found {
    Json raw;        // as found; discarded when the key was missing
    Json canonical;  // what the field read from it writes; discarded when it writes nothing
  };
  std::map<std::string, Found> asFound_;
  Json unknown_ = Json::object();
};

}  // namespace tavrin
