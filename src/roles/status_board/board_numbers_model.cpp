/*
 * Serves one column of call numbers to QML by role name and takes each new list through `sync`,
 * which changes the rows by key.
 */
#include "roles/status_board/board_numbers_model.h"

namespace tavrin {

QVariant BoardNumbersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Row& r = rows_[std::size_t(index.row())];
  switch (role) {
    case NumberRole: return r.number;
    case FreshRole: return r.fresh;
    case HeroRole: return r.hero;
    default: return {};
  }
}

QHash<int, QByteArray> BoardNumbersModel::roleNames() const {
  return {{NumberRole, "number"}, {FreshRole, "fresh"}, {HeroRole, "hero"}};
}

void BoardNumbersModel::sync(std::vector<Row> next) {
  // The call number is the key. For a row that stays, the second function names the roles that
  // differ, so a number that only stops being fresh reports `FreshRole` alone.
  syncRows(rows_, std::move(next), [](const Row& r) { return r.number; },
           [](const Row& a, const Row& b) {
             QList<int> roles;
             if (a.fresh != b.fresh) roles << FreshRole;
             if (a.hero != b.hero) roles << HeroRole;
             return roles;
           });
}

QStringList BoardNumbersModel::numbers() const {
  QStringList out;
  for (const Row& r : rows_) out << r.number;
  return out;
}

}  // namespace tavrin
