#pragma once
// The floor's flow tests' fixture: the floor's bench, the tiles of the floor plan found by table number, and the
// checkout's answers the flows pay with.

#include "floor_env.h"

#include <functional>
#include <optional>

namespace tavrin::test {

class FloorFlow : public FloorTest {
 protected:
  // The tile of a table on the floor plan.
  const floorplan::TileRow* tile(floorplan::TablesScreenState& floor, const QString& number) {
    floor.rebuild();
    for (const floorplan::TileRow& r : floor.grid().rows())
      if (r.number == number) return &r;
    return nullptr;
  }
  int rowOf(floorplan::TablesScreenState& floor, const QString& number) {
    floor.rebuild();
    for (int i = 0; i < floor.grid().rowCount(); ++i)
      if (floor.grid().rows()[i].number == number) return i;
    return -1;
  }
  static checkout::CheckoutResult cash(double taken) {
    checkout::CheckoutResult r;
    r.method = "cash";
    r.orderType = "eatin";
    r.cashTaken = taken;
    return r;
  }
  static checkout::CheckoutResult part(double amount, const QString& method = "card") {
    checkout::CheckoutResult r;
    r.method = method;
    r.orderType = "eatin";
    r.partial = true;
    r.partAmount = amount;
    return r;
  }
};

}  // namespace tavrin::test
