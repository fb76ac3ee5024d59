#pragma once
// Orders and payments as the shop hub sends them, for the Hub tab's tests.

#include "core/domain/json.h"
#include "core/domain/order.h"

#include <QString>

namespace tavrin::test {

// An order map: `cid` client order id, `number` its order number, `status`, `total`, `created` ("HH:mm" on
// 2026-03-02, or empty), with one line "Chips" unless `items` is given.
inline Json hubOrder(const char* cid, const char* number, const char* status = "received", double total = 10,
                     const char* created = "12:00", Json items = Json()) {
  Json o = Json::object();
  if (cid && *cid) o["clientOrderId"] = cid;
  o["orderNumber"] = number;
  o["status"] = status;
  o["totalAmount"] = total;
  o["source"] = "pos";
  o["deviceName"] = "Front till";
  if (created && *created) o["createdAt"] = std::string("2026-03-02T") + created + ":00";
  o["items"] = items.is_null() ? Json::array({Json{{"name", "Chips"}, {"quantity", 1}, {"subtotal", total}}}) : items;
  return o;
}

inline Order orderOf(const Json& m) { return Order::fromJson(m); }

template <typename F>
inline Json changed(Json m, F change) {
  change(m);
  return m;
}

template <typename F>
inline Order orderWith(Json m, F change) {
  change(m);
  return Order::fromJson(m);
}

}  // namespace tavrin::test
