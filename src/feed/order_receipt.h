#pragma once
// The customer receipt of an order that this till did not ring up itself (an order of the orders board, the
// collections shelf or the hub's day book): the customer slip of the order, with the card block of a matching
// card-reader payment and warning lines for a reprint, a cancelled order and allergies.

#include "core/domain/order.h"
#include "printing/receipt.h"
#include "printing/tickets/customer_slip.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

namespace tavrin {

class BrandState;
class CardReaderLedger;
class DeviceSession;
struct CardReaderPayment;

// The shop's details that a receipt prints, as the device session holds them.
struct ReceiptShop {
  QString name;
  QString addressLine;
  QString postcode;
  QString phone;
  QString email;
  QString website;
  QString legalName;
  QString legalAddress;
  QString printedName;  // the brand's name for paper
  QString currency = QStringLiteral("GBP");
  double serviceChargeRate = 0;  // percent
  bool vatRegistered = false;
  QString vatNumber;
  double vatRate = 20;  // percent

  static ReceiptShop of(const DeviceSession& session, const BrandState& brand);
};

struct OrderReceiptArgs {
  bool reprint = false;
  QString servedBy;
};

namespace order_receipt {

// The card block of the earliest card-reader payment labelled "Table " + `table` that was taken from the order's
// creation time to less than 8 hours after it; none when there is no such payment.
std::optional<SlipCard> cardBlockFor(const Order& order, const QString& table,
                                     const std::vector<CardReaderPayment>& payments);
// The receipt from values in hand; `now` stands in for a missing creation time.
Receipt build(const ReceiptShop& shop, const Order& order, const std::vector<CardReaderPayment>& payments,
              const QDateTime& now, const OrderReceiptArgs& args = {});

}  // namespace order_receipt

// The receipt of `order`; the card-reader payments come from `ledger` (none: no card block). Never fails.
QCoro::Task<Receipt> receiptForOrder(const DeviceSession& session, const BrandState& brand, Order order,
                                     CardReaderLedger* ledger, QDateTime now, OrderReceiptArgs args = {});

}  // namespace tavrin
