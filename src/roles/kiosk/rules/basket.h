#pragma once
// The kiosk's basket as plain values: a chosen option, a basket line and its key, eat in or take away, the fold of
// a whole free group into one "All …" option, adding and changing lines, and the basket's totals. No rounding is
// applied to a line's prices; what the customer pays is rounded to pence.

#include "core/domain/json.h"
#include "core/domain/menu.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin::kiosk {

// One chosen option value.
struct SelectedOption {
  QString optionName;  // the option group's name
  QString value;
  double price = 0;    // what the value adds to the unit price
  bool none = false;   // a "none" answer: nothing from the group

  // {"optionName", "value", "price" (to pence)} and "none": true only when set.
  Json toJson() const;
  bool operator==(const SelectedOption&) const = default;
};

// One basket line.
struct CartLine {
  QString key;  // see lineKey
  QString foodItemId;
  QString name;
  std::optional<QString> image;
  double basePrice = 0;  // the item's price for the dine mode the line was added in
  QList<SelectedOption> options;
  int quantity = 1;

  // The base price and every option's price; not rounded.
  double unitPrice() const;
  // The unit price times the quantity; not rounded.
  double subtotal() const;
};

enum class DineMode { eatIn, takeaway };

// "DineMode.eatIn", "DineMode.takeaway".
QString dineModeText(DineMode mode);

// The item's id, "#", then each option as "name:value", joined by "|".
QString lineKey(const QString& foodItemId, const QList<SelectedOption>& options);

// The options gathered by group (groups in order of first appearance, options in their order within a group).
// A group is replaced by one option "All <noun>" (price 0) when the item's first option group of that name has
// two or more values, every one of them was chosen, and each chosen one is free; otherwise it stays as it was.
QList<SelectedOption> collapseWholeGroups(const MenuItem& item, const QList<SelectedOption>& chosen);

// The base price of an item in a dine mode: `price` eating in, `takeawayPrice` taking away.
double basePriceFor(const MenuItem& item, DineMode mode);

// Adds `quantity` (nothing below 1) of the item with the chosen options, folded, to the basket: to the line with
// the same key when there is one, else as a new line at the end priced for `mode`. Gives the line's key.
QString addToBasket(QList<CartLine>& lines, const MenuItem& item, int quantity, const QList<SelectedOption>& chosen,
                    DineMode mode);
// A quantity above 0 goes to the first line with the key; 0 or less removes every line with it.
void setQuantity(QList<CartLine>& lines, const QString& key, int quantity);

// The sum of the lines' quantities.
int cartCount(const QList<CartLine>& lines);
// The sum of the lines' subtotals, before any discount.
double cartTotal(const QList<CartLine>& lines);

// The three discounts together, each worked out from the basket by itself, never more than the basket.
double totalDiscountOff(double cartTotal, double voucherOff, double partnerOff, double loyaltyOff);
// What the customer pays: the basket less the discounts, rounded to pence; 0 when nothing is left.
double payable(double cartTotal, double discountOff);

}  // namespace tavrin::kiosk
