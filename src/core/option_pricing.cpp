/*
 * Turns the options picked for a menu item into priced choices, words the caption that explains a
 * group's allowance, and gathers the items for a category page. priceSelections cleans up the
 * picks of each group and passes them in picking order to priceGroupChoices, where the position
 * alone decides which picks are free of the surcharge.
 */
#include "core/option_pricing.h"

#include "core/format.h"
#include "core/screen_strings.h"

namespace tavrin {

QList<PricedChoice> priceGroupChoices(const OptionGroup& group, const QList<OptionValue>& values) {
  QList<PricedChoice> out;
  out.reserve(values.size());
  for (qsizetype i = 0; i < values.size(); ++i) {
    const OptionValue& v = values[i];
    // With freeChoices 2 and extraPrice 0.50, the picks at positions 0 and 1 add nothing and the
    // third adds 0.50 to both of its prices. The value's own price is charged even for a free
    // pick.
    const double surcharge = (group.extraPrice > 0 && i >= group.freeChoices) ? group.extraPrice : 0.0;
    out.append(PricedChoice{group.name, v.value, v.price + surcharge, v.takeawayPrice + surcharge});
  }
  return out;
}

QList<PricedChoice> priceSelections(const MenuItem& item, const OptionSelection& selection) {
  QList<PricedChoice> out;
  for (qsizetype g = 0; g < item.options.size(); ++g) {
    // Selections are keyed by the group's position in item.options, so reordering the groups would
    // attach picks to the wrong one.
    auto picks = selection.constFind(static_cast<int>(g));
    if (picks == selection.cend() || picks->isEmpty()) continue;
    const OptionGroup& group = item.options[g];
    // The picks of a group are a set: an index already taken is neither priced again nor uses up a free pick.
    QList<OptionValue> values;
    QList<int> seen;
    for (int index : *picks) {
      // Of the picks 2, 2, 5 in a group of four values, only the first 2 is kept: the second is a
      // repeat and 5 is out of range.
      if (index < 0 || index >= group.values.size() || seen.contains(index)) continue;
      seen.append(index);
      values.append(group.values[index]);
    }
    out.append(priceGroupChoices(group, values));
  }
  return out;
}

QString allowanceCaption(const OptionGroup& group, const QString& currency, const Strings* strings) {
  QStringList parts;
  if (group.extraPrice > 0) {
    const QString amount = format::money(group.extraPrice, currency);
    // With no free picks, "0 included" would read oddly, so only the price of each is given.
    if (group.freeChoices < 1) {
      parts << (strings ? strings->fill(QStringLiteral("each_price"), {{QStringLiteral("price"), amount}})
                        : amount + QStringLiteral(" each"));
    } else if (strings) {
      parts << strings->fill(QStringLiteral("included_then_each"),
                             {{QStringLiteral("n"), QVariant::fromValue<qint64>(group.freeChoices)},
                              {QStringLiteral("price"), amount}});
    } else {
      parts << QString::number(group.freeChoices) + QStringLiteral(" included, then ") + amount +
                   QStringLiteral(" each");
    }
  }
  // The first rule that fits words the limit: a set maximum wins over allowsMany, and that over a
  // single choice.
  if (group.maxChoices >= 1) {
    parts << (strings ? strings->fill(QStringLiteral("choose_up_to"),
                                      {{QStringLiteral("n"), QVariant::fromValue<qint64>(group.maxChoices)}})
                      : QStringLiteral("choose up to ") + QString::number(group.maxChoices));
  } else if (group.allowsMany) {
    parts << (strings ? strings->call(QStringLiteral("tap_for_each"))
                      : QStringLiteral("add as many as you like — tap once for each"));
  } else if (group.single()) {
    parts << (strings ? strings->call(QStringLiteral("choose_one_of")) : QStringLiteral("choose one"));
  } else {
    parts << (strings ? strings->call(QStringLiteral("choose_many")) : QStringLiteral("choose as many as you like"));
  }
  return parts.join(QStringLiteral(" · "));
}

QList<MenuItem> itemsOnPage(const Category& category, const QList<MenuItem>& items) {
  QList<MenuItem> own;
  QList<MenuItem> gathered;
  for (const MenuItem& item : items) {
    // The category's own items are tested first, so one that also carries the gathered label
    // appears once, ahead of the gathered ones.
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
