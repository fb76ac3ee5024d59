#pragma once
// A list model whose rows keep who they are from one list to the next. `syncRows` moves the model from its rows to
// the next list: the rows whose key left are removed, the new ones inserted where they stand and only the rows that
// differ changed, so a view keeps every delegate that still shows (and its place) and builds only the new ones. When
// the kept rows come in another order, two rows share a key, or the rows removed and inserted lie in more than a few
// runs (each run costs a view a pass of its own), the model is reset instead.
//
// `syncInPlace` is the other way, for a long list whose rows have nothing of their own beyond what they show (a grid
// of tiles): each row takes the next list's row at its place, only the rows that differ are changed (in runs), and
// the rows past the shorter list are inserted or removed at the end, so a view builds no delegate it has already.
//
// A model keeps its rows in a std::vector of a row type with `operator==`, names its roles and answers `data`;
// `count` is its number of rows. A model that can tell which roles of a kept row differ hands `syncRows` a
// `rolesOf(before, after)`: a changed row then tells the views those roles only, so a delegate re-evaluates only the
// bindings that read them (none given: every role).

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrin {

class KeyedRowsModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : count(); }
  virtual int count() const = 0;

 Q_SIGNALS:
  void countChanged();

 protected:
  // More runs of rows removed and inserted than this: the model is reset instead.
  static constexpr int kMaxRuns = 16;
  // Every role of a changed row.
  struct AllRoles {
    template <typename Row>
    QList<int> operator()(const Row&, const Row&) const {
      return {};
    }
  };
  template <typename Row, typename KeyOf, typename RolesOf = AllRoles>
  void syncRows(std::vector<Row>& rows, std::vector<Row> next, KeyOf keyOf, RolesOf rolesOf = {});
  template <typename Row>
  void syncInPlace(std::vector<Row>& rows, std::vector<Row> next);
};

template <typename Row>
void KeyedRowsModel::syncInPlace(std::vector<Row>& rows, std::vector<Row> next) {
  const std::size_t before = rows.size();
  const std::size_t shared = std::min(before, next.size());
  for (std::size_t i = 0; i < shared;) {
    if (rows[i] == next[i]) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    for (; i < shared && !(rows[i] == next[i]); ++i) rows[i] = std::move(next[i]);
    Q_EMIT dataChanged(index(int(first)), index(int(i) - 1));
  }
  if (next.size() > before) {
    beginInsertRows(QModelIndex(), int(before), int(next.size()) - 1);
    rows.insert(rows.end(), std::make_move_iterator(next.begin() + std::ptrdiff_t(before)),
                std::make_move_iterator(next.end()));
    endInsertRows();
  } else if (next.size() < before) {
    beginRemoveRows(QModelIndex(), int(next.size()), int(before) - 1);
    rows.erase(rows.begin() + std::ptrdiff_t(next.size()), rows.end());
    endRemoveRows();
  }
  if (rows.size() != before) Q_EMIT countChanged();
}

template <typename Row, typename KeyOf, typename RolesOf>
void KeyedRowsModel::syncRows(std::vector<Row>& rows, std::vector<Row> next, KeyOf keyOf, RolesOf rolesOf) {
  using Key = std::decay_t<decltype(keyOf(next.front()))>;
  const std::size_t before = rows.size();
  QHash<Key, int> nextAt;
  nextAt.reserve(qsizetype(next.size()));
  for (std::size_t i = 0; i < next.size(); ++i) nextAt.insert(keyOf(next[i]), int(i));
  auto reset = [&] {
    beginResetModel();
    rows = std::move(next);
    endResetModel();
    if (rows.size() != before) Q_EMIT countChanged();
  };
  if (std::size_t(nextAt.size()) != next.size()) {
    reset();
    return;
  }
  // Which rows stay (by their place before) and which of the next list's rows are kept ones (by their place in it).
  std::vector<char> stays(rows.size(), 0), kept(next.size(), 0);
  int lastAt = -1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto at = nextAt.constFind(keyOf(rows[i]));
    if (at == nextAt.constEnd()) continue;
    if (*at < lastAt || kept[std::size_t(*at)]) {
      reset();
      return;
    }
    lastAt = *at;
    stays[i] = 1;
    kept[std::size_t(*at)] = 1;
  }
  // Many scattered runs cost a view more than building its delegates again.
  int runs = 0;
  bool inRun = false;
  for (const char s : stays) {
    const bool leaves = !s;
    if (leaves && !inRun) ++runs;
    inRun = leaves;
  }
  inRun = false;
  for (const char k : kept) {
    const bool comes = !k;
    if (comes && !inRun) ++runs;
    inRun = comes;
  }
  if (runs > kMaxRuns) {
    reset();
    return;
  }
  // The rows that left, from the back in runs.
  for (int i = int(rows.size()) - 1; i >= 0;) {
    if (stays[std::size_t(i)]) {
      --i;
      continue;
    }
    const int last = i;
    while (i > 0 && !stays[std::size_t(i - 1)]) --i;
    beginRemoveRows(QModelIndex(), i, last);
    rows.erase(rows.begin() + i, rows.begin() + last + 1);
    endRemoveRows();
    --i;
  }
  // The new rows where they stand, in runs, and the kept rows that differ. A kept row equal to the next one takes
  // the next one's copy without a word: a list made of the same shared values then compares in a step next time.
  for (std::size_t i = 0; i < next.size();) {
    if (kept[i]) {
      if (!(rows[i] == next[i])) {
        const QList<int> roles = rolesOf(rows[i], next[i]);
        rows[i] = std::move(next[i]);
        Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
      } else {
        rows[i] = std::move(next[i]);
      }
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < next.size() && !kept[j]) ++j;
    beginInsertRows(QModelIndex(), int(i), int(j) - 1);
    rows.insert(rows.begin() + std::ptrdiff_t(i), std::make_move_iterator(next.begin() + std::ptrdiff_t(i)),
                std::make_move_iterator(next.begin() + std::ptrdiff_t(j)));
    endInsertRows();
    i = j;
  }
  if (rows.size() != before) Q_EMIT countChanged();
}

}  // namespace tavrin
