// The journey's host and its sheets.

#include "journey/journey_host.h"

#include "journey/journey_views.h"

#include <QQmlEngine>

namespace tavrin::journey {

JourneySheet::JourneySheet(Order order, JourneyLinks& links, RefundGuard& refunds, QObject* parent)
    : QObject(parent), order_(std::move(order)), links_(links) {
  // Worked out once, at opening: a payment queued later does not alter the view or its set of
  // buttons.
  view_ = sheetView(order_, links.now(), links.tablesEnabled(), links.settlementQueued(order_.id));
  for (const QString& kind : view_.value(QStringLiteral("actions")).toStringList()) {
    // These two get no JourneyButton, whose run() would treat them as print. Adding items goes
    // through addItems() instead.
    if (kind == QLatin1String("freeReward") || kind == QLatin1String("addItems")) continue;
    auto* b = new JourneyButton(kind, order_, links, refunds, this);
    connect(b, &JourneyButton::closeSheet, this, &JourneySheet::closeSheet);
    buttons_.push_back(b);
  }
}

JourneyButton* JourneySheet::button(const QString& kind) const {
  // The list holds plain QObjects for QML, hence the cast. A kind the view did not offer gives
  // null.
  for (QObject* o : buttons_)
    if (auto* b = qobject_cast<JourneyButton*>(o); b && b->kind() == kind) return b;
  return nullptr;
}

void JourneySheet::addItems() { links_.addToTakeaway(order_); }

JourneyHost::JourneyHost(JourneyLinks& links, std::function<std::optional<Order>(const QString&)> find,
                         QObject* parent)
    : QObject(parent), links_(links), find_(std::move(find)), collections_(std::make_unique<CollectionsState>(links)) {
  // The asker interface need not be a QObject; if it is not, dialogs() gives null.
  asker_ = dynamic_cast<QObject*>(&links.asker());
}

JourneyHost::~JourneyHost() = default;

// Made without a parent, so the caller must take ownership.
JourneySheet* JourneyHost::sheetFor(const Order& order) { return new JourneySheet(order, links_, refunds_); }

QObject* JourneyHost::openSheet(const QString& orderId) {
  const std::optional<Order> order = find_ ? find_(orderId) : std::nullopt;
  if (!order) return nullptr;
  JourneySheet* sheet = sheetFor(*order);
  // Hands the sheet to the QML engine, which may collect it once no script refers to it. Its
  // buttons, being its children, go with it.
  QQmlEngine::setObjectOwnership(sheet, QQmlEngine::JavaScriptOwnership);
  return sheet;
}

bool JourneyHost::showOrder(const QString& orderId) {
  QObject* sheet = openSheet(orderId);
  if (sheet) Q_EMIT showSheet(sheet);
  return sheet != nullptr;
}

}  // namespace tavrin::journey
