#pragma once
// The journey sheet's six buttons, each a small state object handed the sheet's order and the till's links: its
// label, its busy flag, and the action it runs when pressed (pay, collect, move between table and takeaway,
// cancel, refund the card, print again). An action that succeeds asks the sheet to close (`closeSheet`); every
// outcome worth a word is a note through the links. Questions to staff go through the links' dialog interface. While an action
// waits for staff or a service, the button going (the sheet closed) ends it at that wait; the one exception is a
// payment the checkout took, which is recorded whatever happens to the sheet.

#include "core/domain/order.h"
#include "core/platform/task_scope.h"
#include "journey/journey_links.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

namespace tavrin::journey {

// Orders with a refund under way on this till (whatever sheet started it): at most one refund per order.
class RefundGuard {
 public:
  bool claim(const QString& orderId);
  void release(const QString& orderId) { running_.remove(orderId); }
  bool running(const QString& orderId) const { return running_.contains(orderId); }

 private:
  QSet<QString> running_;
};

class JourneyButton : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  // `kind`: "print", "refund", "cancel", "service", "collect" or "pay".
  JourneyButton(QString kind, Order order, JourneyLinks& links, RefundGuard& refunds, QObject* parent = nullptr);

  const QString& kind() const { return kind_; }
  QString label() const;
  bool busy() const { return busy_; }
  // Runs the action unless one is under way; returns at once.
  Q_INVOKABLE void press();
  // The same, awaited (tests).
  QCoro::Task<> run();

 Q_SIGNALS:
  void changed();
  void closeSheet();

 private:
  QCoro::Task<> pay();
  QCoro::Task<> collect();
  QCoro::Task<> change();
  QCoro::Task<> cancel();
  QCoro::Task<> refund();
  QCoro::Task<> print();
  void setBusy(bool busy);
  void fail(const std::exception& e);
  QCoro::Task<std::optional<QVariant>> ask(QString kind, QVariantMap data);

  QString kind_;
  Order order_;
  JourneyLinks& links_;
  RefundGuard& refunds_;
  bool busy_ = false;
  TaskScope scope_;
};

// Each order's payment of a checkout's result: the method as sent for the chosen order, the discount and the service
// charge shared over the group in whole pence, the remainder on the last.
QList<Settlement> settlementsOf(const QList<Order>& group, const checkout::CheckoutResult& result, const Order& chosen);

// The failure's text as staff see it: less a leading "Exception: ".
QString failureText(const std::exception& e);

inline const QString kRedNote = QStringLiteral("#FFB91C1C");
inline const QString kGreenNote = QStringLiteral("#FF2E7D32");

}  // namespace tavrin::journey
