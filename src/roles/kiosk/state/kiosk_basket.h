#pragma once
// The kiosk's basket and the customer's settings for one visit (language, lowered screen, allergens avoided, eat in
// or take away), and the menu the basket and the discounts are worked out against, which the menu part sets.

#include "core/domain/menu.h"
#include "roles/kiosk/rules/basket.h"
#include "roles/kiosk/state/kiosk_context.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavrin::kiosk {

class KioskBasket : public KioskPart {
  Q_OBJECT

 public:
  explicit KioskBasket(KioskContext& context) : KioskPart(context) {}

  // The menu: every item, the categories, the ids the hub says have run out; `items` is what is offered (every
  // item whose id is not disabled).
  void setMenu(QList<MenuItem> allItems, QList<Category> categories, QSet<QString> disabledIds);
  void setDisabled(QSet<QString> disabledIds);
  const QList<MenuItem>& allItems() const { return allItems_; }
  const QList<MenuItem>& items() const { return items_; }
  const QList<Category>& categories() const { return categories_; }
  const QSet<QString>& disabledIds() const { return disabled_; }

  // Adds to the basket (whole free groups folded into one "All …" option); quantity at least 1.
  void add(const MenuItem& item, int quantity, const QList<SelectedOption>& chosen);
  void setQuantity(const QString& key, int quantity);
  void clearCart();
  const QList<CartLine>& lines() const { return lines_; }
  int cartCount() const { return kiosk::cartCount(lines_); }
  double cartTotal() const { return kiosk::cartTotal(lines_); }

  DineMode dineMode() const { return dineMode_; }
  void setDineMode(DineMode mode);
  QString locale() const { return locale_; }
  void setLocale(const QString& locale);
  void resetLocale() { setLocale(QStringLiteral("en")); }
  bool lowered() const { return lowered_; }
  void setLowered(bool lowered);
  const QStringList& avoidAllergens() const { return allergens_; }
  void toggleAllergen(const QString& name);
  void clearAllergens();

 private:
  QList<MenuItem> allItems_;
  QList<MenuItem> items_;
  QList<Category> categories_;
  QSet<QString> disabled_;
  QList<CartLine> lines_;
  DineMode dineMode_ = DineMode::takeaway;
  QString locale_ = QStringLiteral("en");
  bool lowered_ = false;
  QStringList allergens_;  // in the order they were asked for
};

}  // namespace tavrin::kiosk
