#pragma once
// The name of a dish built to order: an item named "Custom <base>" is called after the filling chosen for it
// ("Custom Wrap" with the filling Chicken is a "Chicken Wrap"). Slips and baskets show that name, and leave out
// the filling among the options because the name already says it.

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tavrin::dish_name {

// (group, value)
using Choice = std::pair<QString, QString>;

// The group that names the dish, in lower case: for an item whose trimmed name is "custom" (any case), blanks and
// a rest, that rest followed by " filling"; none for any other name.
std::optional<QString> fillingGroupOf(const QString& name);
// The trimmed name; for a custom dish, the first choice of its filling group (trimmed value, not empty and not
// starting with the word "no") followed by a blank and the rest of the name.
QString dishName(const QString& name, const QList<Choice>& choices);

}  // namespace tavrin::dish_name
