// The floor plan's tiles as an item model, brought in line row by row.
#include "floor/floor_grid.h"

#include <QColor>

namespace tavrin::floorplan {

namespace {

// Remembers the tiles' looks between builds and brings the model's rows in line with a new grid.
// During a build `lookOf` is asked for each row and collects looks and opening times in the `next`
// maps; `endBuild` must follow, as it turns those into what the coming build compares against. The
// finished rows go to `apply`, which matches them by key and announces each removal, move,
// insertion and update to the views. `data` then only reads from the held rows.
QColor colourOf(Argb c) { return QColor::fromRgba(c); }

// The numbers are written out rather than cast from the enum, so reordering `Mark` cannot change
// what the views read through `MarkRole`.
int markOf(TileLook::Mark m) {
  switch (m) {
    case TileLook::Mark::none: return 0;
    case TileLook::Mark::selected: return 1;
    case TileLook::Mark::unselected: return 2;
    case TileLook::Mark::paid: return 3;
  }
  return 0;
}

}  // namespace

std::int64_t TileLooks::openedMs(const TableTab& tab) {
  const std::optional<QDateTime>& at = tab.openedAt;
  if (!at || !at->isValid() || at->timeSpec() != Qt::LocalTime) return openedMsOf(at);
  // This is the wall clock as one number, used only to see whether the time has changed, not as an
  // epoch time. 12:05 adds 43,500,000 to the day's part.
  const std::int64_t wall = at->date().toJulianDay() * 86'400'000 + at->time().msecsSinceStartOfDay();
  auto it = opened_.constFind(tab.id);
  const std::int64_t ms = it != opened_.constEnd() && it->wall == wall ? it->ms : openedMsOf(at);
  // The reading is carried over even when it was reused; otherwise `endBuild` would drop it and
  // every second build would convert again.
  nextOpened_.insert(tab.id, Reading{wall, ms});
  return ms;
}

TileLook TileLooks::lookOf(const QString& key, const TileInput& in, std::int64_t nowMs) {
  const std::int64_t openedMs = in.tab ? this->openedMs(*in.tab) : 0;
  Inputs now;
  now.number = in.number;
  now.name = in.name;
  now.open = in.tab.has_value();
  now.openedMs = openedMs;
  // Only whole minutes are compared, not `nowMs`, so an open tile's look lasts until its minute
  // count changes. A free tile stays at 0 and does not age.
  now.minutes = now.open ? minutesOpen(openedMs, nowMs) : 0;
  now.due = in.due;
  if (in.tab) {
    now.paid = in.tab->paidAmount;
    now.tabNumber = in.tab->tableNumber;
    now.currency = in.tab->currency;
    now.payingStaff = in.tab->lockedByStaff;
  }
  now.compact = in.compact;
  now.mergeMode = in.mergeMode;
  now.selected = in.selected;
  now.group = in.group;
  now.groupColour = in.groupColour;
  // `tileLook` receives the whole of `in`, but only `Inputs` decides whether an old look still
  // holds. Anything more that the look comes to depend on must be added there too, or tiles would
  // keep outdated looks.
  if (auto it = last_.constFind(key); it != last_.constEnd() && it->inputs == now) {
    const TileLook look = it->look;
    next_.insert(key, *it);
    return look;
  }
  TileLook look = tileLook(in, openedMs, nowMs);
  next_.insert(key, Held{std::move(now), look});
  return look;
}

// Rows not asked for in this build are absent from the `next` maps and so disappear with the swap.
// The moved-from maps are assigned anew so that the next build starts empty.
void TileLooks::endBuild() {
  last_ = std::move(next_);
  next_ = {};
  next_.reserve(last_.size());
  opened_ = std::move(nextOpened_);
  nextOpened_ = {};
}

// The list is flat: a valid parent is itself a row and has no children.
int FloorGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant FloorGrid::data(const QModelIndex& index, int role) const {
  const TileRow* r = row(index.row());
  if (!r) return {};
  const TileLook& t = r->look;
  switch (role) {
    case NumberRole: return r->number;
    case TitleRole: return t.title;
    case OpenRole: return t.open;
    case MarkRole: return markOf(t.mark);
    case ChipRole: return t.chip;
    case ChipColourRole: return colourOf(t.chipColour);
    case Line1Role: return t.line1;
    case Line1ColourRole: return colourOf(t.line1Colour);
    case Line1LargeRole: return t.line1Large;
    case Line2Role: return t.line2;
    case Line2ColourRole: return colourOf(t.line2Colour);
    case SinceRole: return t.since;
    case PayingRole: return t.paying;
    case AccentRole: return colourOf(t.accent);
    case GroundRole: return colourOf(t.ground);
    case BorderRole: return colourOf(t.border);
    case BorderWidthRole: return t.borderWidth;
    case RadiusRole: return t.radius;
    case TabIdRole: return r->shownId();
    default: return {};
  }
}

QHash<int, QByteArray> FloorGrid::roleNames() const {
  return {{NumberRole, "number"},         {TitleRole, "title"},         {OpenRole, "open"},
          {MarkRole, "mark"},             {ChipRole, "chip"},           {ChipColourRole, "chipColour"},
          {Line1Role, "line1"},           {Line1ColourRole, "line1Colour"}, {Line1LargeRole, "line1Large"},
          {Line2Role, "line2"},           {Line2ColourRole, "line2Colour"}, {SinceRole, "since"},
          {PayingRole, "paying"},         {AccentRole, "accent"},       {GroundRole, "ground"},
          {BorderRole, "border"},         {BorderWidthRole, "borderWidth"}, {RadiusRole, "radius"},
          {TabIdRole, "tabId"}};
}

// Works in place and relies on unique keys. From rows A, B, C to C, A, D it removes B, moves C to
// the front, leaves A alone and inserts D, and so returns 3.
int FloorGrid::apply(QList<TileRow> next) {
  const int before = int(rows_.size());
  int changes = 0;
  QSet<QString> keys;
  for (const TileRow& r : next) keys.insert(r.key);
  // Going backwards keeps the positions still to be visited unaffected by a removal. Afterwards
  // every remaining row has its key somewhere in `next`.
  for (int i = int(rows_.size()) - 1; i >= 0; --i)
    if (!keys.contains(rows_[i].key)) {
      beginRemoveRows({}, i, i);
      rows_.removeAt(i);
      endRemoveRows();
      ++changes;
    }
  for (int i = 0; i < next.size(); ++i) {
    if (i < rows_.size() && rows_[i].key == next[i].key) {
      if (!(rows_[i] == next[i])) {
        rows_[i] = std::move(next[i]);
        Q_EMIT dataChanged(index(i), index(i));
        ++changes;
      }
      continue;
    }
    // Rows before `i` already match the new grid, so the key can only be found further down, and a
    // move always goes upwards.
    int at = -1;
    for (int j = i + 1; j < rows_.size(); ++j)
      if (rows_[j].key == next[i].key) {
        at = j;
        break;
      }
    if (at >= 0) {
      // Because the row moves up, the destination given to Qt is the final position; a downward
      // move would need one more.
      beginMoveRows({}, at, at, {}, i);
      rows_.move(at, i);
      endMoveRows();
      // A moved row may have a new look as well. That is announced separately but counted together
      // with the move as one change.
      if (!(rows_[i] == next[i])) {
        rows_[i] = std::move(next[i]);
        Q_EMIT dataChanged(index(i), index(i));
      }
    } else {
      beginInsertRows({}, i, i);
      rows_.insert(i, std::move(next[i]));
      endInsertRows();
    }
    ++changes;
  }
  // The size before and after is compared, so one row going and another coming sends no
  // `countChanged`.
  if (int(rows_.size()) != before) Q_EMIT countChanged();
  return changes;
}

}  // namespace tavrin::floorplan
