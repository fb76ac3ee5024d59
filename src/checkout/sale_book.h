#pragma once
// Where a finished sale goes once the checkout has handed back its result: the cash drawer's sale movement, one row
// of the till's day book (tavrin.db) written in one transaction with the "taken" messages for the shop hub (and
// with the rows the opener keeps with the sale, such as the order a counter sale becomes), the
// hub messages sent (now, or when the hub link is back), the payments in flight dropped from the pending file once
// the sale is on disk, today's partner allowance noted as spent and the loyalty earning. It lives as long as the
// till, so these steps run on after the checkout screen has gone.
//
// A day book write that fails is logged and tried again until it goes through; the payments in flight stay in the
// pending file meanwhile, so a crash before it is written still leaves them to the recovery.

#include "checkout/checkout_types.h"
#include "core/domain/json.h"
#include "core/platform/task_scope.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin {

class AllowanceLedger;
class Clock;
class DevLog;
class HttpClient;
class HubTakings;
class LocalStore;
class PendingTakings;

namespace checkout {

class CashDrawerLink;

struct LoyaltyEarn {
  QString token;
  QString code;
  QString writeBase;
  QString staff;     // may be empty
  QString currency;  // for the log line
  double amount = 0;
};

struct FinishedSale {
  QString ref;
  std::int64_t atMs = 0;
  Json row;                      // the day book row
  std::vector<Json> hubPayments;  // the "taken" payments
  std::vector<RowWithSale> rows;  // queue rows written with the day book row (with its first try only)
  QStringList pendingIds;        // payments in flight to drop once the row is on disk
  double cashTaken = 0;
  double change = 0;
  std::optional<QString> allowanceCode;
  std::optional<LoyaltyEarn> loyalty;
};

struct SaleBookOptions {
  int retryMs = 3000;
  int loyaltyTimeoutMs = 15000;
};

class SaleBook : public QObject {
  Q_OBJECT

 public:
  using Options = SaleBookOptions;
  struct Services {
    LocalStore* store;  // absent: no day book on this device
    HubTakings& hub;
    PendingTakings& pending;
    DevLog& log;
    const Clock& clock;
    HttpClient& http;
    AllowanceLedger* allowances = nullptr;
  };

  SaleBook(Services services, Options options = {}, QObject* parent = nullptr);
  ~SaleBook() override;

  void setCashDrawer(CashDrawerLink* drawer) { drawer_ = drawer; }

  // Books the sale; returns at once (the day book write is tried now and again later when it fails). True when its
  // day book row and its `rows` are on disk: a sale not written at once is tried again later without its rows.
  bool record(FinishedSale sale);
  // Sales whose row is still to be written.
  int waiting() const { return int(queue_.size()); }
  bool recorded(const QString& ref) const;
  // Whether a payment in flight belongs to a sale this book has still to write or to clear from the pending file.
  bool holdsPending(const QString& id) const { return holding_.contains(id); }

 Q_SIGNALS:
  void written(const QString& ref);

 private:
  bool write(const FinishedSale& sale);
  void drain();
  QCoro::Task<> afterWrite(FinishedSale sale);
  QCoro::Task<> earnLoyalty(LoyaltyEarn earn, QString ref);

  Services s_;
  Options options_;
  CashDrawerLink* drawer_ = nullptr;
  std::deque<FinishedSale> queue_;
  QSet<QString> holding_;
  QTimer retry_;
  TaskScope scope_;
};

}  // namespace checkout
}  // namespace tavrin
