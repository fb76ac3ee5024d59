#pragma once
// What the register needs of the screens around it, each behind a small interface until the screen that answers
// it is built in:
//  - `CheckoutOpener`: the checkout, opened with the bill of a counter sale or a quick sale, answering the sale's
//    result, or none when the staff went back before any money was taken (`CheckoutHostOpener`: the till's own);
//  - `SaleRecorder`: where a paid sale is recorded: the table store, unless another recorder is given;
//  - `TillLayoutLink`: the till layout screen a manager opens from the shortcut strips, found in the screen tree
//    under the name "tillLayout".

#include "printing/tickets/customer_slip.h"
#include "checkout/checkout_types.h"
#include "tables/domain/pos_line.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

namespace tavrin {

namespace checkout {
class CheckoutHost;
}

class CheckoutOpener {
 public:
  virtual ~CheckoutOpener() = default;
  // Opens the checkout over the register and waits for it; none when it was left before any money was taken.
  virtual QCoro::Task<std::optional<checkout::CheckoutResult>> open(checkout::CheckoutInputs inputs) = 0;
};

// The till's checkout host behind the opener.
class CheckoutHostOpener : public CheckoutOpener {
 public:
  explicit CheckoutHostOpener(checkout::CheckoutHost& host) : host_(host) {}
  QCoro::Task<std::optional<checkout::CheckoutResult>> open(checkout::CheckoutInputs inputs) override;

 private:
  checkout::CheckoutHost& host_;
};

// The bill the checkout is opened with for a ticket: one line per ticket line (its name, quantity, seat and serve
// mode, the whole line's price, its bill options, and as notes each extra as "+ <extra>" then "✎ <note>").
QList<checkout::BillLine> billLinesOf(const QList<PosLine>& lines, const QString& currency);
// The card blocks of a sale as a slip prints them.
QList<SlipCard> slipCardsOf(const QList<checkout::CardSlip>& cards);

// Records a counter sale paid at the checkout (the table store's counter sale); the callout number, or none.
class SaleRecorder {
 public:
  virtual ~SaleRecorder() = default;
  virtual QCoro::Task<std::optional<QString>> counterSale(QList<PosLine> lines, checkout::CheckoutResult result,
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
