#pragma once
// The day report's counters, shared by every place that adds a day up (the day adder over a till's bills and rung
// orders, and the shop hub's orders laid over a report map): entries keyed by a text in the order first met, the
// tenders, the staff, the discount reasons, the top items and the 24 hour rows, and the report's lists written from
// them. Money is summed as given, never rounded here.

#include "core/domain/json.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tavrin::day_tally {

// Entries keyed by a text, kept in the order their keys were first met.
template <typename Entry>
class Tally {
 public:
  Entry& at(const QString& key) {
    auto it = index_.constFind(key);
    if (it != index_.cend()) return entries_[std::size_t(*it)];
    index_.insert(key, qsizetype(entries_.size()));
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

struct Staff {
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

// One order (or bill) of `items` items worth `revenue`, counted on a person's entry or an hour row.
template <typename Entry>
void countOrder(Entry& entry, std::int64_t items, double revenue) {
  entry.orders += 1;
  entry.items += items;
  entry.revenue += revenue;
}

// The discounts given: their total, how many made the order free, and the reasons in the order first met.
struct Discounts {
  double total = 0;
  std::int64_t free = 0;
  Tally<Reason> reasons;

  // A discount of `amount` under `reason`; `madeFree` when it left nothing to pay.
  void add(const QString& reason, double amount, bool madeFree);
  // {"total", "free", "reasons": [{"reason", "amount", "count", "free"}], largest amount first}.
  Json toJson() const;
};

// The 24 hour rows from the clock hour `start` (taken modulo 24).
class Hours {
 public:
  explicit Hours(int start);
  // The row of a local time.
  Hour& at(const QDateTime& local);
  // [{"hour": "HH", "orders", "items", "revenue"}] from the start hour.
  Json rows() const;
  // The first row with the most orders, as `rows()` writes it; null when no hour has one.
  Json busiest() const;

 private:
  Json row(int i) const;

  int start_;
  Hour rows_[24];
};

// [{"method", "amount", "count"}], largest amount first.
Json tenderList(const Tally<Tender>& tenders);
// [{"name", "orders", "items", "revenue"}], most orders first.
Json staffList(const Tally<Staff>& staff);
// [{"name", "qty", "amount"}], most sold first.
Json topList(const Tally<Top>& top);

}  // namespace tavrin::day_tally
