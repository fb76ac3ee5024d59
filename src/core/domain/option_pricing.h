#pragma once
// Priced option picks and the items of a category's page.
//
// Each option group may let its first few picks go free of the group's surcharge and charges the surcharge on every
// further pick, on top of the value's own price, with separate eat-in and take-away prices.

#include "core/domain/menu.h"

#include <QList>
#include <QMap>
#include <QString>

namespace tavrin {

// One priced pick.
struct PricedChoice {
  QString group;         // the option group's name
  QString value;         // the picked value
  double price = 0;          // eat-in: the value's price plus the surcharge that applies to this pick
  double takeawayPrice = 0;  // take-away: the value's take-away price plus the same surcharge

  double priceFor(bool eatIn) const { return eatIn ? price : takeawayPrice; }
  bool operator==(const PricedChoice&) const = default;
};

// What a picker keeps while the customer chooses: the index of an option group in the item's `options` to the
// indexes of the picked values in that group's `values`, in the order they were picked. Each index counts once; a
// repeat is ignored (the first pick stands).
using OptionSelection = QMap<int, QList<int>>;

// The priced picks of a selection, group by group in menu order and, within a group, in pick order. Indexes that
// name no group or no value of the group are passed over.
QList<PricedChoice> priceSelections(const MenuItem& item, const OptionSelection& selection);
// The priced picks of one group, in pick order.
QList<PricedChoice> priceGroupChoices(const OptionGroup& group, const QList<OptionValue>& values);

// The items of a category's page: its own items, then the items that carry the label it gathers, each in the given
// order and each once.
QList<MenuItem> itemsOnPage(const Category& category, const QList<MenuItem>& items);

}  // namespace tavrin
