/*
 * Adds a day up in one pass over the bills and one over the rung orders, then writes the totals as
 * a map. Takings, service, tips, tenders, discounts and sittings come from the bills in every
 * case. Orders, items, staff, hours and top items come from the rung orders when there are some,
 * otherwise from the bills, so that no sale is counted from both sources. The counters live only
 * for the length of the call.
 */
#include "core/domain/day_adder.h"

#include "core/domain/day_tally.h"
#include "core/domain/trading_day.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin {

namespace {

using namespace day_tally;

bool hasVisible(const QString& s) { return !s.trimmed().isEmpty(); }

// `what` names the list in the error text, so a bad entry can be traced to sales, items or
// payments.
const Json& mapEntry(const Json& v, const char* what) {
  if (!v.is_object()) throw JsonError(std::string("an entry of \"") + what + "\" is not a map");
  return v;
}

// The fallback is returned as it is, so callers must pass a time that is already local.
QDateTime localOr(const std::optional<QDateTime>& t, const QDateTime& fallback) {
  return t ? t->toLocalTime() : fallback;
}

}  // namespace

Json addUpDay(const Json& sales, const QDateTime& dayGiven, int dayStartsAt, const QList<Order>& rung) {
  const QDateTime day = dayGiven.toLocalTime();
  if (!sales.is_null() && !sales.is_array()) throw JsonError("the sales are not a list");
  const bool fromOrders = !rung.isEmpty();

  Tally<Tender> tenders;
  Tally<Staff> staff;
  Discounts discounts;
  Tally<Top> top;
  Hours hours(dayStartsAt);
  std::vector<std::int64_t> sittings;
  std::int64_t orders = 0, items = 0, owedCount = 0;
  double rungTotal = 0, owed = 0, takings = 0, service = 0, tips = 0;

  // 1. Bills.
  const Json empty = Json::array();
  // Null sales run the loop over the empty list; `empty` is a named variable because the loop
  // holds a reference to it.
  for (const Json& raw : sales.is_array() ? sales : empty) {
    const Json& sale = mapEntry(raw, "sales");
    const QDateTime at = localOr(jr::time(sale, {"at"}), day);
    const double total = jr::numberOr(sale, {"total"}, 0);
    const double tip = jr::numberOr(sale, {"tip"}, 0);
    const double charge = jr::numberOr(sale, {"service"}, 0);
    const double discount = jr::numberOr(sale, {"discount"}, 0);

    // Half a hundredth is the tolerance for zero in sums of doubles. A bill with discount 8.00 and
    // total 0.00 counts as made free; with total 2.00 it is only discounted.
    if (discount > 0.005) {
      const QString given = jr::textOr(sale, {"discountReason"});
      discounts.add(hasVisible(given) ? given : QStringLiteral("No reason given"), discount, total <= 0.005);
    }

    std::int64_t billItems = 0;
    if (const Json* lines = jr::list(sale, {"items"})) {
      for (const Json& rawLine : *lines) {
        const Json& line = mapEntry(rawLine, "items");
        const std::int64_t qty = jr::integerOr(line, {"qty"}, 0);
        const double subtotal = jr::numberOr(line, {"subtotal"}, 0);
        if (!fromOrders) {
          Top& t = top.at(jr::textOr(line, {"name"}));
          t.qty += qty;
          t.amount += subtotal;
        }
        // Summed in both modes but used only when the bills supply the order figures.
        billItems += qty;
      }
    }

    // Not tied to `fromOrders`, because tenders have no other source than the bills. A bill split
    // over two payments adds one to the count of each method.
    if (const Json* pays = jr::list(sale, {"payments"})) {
      for (const Json& rawPay : *pays) {
        const Json& pay = mapEntry(rawPay, "payments");
        const double amount = jr::numberOr(pay, {"amount"}, 0);
        Tender& t = tenders.at(jr::textOr(pay, {"method"}));
        t.amount += amount;
        t.count += 1;
      }
    }

    if (!fromOrders) {
      const QString who = jr::textOr(sale, {"staff"});
      countOrder(staff.at(hasVisible(who) ? who : QStringLiteral("Unattributed")), billItems, total);
      countOrder(hours.at(at), billItems, total);
    }

    // A table opened before its bill was settled sat for that long, under a minute too: it is a settled table
    // (0 minutes), not none.
    if (auto opened = jr::time(sale, {"openedAt"})) {
      const std::int64_t ms = opened->msecsTo(at);
      // Division drops the seconds: 59 s gives 0 minutes and still counts. The test on `ms` is
      // needed because -30 s would also give 0. Sittings of 480 minutes (eight hours) or more are
      // left out.
      const std::int64_t minutes = ms / 60000;
      if (ms > 0 && minutes < 480) sittings.push_back(minutes);
    }

    takings += total;
    service += charge;
    tips += tip;
    if (!fromOrders) {
      items += billItems;
      orders += 1;
    }
  }

  // 2. Orders rung in the span.
  for (const Order& o : rung) {
    // Skipped before any counter is touched, so these orders appear in no figure, not even the
    // amount owed.
    if (o.status == QLatin1String("cancelled") || o.status == QLatin1String("refunded")) continue;
    std::int64_t count = 0;
    // The quantities are summed first because both the hour row and the staff entry need the
    // finished count.
    for (const OrderItem& line : o.items) count += line.quantity;
    countOrder(hours.at(localOr(o.createdAt, day)), count, o.total);

    // Credited to the person who took the order, then to the device, and only then to the shared
    // "Unattributed" entry.
    QString who = o.takenBy.value_or(QString()).trimmed();
    if (who.isEmpty()) who = o.deviceName.value_or(QString()).trimmed();
    if (who.isEmpty()) who = QStringLiteral("Unattributed");
    countOrder(staff.at(who), count, o.total);

    for (const OrderItem& line : o.items) {
      // The reference holds only until the next `at`, which may grow the tally's storage and move
      // its entries.
      Top& t = top.at(line.name);
      t.qty += line.quantity;
      t.amount += line.subtotal;
    }
    orders += 1;
    items += count;
    rungTotal += o.total;
    // Any status other than "paid" owes the order's whole total; no part payment is taken off.
    if (o.paymentStatus != QLatin1String("paid")) {
      owed += o.total;
      owedCount += 1;
    }
  }

  // 3. Sittings.
  Json sitting = nullptr;
  if (!sittings.empty()) {
    double sum = 0;
    for (auto m : sittings) sum += double(m);
    // The mean is rounded to whole minutes, halves upwards: sittings of 40 and 45 give 42.5,
    // written as 43.
    sitting = Json{{"minutes", std::int64_t(std::round(sum / double(sittings.size())))},
                   {"longest", *std::max_element(sittings.begin(), sittings.end())},
                   {"covers", std::int64_t(sittings.size())}};
  }

  Json out = Json::object();
  out["day"] = trading_day::keyOf(day.date()).toStdString();
  out["orders"] = orders;
  out["items"] = items;
  // This and the two owed figures stay 0 when the order figures come from the bills.
  out["rung"] = rungTotal;
  out["owed"] = owed;
  out["owedCount"] = owedCount;
  out["fromTheRoom"] = fromOrders;
  out["takings"] = takings;
  out["service"] = service;
  out["tips"] = tips;
  out["tenders"] = tenderList(tenders);
  out["staff"] = staffList(staff);
  out["discounts"] = discounts.toJson();
  out["sitting"] = std::move(sitting);
  out["hours"] = hours.rows();
  out["busiest"] = hours.busiest();
  out["top"] = topList(top);
  return out;
}

}  // namespace tavrin
