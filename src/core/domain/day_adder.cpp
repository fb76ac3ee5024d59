#include "core/domain/day_adder.h"

#include "core/domain/trading_day.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin {

namespace {

// Entries keyed by a text, kept in the order their keys were first met.
template <typename Entry>
class Tally {
 public:
  Entry& at(const QString& key) {
    auto it = index_.constFind(key);
    if (it != index_.cend()) return entries_[*it];
    index_.insert(key, entries_.size());
    entries_.push_back(Entry{key});
    return entries_.back();
  }
  // Sorted by `key`, largest first; entries with equal values keep the order they were met in.
  template <typename Key>
  std::vector<Entry> sortedBy(Key key) const {
    std::vector<Entry> out = entries_;
    std::stable_sort(out.begin(), out.end(), [&](const Entry& a, const Entry& b) { return key(a) > key(b); });
    return out;
  }

 private:
  QHash<QString, qsizetype> index_;
  std::vector<Entry> entries_;
};

struct Tender {
  QString method;
  double amount = 0;
  std::int64_t count = 0;
};

struct StaffEntry {
  QString name;
  std::int64_t orders = 0;
  std::int64_t items = 0;
  double revenue = 0;
};

struct Reason {
  QString reason;
  double amount = 0;
  std::int64_t count = 0;
  std::int64_t free = 0;
};

struct Top {
  QString name;
  std::int64_t qty = 0;
  double amount = 0;
};

struct Hour {
  std::int64_t orders = 0;
  std::int64_t items = 0;
  double revenue = 0;
};

bool hasVisible(const QString& s) { return !s.trimmed().isEmpty(); }

const Json& mapEntry(const Json& v, const char* what) {
  if (!v.is_object()) throw JsonError(std::string("an entry of \"") + what + "\" is not a map");
  return v;
}

QDateTime localOr(const std::optional<QDateTime>& t, const QDateTime& fallback) {
  return t ? t->toLocalTime() : fallback;
}

}  // namespace

Json addUpDay(const Json& sales, const QDateTime& dayGiven, int dayStartsAt, const QList<Order>& rung) {
  const QDateTime day = dayGiven.toLocalTime();
  if (!sales.is_null() && !sales.is_array()) throw JsonError("the sales are not a list");
  const int start = ((dayStartsAt % 24) + 24) % 24;
  const bool fromOrders = !rung.isEmpty();
  auto rowOf = [start](const QDateTime& t) { return ((t.time().hour() - start) % 24 + 24) % 24; };

  Tally<Tender> tenders;
  Tally<StaffEntry> staff;
  Tally<Reason> reasons;
  Tally<Top> top;
  Hour hours[24];
  std::vector<std::int64_t> sittings;
  std::int64_t orders = 0, items = 0, owedCount = 0;
  double rungTotal = 0, owed = 0, takings = 0, service = 0, tips = 0, discountTotal = 0;
  std::int64_t discountFree = 0;

  // 1. Bills.
  const Json empty = Json::array();
  for (const Json& raw : sales.is_array() ? sales : empty) {
    const Json& sale = mapEntry(raw, "sales");
    const QDateTime at = localOr(jr::time(sale, {"at"}), day);
    const double total = jr::numberOr(sale, {"total"}, 0);
    const double tip = jr::numberOr(sale, {"tip"}, 0);
    const double charge = jr::numberOr(sale, {"service"}, 0);
    const double discount = jr::numberOr(sale, {"discount"}, 0);

    if (discount > 0.005) {
      const QString given = jr::textOr(sale, {"discountReason"});
      const bool free = total <= 0.005;
      Reason& r = reasons.at(hasVisible(given) ? given : QStringLiteral("No reason given"));
      r.amount += discount;
      r.count += 1;
      if (free) r.free += 1;
      discountTotal += discount;
      if (free) discountFree += 1;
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
        billItems += qty;
      }
    }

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
      StaffEntry& s = staff.at(hasVisible(who) ? who : QStringLiteral("Unattributed"));
      s.orders += 1;
      s.items += billItems;
      s.revenue += total;
      Hour& h = hours[rowOf(at)];
      h.orders += 1;
      h.items += billItems;
      h.revenue += total;
    }

    // A table opened before its bill was settled sat for that long, under a minute too: it is a settled table
    // (0 minutes), not none.
    if (auto opened = jr::time(sale, {"openedAt"})) {
      const std::int64_t ms = opened->msecsTo(at);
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
    if (o.status == QLatin1String("cancelled") || o.status == QLatin1String("refunded")) continue;
    std::int64_t count = 0;
    for (const OrderItem& line : o.items) count += line.quantity;
    const QDateTime at = localOr(o.createdAt, day);
    Hour& h = hours[rowOf(at)];
    h.orders += 1;
    h.items += count;
    h.revenue += o.total;

    QString who = o.takenBy.value_or(QString()).trimmed();
    if (who.isEmpty()) who = o.deviceName.value_or(QString()).trimmed();
    if (who.isEmpty()) who = QStringLiteral("Unattributed");
    StaffEntry& s = staff.at(who);
    s.orders += 1;
    s.items += count;
    s.revenue += o.total;

    for (const OrderItem& line : o.items) {
      Top& t = top.at(line.name);
      t.qty += line.quantity;
      t.amount += line.subtotal;
    }
    orders += 1;
    items += count;
    rungTotal += o.total;
    if (o.paymentStatus != QLatin1String("paid")) {
      owed += o.total;
      owedCount += 1;
    }
  }

  // 3. and 4. Hour rows from the start hour, and the busiest of them.
  Json hourRows = Json::array();
  int busiest = 0;
  for (int i = 0; i < 24; ++i) {
    const int clock = (start + i) % 24;
    hourRows.push_back(Json{{"hour", QString::number(clock).rightJustified(2, QLatin1Char('0')).toStdString()},
                            {"orders", hours[i].orders},
                            {"items", hours[i].items},
                            {"revenue", hours[i].revenue}});
    if (hours[i].orders > hours[busiest].orders) busiest = i;
  }

  // 5. Sittings.
  Json sitting = nullptr;
  if (!sittings.empty()) {
    double sum = 0;
    for (auto m : sittings) sum += double(m);
    sitting = Json{{"minutes", std::int64_t(std::round(sum / double(sittings.size())))},
                   {"longest", *std::max_element(sittings.begin(), sittings.end())},
                   {"covers", std::int64_t(sittings.size())}};
  }

  // 6. Lists.
  Json tenderList = Json::array();
  for (const Tender& t : tenders.sortedBy([](const Tender& t) { return t.amount; }))
    tenderList.push_back(Json{{"method", t.method.toStdString()}, {"amount", t.amount}, {"count", t.count}});
  Json staffList = Json::array();
  for (const StaffEntry& s : staff.sortedBy([](const StaffEntry& s) { return s.orders; }))
    staffList.push_back(
        Json{{"name", s.name.toStdString()}, {"orders", s.orders}, {"items", s.items}, {"revenue", s.revenue}});
  Json reasonList = Json::array();
  for (const Reason& r : reasons.sortedBy([](const Reason& r) { return r.amount; }))
    reasonList.push_back(Json{
        {"reason", r.reason.toStdString()}, {"amount", r.amount}, {"count", r.count}, {"free", r.free}});
  Json topList = Json::array();
  for (const Top& t : top.sortedBy([](const Top& t) { return t.qty; }))
    topList.push_back(Json{{"name", t.name.toStdString()}, {"qty", t.qty}, {"amount", t.amount}});

  Json out = Json::object();
  out["day"] = trading_day::keyOf(day.date()).toStdString();
  out["orders"] = orders;
  out["items"] = items;
  out["rung"] = rungTotal;
  out["owed"] = owed;
  out["owedCount"] = owedCount;
  out["fromTheRoom"] = fromOrders;
  out["takings"] = takings;
  out["service"] = service;
  out["tips"] = tips;
  out["tenders"] = std::move(tenderList);
  out["staff"] = std::move(staffList);
  out["discounts"] = Json{{"total", discountTotal}, {"free", discountFree}, {"reasons", std::move(reasonList)}};
  out["sitting"] = std::move(sitting);
  out["hours"] = hourRows;
  out["busiest"] = hours[busiest].orders < 1 ? Json(nullptr) : hourRows[std::size_t(busiest)];
  out["top"] = std::move(topList);
  return out;
}

}  // namespace tavrin
