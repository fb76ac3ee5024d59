#pragma once
// The floor's flow tests' fixture: the floor's bench with a cloud that takes every table write, the tiles of the
// floor plan found by table number, and the checkout's answers the flows pay with.

#include "floor_env.h"

#include <functional>
#include <optional>

namespace tavrin::test {

class FloorFlow : public FloorTest {
 protected:
  // Tabs are taken with ids of their own and orders with one, and every write to a tab (merges, moves, closes,
  // discounts) is answered; `first` answers before any of that.
  void cloudTakesEverything(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> first = {}) {
    cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "o1"}}, 201));
    cloud.setResponder([this, first](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (first)
        if (std::optional<ScriptedResponse> answer = first(r)) return answer;
      if (r.method == "POST" && r.path == "/api/device/tables")
        return ScriptedResponse::json({{"_id", QStringLiteral("%1").arg(++tabsTaken, 24, 16, QLatin1Char('0')).toStdString()}}, 201);
      if ((r.method == "POST" || r.method == "PATCH") && r.path.startsWith("/api/device/tables/"))
        return ScriptedResponse::json(Json::object());
      return std::nullopt;
    });
  }
  int tabsTaken = 0;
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
