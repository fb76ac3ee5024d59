#pragma once
// The ordering rules of till customisation and menu arranging: a row of parts (or tiles) is shown in a saved or
// pending order, and moving one part rewrites that order without losing the parts that are not on screen now.
// Plain lists of ids in, plain lists out.

#include <QStringList>
#include <optional>

namespace tavrin::order_rules {

// The ids in the saved order: first every saved id that is offered now, in the saved order, then every offered id
// not placed yet, in the order offered. An empty saved order leaves `ids` unchanged. Ids offered twice are kept
// once, at their first place.
QStringList arrange(const QStringList& saved, const QStringList& ids);

struct Reordered {
  QStringList onScreen;  // the new order of `ids`
  QStringList saved;     // the new saved order (ids not on screen keep their places)
};

// Moves the id at `from` of the on-screen `ids` to `to` (clamped to the list) and merges the result into the
// saved order; none when `from` lies outside `ids`.
std::optional<Reordered> reorder(const QStringList& saved, const QStringList& ids, int from, int to);

// Menu arranging: the ids as the screen shows them with a pending order (none: `ids` unchanged).
QStringList orderOf(const std::optional<QStringList>& pending, const QStringList& ids);

// Menu arranging: `shown` with the id at `from` moved to `to`; none unless both lie within `shown`.
std::optional<QStringList> moved(const QStringList& shown, int from, int to);

}  // namespace tavrin::order_rules
