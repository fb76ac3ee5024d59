#pragma once
// Where a kiosk order goes: to the shop hub over the kiosk's own hub link first (asked twice), then to the device
// API, and, when neither can be reached, into the offline queue ("kiosk.orderQueue") with a local collection number
// (K001 …, "kiosk.localCounter"). The flush delivers the queue, one flush at a time (one asked for meanwhile runs
// once more after it), keeping what was queued while it ran. Every order placed is told once through `placed`,
// with what its slip needs.

#include "lan/master_client.h"
#include "roles/kiosk/rules/basket.h"
#include "roles/kiosk/state/kiosk_context.h"
#include "roles/kiosk/state/kiosk_discounts.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tavrin::kiosk {

class KioskBasket;

// What placing an order gives the screen.
struct PlacementResult {
  QString callout;       // the number the customer is called by
  bool offline = false;  // the order went into the offline queue (or no order exists)
  QString orderId;       // the cloud's id of the order, or empty
  bool accepted = false; // the hub or the cloud has the order
};

// What a placed order's slip needs, told once per placement.
struct PlacedOrder {
  Json body;                 // the order as sent (or queued)
  QString callout;           // the number on the slip
  bool offline = false;      // queued: the slip prints at once ("always")
  QString orderId;           // the cloud's id, or empty
  QString name;              // the guest's name
  double discount = 0;       // what the discounts took off
  QString discountLabel;     // "Discount", "Loyalty reward" or the pass's label
  QString paidBy;            // "card", "loyalty_reward", "voucher" or empty
  std::optional<double> paidAmount;
  std::optional<QString> paidRef;
  std::optional<lan::EarnedVoucher> earnedVoucher;  // what the hub says the order earned
  bool printHere = true;     // false when the pay screen or the checkout prints after placement
  QList<CartLine> lines;     // the basket it was made from
  DineMode dineMode = DineMode::takeaway;
  // The loyalty card on the order (none attached: `cardAttached` false).
  bool cardAttached = false;
  bool rewardReady = false;
  QString reward;
  std::optional<int> stamps;  // after this order's stamp when known, else as read
  int stampTarget = 10;
};

class KioskOrders : public KioskPart {
  Q_OBJECT

 public:
  static constexpr const char* kQueueKey = "kiosk.orderQueue";
  static constexpr const char* kCounterKey = "kiosk.localCounter";
  // A slip the customer is owed: written before the paid (or possibly paid) sale that needs it is let go, removed
  // once the pay screen has printed it (or handed it to the done screen). One found at start prints once.
  static constexpr const char* kSlipOwedKey = "kiosk.slipOwed";

  KioskOrders(KioskContext& context, KioskBasket& basket, KioskDiscounts& discounts);

  // The held sale's hooks (the card sale's, wired by the state): its payload when it is paid or carries
  // "cardUnconfirmed" (a copy, with the paid fields of a paid one left to placement), whether one is held, and
  // its release.
  std::function<std::optional<Json>()> heldPayload;
  std::function<bool()> holdsSale;
  // The release is given the number the order is called by, for the slip it owes (see `kSlipOwedKey`).
  std::function<QCoro::Task<>(QString callout)> releaseHeld;
  // Prints a slip owed by an earlier run (the app's); none: an owed slip stays on disk.
  std::function<QCoro::Task<>(PlacedOrder order)> printOwedSlip;
  // The hub's messages (the menu part's); none: ignored.
  std::function<void(const Json&)> onHubMessage;

  // A new body from the basket, with a new order id.
  Json basketAsOrder(const QString& name) const;
  QCoro::Task<PlacementResult> placeOrder(QString name, std::optional<QString> paidRef,
                                          std::optional<double> paidAmount);
  QCoro::Task<PlacementResult> queueOffline(Json body);
  QCoro::Task<> flushQueue();
  // The next local number (the counter read, 1 added, stored and written).
  QCoro::Task<QString> nextLocalNumber();

  // The queue as stored; an unreadable one is moved aside and counts as empty.
  Json queue() const;
  int queuedCount() const { return queuedCount_; }
  void readQueuedCount();
  // Whether the queue holds an order with this id.
  bool queued(const QString& clientOrderId) const;
  // Appends without a slip or a number (the recovery of a paid sale); written before it returns.
  QCoro::Task<> appendToQueue(Json body);
  bool flushing() const { return flushing_; }

  // The owed slip's record {"body", "callout", "name", "lines", "dineMode", "starts"} set in the store (not yet
  // written: the caller's write carries it with the change that makes it owed).
  // `lines`: the basket as `slipLines` gave it (none: the basket now).
  void oweSlip(const Json& body, const QString& callout, const QString& name, const Json* lines = nullptr);
  // The basket's lines as the owed slip's record keeps them.
  Json slipLines() const;
  std::optional<Json> owedSlip() const;
  // The owed slip printed (or kept for the done screen): its record goes; written before it returns.
  QCoro::Task<> forgetOwedSlip();
  // At start: a slip owed by the last run is printed once. A record already tried at an earlier start is dropped
  // with a warning instead, so a slip can print at most once more than it should, never over and over.
  QCoro::Task<> printOwedSlipAtStart();
  int flushes() const { return flushes_; }

  // Creates and starts the hub link (once, with a token).
  void startHubLink();
  // The shop's hub moved (the standby acts as the hub now): the link dials the master the session names.
  void followHub();
  QCoro::Task<> stopHubLink();

  // The order being placed, and the voucher the hub returned with it.
  const std::optional<QString>& placingCid() const { return placingCid_; }
  void setPlacing(const std::optional<QString>& cid);
  const std::optional<QString>& earnedFor() const { return earnedFor_; }
  const std::optional<lan::EarnedVoucher>& earnedVoucher() const { return earnedVoucher_; }
  // What the last placed order took off and how it was paid.
  double lastDiscount() const { return lastDiscount_; }
  const QString& lastDiscountLabel() const { return lastDiscountLabel_; }
  const QString& lastPaidBy() const { return lastPaidBy_; }
  // The terminal's receipt lines of the last card sale (set by the pay screen).
  Json cardReceipt = Json::array();

 Q_SIGNALS:
  void placed(const tavrin::kiosk::PlacedOrder& order);

 private:
  QCoro::Task<> flushOnce();
  void saveQueue(const Json& list);
  void tell(PlacedOrder order);
  PlacedOrder slipOf(const Json& body, const QString& callout, bool offline, const QString& orderId,
                     const QString& name) const;

  KioskBasket& basket_;
  KioskDiscounts& discounts_;
  int queuedCount_ = 0;
  bool flushing_ = false;
  bool flushAgain_ = false;
  int flushes_ = 0;
  std::optional<QString> placingCid_;
  std::optional<QString> earnedFor_;
  std::optional<lan::EarnedVoucher> earnedVoucher_;
  double lastDiscount_ = 0;
  QString lastDiscountLabel_ = QStringLiteral("Discount");
  QString lastPaidBy_;
  // The paid fields of the placement under way, for its slip.
  std::optional<QString> paidRef_;
  std::optional<double> paidAmount_;
};

}  // namespace tavrin::kiosk
