/*
 * Works from an item's option groups to a decision about one tap. `groupDefaults` picks values
 * group by group, `defaultsFor` then drops meal drinks without a meal and checks the required
 * groups, and `fastTapDecision` turns the outcome into a way of adding the item. Picks are held as
 * value indexes until `priceSelections` prices them at the end. Nothing is stored between calls.
 */
#include "register/rules/tap_rules.h"

namespace tavrin::reg {

namespace {

QList<ChosenOption> toSelections(const QList<PricedChoice>& priced) {
  QList<ChosenOption> out;
  out.reserve(priced.size());
  for (const PricedChoice& p : priced) out.append(ChosenOption{p.group, p.value, p.price, p.takeawayPrice});
  return out;
}

}  // namespace

QList<int> sellableOf(const OptionGroup& group) {
  QList<int> out;
  for (int i = 0; i < int(group.values.size()); ++i)
    if (group.values[i].available && group.values[i].offered) out.append(i);
  return out;
}

std::optional<int> freeSingletonOf(const OptionGroup& group) {
  if (!group.single()) return std::nullopt;
  const QList<int> sellable = sellableOf(group);
  if (sellable.size() != 1) return std::nullopt;
  const OptionValue& v = group.values[sellable.front()];
  if (v.price > 0 || v.takeawayPrice > 0) return std::nullopt;
  return sellable.front();
}

OptionSelection groupDefaults(const MenuItem& item) {
  OptionSelection picks;
  for (int g = 0; g < int(item.options.size()); ++g) {
    const OptionGroup& group = item.options[g];
    QList<int> chosen;
    if (group.defaultAll) {
      chosen = sellableOf(group);
    } else if (!group.defaultValue.isEmpty()) {
      for (int i = 0; i < int(group.values.size()); ++i) {
        if (group.values[i].value != group.defaultValue) continue;
        if (group.values[i].available && group.values[i].offered) chosen.append(i);
        // The first value with the default's name decides: when it is not for sale, a later one of
        // the same name is not tried.
        break;
      }
    }
    // Runs last and replaces what was chosen above. If the named default is sold out and one free
    // value remains, that value is taken.
    if (const auto free = freeSingletonOf(group)) chosen = {*free};
    if (!chosen.isEmpty()) picks.insert(g, chosen);
  }
  return picks;
}

bool mealTakenWith(const MenuItem& item, const OptionSelection& picks) {
  if (!item.hasMealQuestion()) return true;
  for (int g = 0; g < int(item.options.size()); ++g)
    if (item.options[g].isMeal() && !picks.value(g).isEmpty()) return true;
  return false;
}

std::optional<QList<ChosenOption>> defaultsFor(const MenuItem& item, bool fast, bool fillRequired) {
  if (item.options.isEmpty()) return std::nullopt;
  OptionSelection picks = groupDefaults(item);
  const bool meal = mealTakenWith(item, picks);
  for (int g = 0; g < int(item.options.size()); ++g) {
    const OptionGroup& group = item.options[g];
    // Comes before the required check, so a required drink group cannot fail an item taken without
    // a meal.
    if (group.isMealDrink() && !meal) {
      picks.remove(g);
      continue;
    }
    if (!group.required || !picks.value(g).isEmpty()) continue;
    if (fillRequired) {
      const QList<int> sellable = sellableOf(group);
      if (!sellable.isEmpty()) {
        picks.insert(g, {sellable.front()});
        continue;
      }
    }
    // In fast mode the group stays empty and the item is still added.
    if (!fast) return std::nullopt;
  }
  return toSelections(priceSelections(item, picks));
}

std::pair<std::optional<QList<ChosenOption>>, FastTap> fastTapDecision(bool hasHits, bool asksAlways, bool eatIn,
                                                                       bool fast, const MenuItem& item) {
  if (fast) {
    std::optional<QList<ChosenOption>> defaults = defaultsFor(item, true);
    // An allergy hit opens the picker even in fast mode.
    if (hasHits) return {std::nullopt, FastTap::ask};
    if (!defaults) return {std::nullopt, FastTap::plain};
    PosLine trial{.item = item, .selections = *defaults};
    trial.eatIn = eatIn;
    // A line worth nothing may owe its price to a required choice. With a base price of 0 and
    // sizes at 3 and 5, none of them a default, the second pass takes the first size for sale.
    if (trial.unitPrice() <= 0) {
      if (auto filled = defaultsFor(item, true, true)) defaults = std::move(filled);
    }
    if (defaults->isEmpty()) return {std::nullopt, FastTap::plain};
    return {std::move(defaults), FastTap::direct};
  }
  // Leaving the defaults empty here is what sends an item that always asks past the direct add and
  // on to the picker.
  std::optional<QList<ChosenOption>> defaults = asksAlways ? std::nullopt : defaultsFor(item);
  if (defaults && !hasHits) return {std::move(defaults), FastTap::direct};
  if (item.options.isEmpty() && !item.hasRequiredOptions() && !hasHits) return {std::nullopt, FastTap::plain};
  return {std::nullopt, FastTap::ask};
}

bool asksAlways(const MenuItem& item, const QList<Category>& categories) {
  if (item.options.isEmpty()) return false;
  auto find = [&](const QString& id) -> const Category* {
    for (const Category& c : categories)
      if (c.id == id) return &c;
    return nullptr;
  };
  const Category* own = find(item.categoryId);
  if (!own) return false;
  if (own->askOptions) return true;
  // The search climbs one level; a parent's own parent is not looked at.
  if (own->parent.isEmpty()) return false;
  const Category* parent = find(own->parent);
  return parent && parent->askOptions;
}

}  // namespace tavrin::reg
