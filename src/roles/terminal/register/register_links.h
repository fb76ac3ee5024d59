#pragma once
// What the register needs of the screens around it, each behind a small interface until the screen that answers
// it is built in:
//  - `CheckoutOpener`: the checkout, opened with the bill of a counter sale or a quick sale, answering the sale's
//    result, or none when the staff went back before any money was taken;
//  - `SaleRecorder`: where a paid sale is recorded: the table store, unless another recorder is given;
//  - `TillLayoutLink`: the till layout screen a manager opens from the shortcut strips, found in the screen tree
//    under the name "tillLayout".

#include "printing/tickets/customer_slip.h"
#include "roles/terminal/register/rules/ticket_rules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

namespace tavrin {

// What the register opens the checkout with; every other input of the checkout keeps its default.
struct CheckoutRequest {
  QList<reg::CheckoutLine> lines;
  QString currency;
  QString title;
  bool eatIn = false;
  bool serviceAllowed = false;
  QString startMode = QStringLiteral("whole");
  std::optional<QString> presetTender;  // "card": straight to the card charge
};

// What the register reads of the checkout's result.
struct SaleResult {
  QString method;  // "card", "cash" or "split"
  double service = 0;
  QString orderType = QStringLiteral("takeaway");  // "eatin" or "takeaway"
  std::optional<QString> tableNumber;
  double discount = 0;
  double tip = 0;
  std::optional<QString> discountReason;
  std::optional<QString> providerRef;
  double cashTaken = 0;
  double change = 0;
  QList<SlipCard> cardSlips;
  bool printReceipt = false;
  QString saleRef;
};

class CheckoutOpener {
 public:
  virtual ~CheckoutOpener() = default;
  // Opens the checkout over the register and waits for it; none when it was left before any money was taken.
  virtual QCoro::Task<std::optional<SaleResult>> open(CheckoutRequest request) = 0;
};

// Records a counter sale paid at the checkout (the table store's counter sale); the callout number, or none.
class SaleRecorder {
 public:
  virtual ~SaleRecorder() = default;
  virtual QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, SaleResult result,
                                                          QString orderType, QStringList allergens) = 0;
};

class TillLayoutLink : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Opens the till layout screen over the caller and completes when it closes.
  virtual QCoro::Task<> open(QPointer<QQuickItem> caller) = 0;
};

}  // namespace tavrin
