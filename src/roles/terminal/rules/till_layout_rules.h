#pragma once
// The till layout's rules: which categories stand in the sell screen's top strip and side column, moving one in or
// out, and the changes a save sends.

#include "core/domain/menu.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavrin::till_layout {

inline constexpr int kSlotLimit = 20;

// The ids of the categories whose slot is `slot`, by ascending place (menu order among equals).
QStringList in(const QList<Category>& categories, const QString& slot);

// The two slots' ids.
struct Slots {
  QStringList top;
  QStringList side;
  bool operator==(const Slots&) const = default;
};
// `id` out of both slots, then at the end of `slot` ("top" or "side") when it holds fewer than 20; none: the pool.
Slots place(Slots held, const QString& id, const std::optional<QString>& slot);
// A zone takes a drop while it held fewer than 20 chips, or when the chip is already in it.
bool accepts(const QStringList& zone, const QString& id);

// One category's new slot and place, as the save sends it.
struct Change {
  QString id;
  std::optional<QString> slot;  // none: on neither
  int order = 0;
  bool operator==(const Change&) const = default;
};
// The changes in menu order: only categories whose slot or place differs from what the menu holds.
std::vector<Change> changes(const QList<Category>& categories, const Slots& held);

}  // namespace tavrin::till_layout
