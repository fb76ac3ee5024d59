/*
 * Holds the counting rules behind the day report and writes each counter as JSON. Callers first
 * feed the tallies, discounts and hour rows, then ask for the lists, which are sorted copies, so
 * writing a list leaves the counters unchanged.
 */
#include "core/domain/day_tally.h"

namespace tavrin::day_tally {

// Each discount is added to its reason and to the overall figures together, so the totals match
// the sum of the reasons.
void Discounts::add(const QString& reason, double amount, bool madeFree) {
  Reason& r = reasons.at(reason);
  r.amount += amount;
  r.count += 1;
  total += amount;
  if (madeFree) {
    r.free += 1;
    free += 1;
  }
}

Json Discounts::toJson() const {
  Json list = Json::array();
  for (const Reason& r : reasons.sortedBy([](const Reason& r) { return r.amount; }))
    list.push_back(Json{{"reason", jr::ss(r.reason)}, {"amount", r.amount}, {"count", r.count}, {"free", r.free}});
  return Json{{"total", total}, {"free", free}, {"reasons", std::move(list)}};
}

// The second modulo brings negative hours into range: -1 becomes 23, and 25 becomes 1.
Hours::Hours(int start) : start_(((start % 24) + 24) % 24) {}

// With a start of 5, a sale at 03:20 gives 3 - 5 = -2 and lands in row 22, near the end of the
// trading day.
Hour& Hours::at(const QDateTime& local) { return rows_[((local.time().hour() - start_) % 24 + 24) % 24]; }

Json Hours::row(int i) const {
  // The reverse of `at`: row 22 with a start of 5 is 27 % 24, written "03".
  const int clock = (start_ + i) % 24;
  return Json{{"hour", jr::ss(QString::number(clock).rightJustified(2, QLatin1Char('0')))},
              {"orders", rows_[i].orders},
              {"items", rows_[i].items},
              {"revenue", rows_[i].revenue}};
}

Json Hours::rows() const {
  Json out = Json::array();
  for (int i = 0; i < 24; ++i) out.push_back(row(i));
  return out;
}

Json Hours::busiest() const {
  int best = 0;
  // Only a strictly larger count replaces the best, so a tie goes to the row nearer the start
  // hour.
  for (int i = 1; i < 24; ++i)
    if (rows_[i].orders > rows_[best].orders) best = i;
  return rows_[best].orders < 1 ? Json(nullptr) : row(best);
}

Json tenderList(const Tally<Tender>& tenders) {
  Json out = Json::array();
  for (const Tender& t : tenders.sortedBy([](const Tender& t) { return t.amount; }))
    out.push_back(Json{{"method", jr::ss(t.method)}, {"amount", t.amount}, {"count", t.count}});
  return out;
}

Json staffList(const Tally<Staff>& staff) {
  Json out = Json::array();
  for (const Staff& s : staff.sortedBy([](const Staff& s) { return s.orders; }))
    out.push_back(Json{{"name", jr::ss(s.name)}, {"orders", s.orders}, {"items", s.items}, {"revenue", s.revenue}});
  return out;
}

Json topList(const Tally<Top>& top) {
  Json out = Json::array();
  for (const Top& t : top.sortedBy([](const Top& t) { return t.qty; }))
    out.push_back(Json{{"name", jr::ss(t.name)}, {"qty", t.qty}, {"amount", t.amount}});
  return out;
}

}  // namespace tavrin::day_tally
