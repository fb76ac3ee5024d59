/*
 * Prices the options picked for an item and puts together the items of a category's page. A
 * selection is first rid of bad and repeated indexes in priceSelections, because priceGroupChoices
 * goes by a pick's position to decide on the surcharge.
 */
#include "core/domain/option_pricing.h"

#include "core/domain/format.h"

namespace tavrin {

QList<PricedChoice> priceGroupChoices(const OptionGroup& group, const QList<OptionValue>& values) {
  QList<PricedChoice> out;
  out.reserve(values.size());
  for (qsizetype i = 0; i < values.size(); ++i) {
    const OptionValue& v = values[i];
    // With two free choices and a surcharge of 0.50, the first two picks add nothing and the third
    // adds 0.50 to both prices.
    const double surcharge = (group.extraPrice > 0 && i >= group.freeChoices) ? group.extraPrice : 0.0;
    out.append(PricedChoice{group.name, v.value, v.price + surcharge, v.takeawayPrice + surcharge});
  }
  return out;
}

QList<PricedChoice> priceSelections(const MenuItem& item, const OptionSelection& selection) {
  QList<PricedChoice> out;
  for (qsizetype g = 0; g < item.options.size(); ++g) {
    auto picks = selection.constFind(static_cast<int>(g));
    if (picks == selection.cend() || picks->isEmpty()) continue;
    const OptionGroup& group = item.options[g];
    // The picks of a group are a set: an index already taken is neither priced again nor uses up a free pick.
    QList<OptionValue> values;
    QList<int> seen;
    for (int index : *picks) {
      if (index < 0 || index >= group.values.size() || seen.contains(index)) continue;
      seen.append(index);
      values.append(group.values[index]);
    }
    out.append(priceGroupChoices(group, values));
  }
  return out;
}

QList<MenuItem> itemsOnPage(const Category& category, const QList<MenuItem>& items) {
  QList<MenuItem> own;
  QList<MenuItem> gathered;
  for (const MenuItem& item : items) {
    // Tested first, so an item that also carries the gathered label is listed once, among the
    // category's own.
    if (item.categoryId == category.id) {
      own.append(item);
    } else if (!category.gathers.isEmpty() && item.labels.contains(category.gathers)) {
      gathered.append(item);
    }
  }
  own.append(gathered);
  return own;
}

}  // namespace tavrin
