#include "ui/order_rules.h"

#include <QSet>
#include <algorithm>

namespace tavrin::order_rules {

namespace {

// Saved ids that are offered first, in saved order, then the rest of `ids` in their order.
QStringList placeFirst(const QStringList& saved, const QStringList& ids) {
  const QSet<QString> offered(ids.begin(), ids.end());
  QStringList out;
  QSet<QString> placed;
  for (const QString& id : saved) {
    if (offered.contains(id) && !placed.contains(id)) {
      out << id;
      placed.insert(id);
    }
  }
  for (const QString& id : ids) {
    if (!placed.contains(id)) {
      out << id;
      placed.insert(id);
    }
  }
  return out;
}

}  // namespace

QStringList arrange(const QStringList& saved, const QStringList& ids) {
  if (saved.isEmpty()) return ids;
  return placeFirst(saved, ids);
}

std::optional<Reordered> reorder(const QStringList& saved, const QStringList& ids, int from, int to) {
  if (from < 0 || from >= ids.size()) return std::nullopt;
  QStringList onScreen = ids;
  const QString id = onScreen.takeAt(from);
  onScreen.insert(std::clamp(to, 0, int(onScreen.size())), id);

  // The saved order, each id once, then the on-screen ids it lacks.
  QStringList merged;
  for (const QString& x : saved)
    if (!merged.contains(x)) merged << x;
  for (const QString& x : ids)
    if (!merged.contains(x)) merged << x;

  // Each entry that stands on screen now takes the next id of the new on-screen order; the others stay put.
  const QSet<QString> shown(ids.begin(), ids.end());
  int next = 0;
  for (QString& entry : merged) {
    if (shown.contains(entry) && next < onScreen.size()) entry = onScreen[next++];
  }
  return Reordered{onScreen, merged};
}

QStringList orderOf(const std::optional<QStringList>& pending, const QStringList& ids) {
  if (!pending) return ids;
  return placeFirst(*pending, ids);
}

std::optional<QStringList> moved(const QStringList& shown, int from, int to) {
  if (from < 0 || to < 0 || from >= shown.size() || to >= shown.size()) return std::nullopt;
  QStringList out = shown;
  out.move(from, to);
  return out;
}

}  // namespace tavrin::order_rules
