#pragma once
// What a tap on a product does: add it at once with its default options (`direct`), add it without options,
// merging with an equal plain line (`plain`), or open the option picker (`ask`). The default options are worked out
// group by group: all values of a group that defaults to all, the value a group names as its default, and the one
// free value of a single-choice group; a meal drink counts only with a meal.

#include "core/domain/menu.h"
#include "core/domain/option_pricing.h"
#include "tables/domain/pos_line.h"

#include <QList>

#include <optional>
#include <utility>

namespace tavrin::reg {

enum class FastTap { direct, plain, ask };

// The indexes of the group's values that are for sale (available and offered), in value order.
QList<int> sellableOf(const OptionGroup& group);
// The one value of a single-choice group that is for sale, when it costs nothing eaten in or taken away.
std::optional<int> freeSingletonOf(const OptionGroup& group);

// The per-group defaults (all, the named default, the free single value), before meal and required rules.
OptionSelection groupDefaults(const MenuItem& item);
// Whether a meal is taken with these picks: true without a meal question, else when a meal group has a pick.
bool mealTakenWith(const MenuItem& item, const OptionSelection& picks);

// The default choices as selections; none for an item without groups, or (unless `fast`) when a required group
// that counts is left without a choice. `fillRequired` gives such a group its first value for sale.
std::optional<QList<ChosenOption>> defaultsFor(const MenuItem& item, bool fast = false, bool fillRequired = false);

// How a tap adds `item`, with the selections of a direct add.
std::pair<std::optional<QList<ChosenOption>>, FastTap> fastTapDecision(bool hasHits, bool asksAlways, bool eatIn,
                                                                       bool fast, const MenuItem& item);

// Whether the item's category (or, when its own does not say, its parent) always asks for options; false for an
// item without groups or without a category among `categories`.
bool asksAlways(const MenuItem& item, const QList<Category>& categories);

}  // namespace tavrin::reg
