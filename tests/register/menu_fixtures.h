#pragma once
// Menu records for the register's tests, written as the device API sends them.

#include "core/domain/json.h"
#include "core/domain/menu.h"
#include "tables/domain/pos_line.h"

#include <QString>

namespace tavrin::test {

inline MenuItem itemOf(const char* json) { return MenuItem::fromJson(Json::parse(json)); }
inline Category categoryOf(const char* json) { return Category::fromJson(Json::parse(json)); }

// A plain product: id, name, eat-in and take-away price.
inline MenuItem plainItem(const QString& id, const QString& name, double price, double takeaway = -1) {
  Json j = Json::object();
  j["_id"] = jr::ss(id);
  j["name"] = jr::ss(name);
  j["price"] = price;
  if (takeaway >= 0) j["takeawayPrice"] = takeaway;
  return MenuItem::fromJson(j);
}

inline PosLine lineOf(const MenuItem& item, int qty = 1, bool eatIn = true, int seat = 0) {
  PosLine l{.item = item, .qty = qty};
  l.eatIn = eatIn;
  l.seat = seat;
  return l;
}

inline std::string s(const QString& q) { return q.toStdString(); }

}  // namespace tavrin::test
