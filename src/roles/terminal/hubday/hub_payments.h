#pragma once
// The Hub tab's Payments view: the payments the shop hub booked for one day as the hub holds them, searched, each
// with its receipts and refunds; a payment's detail, its receipt printed again, and the refund of a card-machine
// payment (through the tab, which asks and runs it). One view per day: the tab makes a new one when the day
// changes, and it asks the hub once, over the process-wide current hub link.
//
// A refund this till made counts against its payment at once, until the hub's book shows it (the till's refund
// book), so the row never offers the money twice; one refund runs at a time on the till.

#include "core/domain/order.h"
#include "core/platform/task_scope.h"
#include "roles/terminal/hubday/hub_rows_model.h"
#include "roles/terminal/hubday/hub_taking.h"
#include "roles/terminal/refunds/card_refund_flow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class DevLog;

namespace lan {
class MasterClient;
}
namespace refunds {
class RefundBook;
}

namespace hubday {

struct HubPaymentsServices {
  DevLog& log;
  lan::MasterClient* current = nullptr;  // read once, at the start
  std::function<lan::MasterClient*()> currentNow{};  // for the connected check
  std::function<QString()> currency{};
  std::function<QString()> deviceName{};
  refunds::RefundBook* book = nullptr;  // none: no refund counts here, and none is offered
  // Prints a payment's receipt; fails with the reason.
  std::function<QCoro::Task<>(Taking)> print{};
  // Refunds a card-machine payment (the question, the PIN, the machine); true when the money went.
  std::function<QCoro::Task<bool>(refunds::HubPaymentRefund)> refund{};
};

class HubPayments : public QObject {
  Q_OBJECT
  // "offline", "loading", "empty" or "list".
  Q_PROPERTY(QString stage READ stage NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString search READ search NOTIFY changed)
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  Q_PROPERTY(QString keptText READ keptText NOTIFY changed)
  Q_PROPERTY(bool noneMatch READ noneMatch NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QString printingId READ printingId NOTIFY changed)
  Q_PROPERTY(bool refunding READ refunding NOTIFY changed)

 public:
  HubPayments(HubPaymentsServices services, std::optional<QString> day, QList<Order> orders,
              QObject* parent = nullptr);
  ~HubPayments() override;

  QString stage() const;
  QString message() const;
  const QString& search() const { return search_; }
  QString countText() const;
  QString keptText() const;
  bool noneMatch() const { return takings_ && !takings_->empty() && shown_.empty(); }
  QObject* rowsObject() { return &rows_; }
  const HubRowsModel& rows() const { return rows_; }
  const QString& printingId() const { return printingId_; }
  bool refunding() const;
  const std::optional<std::vector<Taking>>& takings() const { return takings_; }
  const std::optional<QString>& day() const { return day_; }

  // The day's orders, for the search and the detail (the tab's day changed).
  void setOrders(QList<Order> orders);
  Q_INVOKABLE void setSearch(const QString& text);
  // The detail sheet of a payment: its texts, rows, items and buttons; empty for an unknown id.
  Q_INVOKABLE QVariantMap detail(const QString& id) const;
  Q_INVOKABLE void print(const QString& id);
  Q_INVOKABLE void refund(const QString& id);
  // One message of the hub link (tests and the link).
  void heard(const Json& message);
  QCoro::Task<> printNow(QString id);
  QCoro::Task<> refundNow(QString id);

 Q_SIGNALS:
  void changed();
  void notice(const QString& text);

 private:
  void rebuild();
  const Taking* find(const QString& id) const;
  double unshown(const Taking& t) const;
  QString money(double amount) const;
  QString deviceName() const;
  QVariantMap rowOf(const Taking& t) const;

  HubPaymentsServices s_;
  std::optional<QString> day_;
  QList<Order> orders_;
  OrderIndex index_;
  std::optional<std::vector<Taking>> takings_;
  std::vector<std::size_t> shown_;
  QString search_;
  QString printingId_;
  QString refundingId_;
  QPointer<lan::MasterClient> client_;
  QMetaObject::Connection sub_;
  QMetaObject::Connection link_;
  HubRowsModel rows_;
  TaskScope scope_;  // last: its tasks end before the members above go
};

}  // namespace hubday
}  // namespace tavrin
