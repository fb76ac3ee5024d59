/*
 * Scales font sizes by a factor that changes only when the shortest side crosses a limit.
 */
#include "roles/waiter/waiter_type.h"

#include "roles/waiter/waiter_rules.h"

namespace tavrin {

double WaiterType::size(double points) const { return waiter::scaledSize(points, factor_); }

void WaiterType::fit(double shortestSide) {
  const double next = waiter::textFactor(shortestSide);
  // Sides of 610 and 800 both give 1.15, so bound sizes are not read again.
  if (next == factor_) return;
  factor_ = next;
  Q_EMIT factorChanged();
}

}  // namespace tavrin
