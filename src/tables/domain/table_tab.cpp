/*
 * Reads a table's tab from the records' JSON, passing each object in its "payments" list to
 * `TablePayment::fromJson`, and writes single payments back as JSON.
 */
#include "tables/domain/table_tab.h"

namespace tavrin {

TablePayment TablePayment::fromJson(const Json& json) {
  TablePayment p;
  p.amount = jr::numberOr(json, {"amount"}, 0);
  p.method = jr::textOr(json, {"method"}, QStringLiteral("cash"));
  p.at = jr::time(json, {"at"});
  return p;
}

Json TablePayment::toJson() const {
  Json j = Json::object();
  j["amount"] = amount;
  j["method"] = jr::ss(method);
  // An unset time is written as null, so the "at" key is present either way.
  j["at"] = at ? Json(jr::ss(at->toString(Qt::ISODateWithMs))) : Json(nullptr);
  return j;
}

TableTab TableTab::fromJson(const Json& json) {
  TableTab t;
  t.id = jr::textOr(json, {"_id"});
  t.clientSessionId = jr::text(json, {"clientSessionId"});
  t.tableNumber = jr::textOr(json, {"tableNumber"});
  // A missing status reads as open, the same default as `tabs::isOpenDoc`.
  t.status = jr::textOr(json, {"status"}, QStringLiteral("open"));
  t.total = jr::numberOr(json, {"totalAmount"}, 0);
  t.paidAmount = jr::numberOr(json, {"paidAmount"}, 0);
  t.currency = jr::textOr(json, {"currency"}, QStringLiteral("GBP"));
  t.openedAt = jr::time(json, {"openedAt"});
  if (const Json* payments = jr::list(json, {"payments"}))
    for (const Json& p : *payments)
      if (p.is_object()) t.payments.push_back(TablePayment::fromJson(p));
  t.lockedByStaff = jr::text(json, {"lockedByStaff"});
  return t;
}

}  // namespace tavrin
