// The till layout's held and the changes a save sends.
#include "roles/terminal/rules/till_layout_rules.h"

#include <algorithm>

namespace tavrin::till_layout {

// Sorts pointers rather than categories, so nothing but the ids is copied. A slot that no category
// holds gives an empty list.
QStringList in(const QList<Category>& categories, const QString& slot) {
  std::vector<const Category*> found;
  for (const Category& c : categories)
    if (c.posSlot == slot) found.push_back(&c);
  // Orders 2, 0, 0 for a, b, c give b, c, a: b stays ahead of c only because the sort is stable.
  std::stable_sort(found.begin(), found.end(),
                   [](const Category* a, const Category* b) { return a->posOrder < b->posOrder; });
  QStringList out;
  for (const Category* c : found) out << c->id;
  return out;
}

// The id goes out before the slot is counted, so a full slot can move its own chip to the end: 20
// drop to 19, then back to 20.
Slots place(Slots held, const QString& id, const std::optional<QString>& slot) {
  held.top.removeAll(id);
  held.side.removeAll(id);
  if (slot == QStringLiteral("top") && held.top.size() < kSlotLimit) held.top << id;
  if (slot == QStringLiteral("side") && held.side.size() < kSlotLimit) held.side << id;
  return held;
}

bool accepts(const QStringList& zone, const QString& id) { return zone.size() < kSlotLimit || zone.contains(id); }

std::vector<Change> changes(const QList<Category>& categories, const Slots& held) {
  std::vector<Change> out;
  for (const Category& c : categories) {
    std::optional<QString> slot;
    int order = 0;
    if (const auto i = held.top.indexOf(c.id); i >= 0) {
      slot = QStringLiteral("top");
      order = int(i);
    } else if (const auto j = held.side.indexOf(c.id); j >= 0) {
      slot = QStringLiteral("side");
      order = int(j);
    }
    // An empty slot name counts as none, matching a category in neither list. Such a category is
    // still sent, with place 0, when its stored place is 3.
    const std::optional<QString> present =
        c.posSlot.isEmpty() ? std::nullopt : std::optional<QString>(c.posSlot);
    if (slot != present || order != c.posOrder) out.push_back(Change{c.id, slot, order});
  }
  return out;
}

}  // namespace tavrin::till_layout
