#include "core/domain/board_order.h"

#include "core/domain/order.h"

namespace tavrin {

namespace {

// The latest time of a "ready" entry of the status history.
std::optional<QDateTime> _readyFrom(const Json& m) {
  const Json* history = jr::field(m, "statusHistory");
  if (!history || !history->is_array()) return std::nullopt;
  std::optional<QDateTime> latest;
  for (const Json& e : *history) {
    if (!e.is_object() || jr::textOr(e, {"status"}) != QLatin1String("ready")) continue;
    auto at = jr::time(e, {"at"});
    if (at && (!latest || *at > *latest)) latest = at;
  }
  return latest;
}

}  // namespace

BoardOrder BoardOrder::fromJson(const Json& m) {
  BoardOrder b;
  b.orderNumber = jr::textOr(m, {"orderNumber", "callout", "orderNum", "number", "code"}).trimmed();
  b.readyAt = jr::time(m, {"readyAt"});
  if (!b.readyAt) b.readyAt = _readyFrom(m);
  // A "createdAt" that does not parse leaves the time empty; "at" is only the fallback for a missing one.
  b.createdAt = jr::has(m, {"createdAt"}) ? jr::time(m, {"createdAt"}) : jr::time(m, {"at"});
  b.status = jr::textOr(m, {"status"}).toLower().trimmed();
  return b;
}

QString BoardOrder::callNumber() const { return shortRefOf(orderNumber); }

QDateTime BoardOrder::readyOrder() const {
  if (readyAt) return *readyAt;
  if (createdAt) return *createdAt;
  // Midnight on 1 January of the year 0 (year -1 in Qt's calendar, which has no year 0).
  return QDateTime(QDate(-1, 1, 1), QTime(0, 0));
}

bool BoardOrder::isPreparing() const {
  return status == QLatin1String("received") || status == QLatin1String("accepted") ||
         status == QLatin1String("preparing");
}

}  // namespace tavrin
