#pragma once
// A small map that keeps its keys in the order they were first put in (a key put in again keeps its place), as
// the stored and sent forms of the table store's maps do. Lookups go through a hash; removal is linear, which
// suits maps of a shop's tables.

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace tavrin::tables {

template <typename T>
class OrderedMap {
 public:
  using Entry = std::pair<QString, T>;

  bool contains(const QString& key) const { return index_.contains(key); }
  const T* find(const QString& key) const {
    auto it = index_.constFind(key);
    return it == index_.constEnd() ? nullptr : &entries_[*it].second;
  }
  T* find(const QString& key) {
    auto it = index_.constFind(key);
    return it == index_.constEnd() ? nullptr : &entries_[*it].second;
  }
  T value(const QString& key, T fallback = T()) const {
    const T* v = find(key);
    return v ? *v : fallback;
  }
  // Puts a value under the key, at the end when the key is new.
  T& put(const QString& key, T value) {
    if (T* held = find(key)) {
      *held = std::move(value);
      return *held;
    }
    index_.insert(key, int(entries_.size()));
    entries_.emplace_back(key, std::move(value));
    return entries_.back().second;
  }
  // The value under the key, made empty first when absent.
  T& at(const QString& key) {
    if (T* held = find(key)) return *held;
    return put(key, T());
  }
  // Removes the key; true when it was there. The value is handed out through `out` when given.
  bool remove(const QString& key, T* out = nullptr) {
    auto it = index_.constFind(key);
    if (it == index_.constEnd()) return false;
    const int at = *it;
    if (out) *out = std::move(entries_[at].second);
    entries_.erase(entries_.begin() + at);
    rebuild();
    return true;
  }
  void clear() {
    entries_.clear();
    index_.clear();
  }
  bool empty() const { return entries_.empty(); }
  int size() const { return int(entries_.size()); }
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }

 private:
  void rebuild() {
    index_.clear();
    for (int i = 0; i < int(entries_.size()); ++i) index_.insert(entries_[i].first, i);
  }

  std::vector<Entry> entries_;
  QHash<QString, int> index_;
};

}  // namespace tavrin::tables
