#pragma once
// The card sale at the kiosk, when the shop asks customers to pay before the kitchen sees the order. Money taken is
// never lost: the order is written down as the held sale ("kiosk.saleAtTheMachine") before the card machine is asked,
// the sale's handle on the machine ("terminalAt") before its progress is asked, and "paid" before the order is sent;
// every one of those writes is awaited. A run that stops in between finds the record at its next start: a paid one
// becomes a queued order; one with a handle asks the machine once (approved: queued as paid; no definite answer:
// sent to the counter as owed, the card possibly taken; declined: dropped); any other is dropped with a warning for
// the staff. The machine's own calls are the till's (`TerminalSale`, payments/terminal_sale.h).

#include "payments/terminal_sale.h"
#include "roles/kiosk/state/kiosk_context.h"
#include "roles/kiosk/state/kiosk_orders.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace tavrin::kiosk {

// What starting a sale gives: the machine's handle, or one of "pay_no_terminal", "pay_terminal_offline",
// "pay_would_not_start", "pay_unreachable".
struct SaleStart {
  std::optional<QString> at;
  std::optional<QString> error;
};

// How the sale on the machine is getting on; `paid` none while it runs or could not be read.
struct SaleWatch {
  std::optional<bool> paid;
  Json receipt = Json::array();
  std::optional<QString> ref;
  std::optional<QString> result;
  std::optional<QString> showing;
};

class KioskCardSale : public KioskPart {
  Q_OBJECT

 public:
  static constexpr const char* kHeldKey = "kiosk.saleAtTheMachine";

  KioskCardSale(KioskContext& context, KioskOrders& orders);

  QCoro::Task<> holdSaleForPayment(QString name, double total);
  // Brings the held order up to date with the basket (its id kept); written before it returns.
  QCoro::Task<> refreshHeldSale(double total);
  QCoro::Task<SaleStart> startCardPaymentForAmount(double amount);
  QCoro::Task<SaleWatch> watchTerminal(QString at);
  QCoro::Task<> cancelTerminal(QString at);
  QCoro::Task<> markHeldSalePaid(QString ref, double amount);
  QCoro::Task<PlacementResult> queuePaidSale();
  QCoro::Task<PlacementResult> placeUnconfirmedSale(QString name, QString ref, double amount);
  QCoro::Task<> releaseUnpaidHold();
  // With `owedCallout`, a paid (or possibly paid) sale leaves the record of the slip it owes, written with the
  // release.
  QCoro::Task<> releaseHeldSale(std::optional<QString> owedCallout = std::nullopt);
  void payScreenOpened();
  void payScreenClosed();
  int payScreensOpen() const { return payScreensOpen_; }
  QCoro::Task<> recoverHeldSale();

  const std::optional<Json>& heldSale() const { return held_; }
  bool saleAtMachine() const;
  // The held payload for placement: a copy when the sale is paid or carries "cardUnconfirmed".
  std::optional<Json> payloadToPlace() const;

 private:
  QCoro::Task<> writeHeld();
  void oweSlipOf(const Json& body, const QString& callout);
  Json paidPayload() const;
  QString heldCid() const;

  KioskOrders& orders_;
  TerminalSale terminal_;
  std::optional<Json> held_;
  int payScreensOpen_ = 0;
};

}  // namespace tavrin::kiosk
