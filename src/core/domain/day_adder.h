#pragma once
// The day adder: one trading day (or any span) added up for the manager's report, from the bills settled in it
// and, when given, the orders rung in it. The report tab adds up this till with it, and the stand-alone shop's
// own device API answers the whole shop's day with it.
//
// The map has these keys, in this order: "day", "orders", "items", "rung", "owed", "owedCount", "fromTheRoom",
// "takings", "service", "tips", "tenders", "staff", "discounts", "sitting", "hours", "busiest", "top". Money is
// summed as given, never rounded here.

#include "core/domain/json.h"
#include "core/domain/order.h"

#include <QDateTime>
#include <QList>

namespace tavrin {

// `sales`: a list of bill records ({"at", "total", "tip", "service", "discount", "discountReason", "staff",
// "openedAt", "items": [{"qty", "name", "subtotal"}], "payments": [{"method", "amount"}]}).
// `day`: the local date-time whose date names the day and which stands in for a bill without a readable time.
// `dayStartsAt`: the clock hour at which the 24 hour rows begin (any whole number, taken modulo 24).
// `rung`: the orders rung in the span; when not empty, the order figures come from them instead of the bills.
// Throws JsonError when a money or quantity field is not a number, or "items"/"payments" (or one of their
// entries) has the wrong kind. Pure: keeps no state, changes none of its inputs.
Json addUpDay(const Json& sales, const QDateTime& day, int dayStartsAt, const QList<Order>& rung = {});

}  // namespace tavrin
