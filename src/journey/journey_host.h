#pragma once
// The till's one host of the order journey: it keeps the links, the guard of refunds under way, the Collections
// tab's state and the dialogs' asker, and makes a journey sheet for an order each time one is opened
// (`openSheet`, which the orders board and the collection cards call). A sheet shows the order as it was when it
// was opened.

#include "checkout/checkout_dialogs.h"
#include "journey/collections_state.h"
#include "journey/journey_actions.h"
#include "journey/journey_links.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace tavrin::journey {

// One opening of the sheet: what it shows and its buttons.
class JourneySheet : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap view READ view CONSTANT)
  Q_PROPERTY(QList<QObject*> buttons READ buttons CONSTANT)

 public:
  JourneySheet(Order order, JourneyLinks& links, RefundGuard& refunds, QObject* parent = nullptr);

  QVariantMap view() const { return view_; }
  QList<QObject*> buttons() const { return buttons_; }
  const Order& order() const { return order_; }
  JourneyButton* button(const QString& kind) const;
  Q_INVOKABLE void addItems();

 Q_SIGNALS:
  void closeSheet();

 private:
  Order order_;
  JourneyLinks& links_;
  QVariantMap view_;
  QList<QObject*> buttons_;
};

class JourneyHost : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* collections READ collections CONSTANT)
  Q_PROPERTY(QObject* dialogs READ dialogs CONSTANT)

 public:
  // `find`: the order of that id as the till knows it now (feed, shelf); none when it knows none.
  JourneyHost(JourneyLinks& links, std::function<std::optional<Order>(const QString&)> find,
              QObject* parent = nullptr);
  ~JourneyHost() override;

  CollectionsState* collections() { return collections_.get(); }
  QObject* dialogs() { return asker_; }
  // A new sheet for the order, owned by the caller's screen (it is let go when the sheet closes); none for an order
  // the till does not know.
  Q_INVOKABLE QObject* openSheet(const QString& orderId);
  JourneySheet* sheetFor(const Order& order);
  // Opens the order's sheet over the till (`showSheet`); nothing for an order the till does not know.
  Q_INVOKABLE bool showOrder(const QString& orderId);
  RefundGuard& refunds() { return refunds_; }

  // Shows a note (the links send theirs here).
  void showNotice(const QString& text, const QString& colour, int ms) { Q_EMIT notice(text, colour, ms); }

 Q_SIGNALS:
  void notice(const QString& text, const QString& colour, int ms);
  void showSheet(QObject* sheet);

 private:
  JourneyLinks& links_;
  std::function<std::optional<Order>(const QString&)> find_;
  QObject* asker_ = nullptr;
  RefundGuard refunds_;
  std::unique_ptr<CollectionsState> collections_;
};

}  // namespace tavrin::journey
