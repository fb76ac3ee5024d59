/*
 * Builds and totals a basket that the caller owns as a list of lines; nothing is kept here between
 * calls. A choice is first folded by group and then turned into a key from the item's id and the
 * folded options, and that key decides whether an addition joins a line or starts one. Prices stay
 * unrounded from the unit price through the subtotals to the basket's total, and pence come in
 * only where an option is written out or the payable amount is worked out.
 */
#include "roles/kiosk/rules/basket.h"

#include "core/domain/group_label.h"
#include "tables/domain/tab_rules.h"

#include <algorithm>
#include <climits>

namespace tavrin::kiosk {

Json SelectedOption::toJson() const {
  Json out = Json::object();
  out["optionName"] = optionName.toStdString();
  out["value"] = value.toStdString();
  out["price"] = tabs::roundToPence(price);
  if (none) out["none"] = true;
  return out;
}

double CartLine::unitPrice() const {
  double sum = basePrice;
  for (const SelectedOption& o : options) sum += o.price;
  return sum;
}

double CartLine::subtotal() const { return unitPrice() * quantity; }

QString dineModeText(DineMode mode) {
  return mode == DineMode::eatIn ? QStringLiteral("DineMode.eatIn") : QStringLiteral("DineMode.takeaway");
}

// Neither price, `none` nor dine mode goes into the key, so lines that differ only in those share
// one. Order does count: "Sauce:Mayo|Sauce:Chilli" and "Sauce:Chilli|Sauce:Mayo" are two keys.
QString lineKey(const QString& foodItemId, const QList<SelectedOption>& options) {
  QStringList parts;
  parts.reserve(options.size());
  for (const SelectedOption& o : options) parts.push_back(o.optionName + QLatin1Char(':') + o.value);
  return foodItemId + QLatin1Char('#') + parts.join(QLatin1Char('|'));
}

QList<SelectedOption> collapseWholeGroups(const MenuItem& item, const QList<SelectedOption>& chosen) {
  QStringList order;
  QHash<QString, QList<SelectedOption>> byGroup;
  for (const SelectedOption& o : chosen) {
    // The test has to come before the `[]` below, which creates the group's entry; the other way
    // round no name would reach `order` and the result would be empty.
    if (!byGroup.contains(o.optionName)) order.push_back(o.optionName);
    byGroup[o.optionName].push_back(o);
  }
  QList<SelectedOption> out;
  out.reserve(chosen.size());
  for (const QString& name : order) {
    const QList<SelectedOption>& gathered = byGroup[name];
    const auto group = std::find_if(item.options.begin(), item.options.end(),
                                    [&](const OptionGroup& g) { return g.name == name; });
    // A single-value group keeps its value's own name. One charged option is enough to leave the
    // whole group written out, since the folded option has price 0 and would lose the charge:
    // three values at 0, 0 and 0.50 stay three options, while three at 0 become one.
    const bool whole = group != item.options.end() && group->values.size() >= 2 &&
                       gathered.size() == group->values.size() &&
                       std::all_of(gathered.begin(), gathered.end(), [](const SelectedOption& o) { return o.price == 0; });
    if (whole)
      out.push_back(SelectedOption{name, group_label::allOfLabel(name), 0, false});
    else
      out.append(gathered);
  }
  return out;
}

double basePriceFor(const MenuItem& item, DineMode mode) {
  return mode == DineMode::eatIn ? item.price : item.takeawayPrice;
}

QString addToBasket(QList<CartLine>& lines, const MenuItem& item, int quantity, const QList<SelectedOption>& chosen,
                    DineMode mode) {
  // The key and the stored options must both come from the folded list, or a later addition of the
  // same choice would not find this line.
  const QList<SelectedOption> folded = collapseWholeGroups(item, chosen);
  const QString key = lineKey(item.id, folded);
  if (quantity < 1) return key;
  for (CartLine& line : lines) {
    if (line.key != key) continue;
    // The room left is compared before adding, because a signed overflow is undefined. With
    // INT_MAX - 1 in the line and 3 more to add, INT_MAX - 3 is already passed and the line stops
    // at INT_MAX.
    line.quantity = line.quantity > INT_MAX - quantity ? INT_MAX : line.quantity + quantity;
    return key;
  }
  lines.push_back(CartLine{key, item.id, item.name, item.image, basePriceFor(item, mode), folded, quantity});
  return key;
}

void setQuantity(QList<CartLine>& lines, const QString& key, int quantity) {
  if (quantity > 0) {
    for (CartLine& line : lines) {
      if (line.key != key) continue;
      line.quantity = quantity;
      return;
    }
    return;
  }
  lines.removeIf([&](const CartLine& line) { return line.key == key; });
}

int cartCount(const QList<CartLine>& lines) {
  // Summed in 64 bits, since one line alone may hold INT_MAX and a second would overflow an int;
  // the cap is applied once at the end.
  qint64 sum = 0;
  for (const CartLine& line : lines) sum += line.quantity;
  return static_cast<int>(std::min<qint64>(sum, INT_MAX));
}

double cartTotal(const QList<CartLine>& lines) {
  double sum = 0;
  for (const CartLine& line : lines) sum += line.subtotal();
  return sum;
}

double totalDiscountOff(double cartTotal, double voucherOff, double partnerOff, double loyaltyOff) {
  // Discounts that each fit the basket can still exceed it together: 8, 3 and 2 off a basket of 10
  // make 13, held to 10.
  return std::min(voucherOff + partnerOff + loyaltyOff, cartTotal);
}

double payable(double cartTotal, double discountOff) {
  // Rounded before the test, so a remainder below half a penny, such as 0.004, counts as nothing
  // left.
  const double left = tabs::roundToPence(cartTotal - discountOff);
  return left > 0 ? left : 0;
}

}  // namespace tavrin::kiosk
