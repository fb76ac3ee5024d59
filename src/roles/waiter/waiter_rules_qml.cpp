/*
 * Passes the screens' calls straight on to the `waiter::` functions and holds no limits of its
 * own.
 */
#include "roles/waiter/waiter_rules_qml.h"

#include "roles/waiter/waiter_rules.h"

namespace tavrin {

int WaiterRulesQml::headerKeysShown(double width, int given) const { return waiter::headerKeysShown(width, given); }
bool WaiterRulesQml::headerBadgeLabel(double width) const { return waiter::headerBadgeLabel(width); }
double WaiterRulesQml::textFactor(double shortestSide) const { return waiter::textFactor(shortestSide); }

}  // namespace tavrin
