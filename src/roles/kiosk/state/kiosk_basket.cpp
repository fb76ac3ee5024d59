/*
 * Holds what is on offer, the basket lines and the customer's settings for one visit, and
 * announces changes through notify(). The offered list is derived: it is rebuilt from the full
 * menu and the disabled ids when either is replaced. Basket arithmetic is left to the free
 * functions of rules/basket.h, which work on lines_ directly. Neither a new menu nor a new
 * disabled set touches lines already in the basket.
 */
#include "roles/kiosk/state/kiosk_basket.h"

#include "core/domain/json.h"
#include "core/platform/dev_log.h"

namespace tavrin::kiosk {

namespace {
const QString kOrder = QStringLiteral("order");
}

void KioskBasket::setMenu(QList<MenuItem> allItems, QList<Category> categories, QSet<QString> disabledIds) {
  allItems_ = std::move(allItems);
  categories_ = std::move(categories);
  // Filters the new items and sends the one notify() for the whole menu change, so allItems_ has
  // to be set first.
  setDisabled(std::move(disabledIds));
}

void KioskBasket::setDisabled(QSet<QString> disabledIds) {
  disabled_ = std::move(disabledIds);
  // Rebuilt from the full menu, so an item coming back returns to its old place: with A, B, C and
  // B disabled, items_ is A, C.
  items_.clear();
  for (const MenuItem& item : allItems_)
    if (!disabled_.contains(item.id)) items_.push_back(item);
  notify();
}

void KioskBasket::add(const MenuItem& item, int quantity, const QList<SelectedOption>& chosen) {
  if (quantity < 1) return;
  // Folded here only for the log line; addToBasket gets the options as chosen.
  const QList<SelectedOption> folded = collapseWholeGroups(item, chosen);
  QString detail = QStringLiteral("unit=") + jr::floatText(item.price);
  if (!folded.isEmpty()) {
    QStringList values;
    for (const SelectedOption& o : folded) values << o.value;
    detail += QStringLiteral("  chose=") + values.join(QStringLiteral(", "));
  }
  c_.s.log.add(kOrder, QStringLiteral("added %1 x ").arg(quantity) + item.name, detail);
  addToBasket(lines_, item, quantity, chosen, dineMode_);
  notify();
}

void KioskBasket::setQuantity(const QString& key, int quantity) {
  // Qualified, because the member of the same name hides the free function.
  kiosk::setQuantity(lines_, key, quantity);
  notify();
}

void KioskBasket::clearCart() {
  if (!lines_.isEmpty())
    c_.s.log.add(kOrder, QStringLiteral("basket cleared"), QStringLiteral("%1 line(s) dropped").arg(lines_.size()));
  lines_.clear();
  notify();
}

void KioskBasket::setDineMode(DineMode mode) {
  dineMode_ = mode;
  notify();
}

void KioskBasket::setLocale(const QString& locale) {
  if (locale == locale_) return;
  locale_ = locale;
  c_.s.log.add(kOrder, QStringLiteral("language"), locale);
  notify();
}

void KioskBasket::setLowered(bool lowered) {
  if (lowered == lowered_) return;
  lowered_ = lowered;
  notify();
}

void KioskBasket::toggleAllergen(const QString& name) {
  if (allergens_.contains(name))
    allergens_.removeAll(name);
  else
    allergens_.push_back(name);
  notify();
}

void KioskBasket::clearAllergens() {
  if (allergens_.isEmpty()) return;
  allergens_.clear();
  notify();
}

}  // namespace tavrin::kiosk
