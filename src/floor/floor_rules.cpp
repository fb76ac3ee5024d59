// The floor plan's rules: keys, grid entries, group colours, tile sizes, taps, second parties, strips and tiles.
#include "floor/floor_rules.h"

#include "core/domain/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavrin::floorplan {

namespace {

// Stored table definitions and open tabs become here what the floor plan draws and what a tap
// does. Tab lookup, group keys and the grid match tables through tableKey, so case and outer
// spaces don't matter to them. tabByKey picks one tab for each key, gridEntries puts its index on
// a tile, shownTab falls back to a merge group's members, and tileLook makes texts and colours of
// the result. The indices point into the tab list passed in and hold only while it is unchanged.
// GroupColours alone keeps state between calls: keepOnly must run for ended groups to free their
// palette slots.
const QString kTablePrefix = QStringLiteral("TABLE ");

// The member's channel `shift` of `c`.
int channel(Argb c, int shift) { return int((c >> shift) & 0xFFu); }

// Each channel, alpha included, is blended and rounded by itself. Halfway from green to amber the
// red channel goes from 22 to 217, so 119.5 becomes 120.
Argb blend(Argb a, Argb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  Argb out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const double v = channel(a, shift) + (channel(b, shift) - channel(a, shift)) * t;
    out |= Argb(std::clamp(int(std::lround(v)), 0, 255)) << shift;
  }
  return out;
}

constexpr Argb kGreen = 0xFF16A34A;
constexpr Argb kAmber = 0xFFD97706;
constexpr Argb kRed = 0xFFB91C1C;
constexpr Argb kPaidGreen = 0xFF2E7D32;
constexpr Argb kFreeGrey = 0xFFB6B0A4;
constexpr Argb kFreeGround = 0xFFFAF8F4;
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kPaleGreen = 0xFFE8F5E9;
constexpr Argb kPaleAmber = 0xFFFEF3C7;
constexpr Argb kSelectedBorder = 0xFFFF8F00;
constexpr Argb kFreeCompactBorder = 0xFFD6D3CE;
constexpr Argb kGrey = 0xFF6B7280;
constexpr Argb kDarkGreen = 0xFF1B5E20;

}  // namespace

QString tableKey(const QString& number) { return number.trimmed().toUpper(); }

// Sorting makes the key independent of the order of the members: "t2 ", "T1" and "T1", "T2" both
// give "T1+T2".
QString groupKey(const QStringList& members) {
  QStringList keys;
  for (const QString& m : members) keys << tableKey(m);
  keys.sort();
  return keys.join(QLatin1Char('+'));
}

QString groupText(const QStringList& members) {
  QStringList sorted;
  for (const QString& m : members) sorted << m.trimmed();
  // The order is that of text, not of numbers: members 2 and 10 read "10 + 2".
  sorted.sort();
  return sorted.join(QStringLiteral(" + "));
}

QList<TableDef> defsOf(const std::vector<Json>& stored) {
  QList<TableDef> out;
  for (const Json& d : stored) {
    if (!d.is_object()) continue;
    TableDef def;
    def.number = jr::textOr(d, {"number"});
    if (def.number.isEmpty()) continue;
    def.name = jr::textOr(d, {"name"});
    def.room = jr::textOr(d, {"room"});
    // Seats stay unset, rather than 0, when the field is missing or isn't a number.
    if (const Json* seats = jr::field(d, "seats"); seats && seats->is_number())
      def.seats = jr::clampToInt(seats->get<double>());
    out.push_back(std::move(def));
  }
  return out;
}

QStringList roomsOf(const QList<TableDef>& defs) {
  QStringList rooms;
  for (const TableDef& d : defs)
    if (const QString room = d.room.trimmed(); !room.isEmpty() && !rooms.contains(room)) rooms << room;
  rooms.sort();
  return rooms;
}

QHash<QString, int> tabByKey(const QList<TableTab>& tabs) {
  QHash<QString, int> held;
  for (int i = 0; i < tabs.size(); ++i) {
    const QString key = tableKey(tabs[i].tableNumber);
    const auto at = held.constFind(key);
    // With paid amounts 5, 20 and 20 the third tab is kept; a plain > would keep the second.
    if (at == held.constEnd() || tabs[i].paidAmount >= tabs[*at].paidAmount) held.insert(key, i);
  }
  return held;
}

QList<GridEntry> gridEntries(const QList<TableTab>& tabs, const QList<TableDef>& defs,
                             const std::optional<QString>& room) {
  const QHash<QString, int> byKey = tabByKey(tabs);
  // The known keys are gathered from all rooms before the filter below. Otherwise a tab at a table
  // of another room would be listed as one at an undefined table.
  QSet<QString> defined;
  for (const TableDef& d : defs) {
    const QString key = tableKey(d.number);
    defined.insert(key);
    defined.insert(kTablePrefix + key);
  }
  QList<GridEntry> out;
  for (const TableDef& d : defs) {
    if (room && d.room.trimmed() != *room) continue;
    const QString key = tableKey(d.number);
    GridEntry e{d.name, d.number, std::nullopt, true};
    if (const auto at = byKey.constFind(key); at != byKey.constEnd()) e.tab = *at;
    else if (const auto prefixed = byKey.constFind(kTablePrefix + key); prefixed != byKey.constEnd()) e.tab = *prefixed;
    out.push_back(std::move(e));
  }
  // This runs over the tabs themselves, not over byKey, so two tabs at one undefined table give
  // two tiles, while a defined table's tile carries a single tab.
  for (int i = 0; i < tabs.size(); ++i)
    if (!defined.contains(tableKey(tabs[i].tableNumber))) out.push_back(GridEntry{QString(), tabs[i].tableNumber, i, false});
  return out;
}

std::optional<int> shownTab(const GridEntry& entry, const QStringList& group, const QHash<QString, int>& byKey) {
  if (entry.tab) return entry.tab;
  // Members without a tab are passed over: in a group 1, 2, 3 where only 2 and 3 have tabs, the
  // free tile 1 shows the tab of 2.
  for (const QString& member : group) {
    const QString key = tableKey(member);
    if (const auto at = byKey.constFind(key); at != byKey.constEnd()) return *at;
    if (const auto prefixed = byKey.constFind(kTablePrefix + key); prefixed != byKey.constEnd()) return *prefixed;
  }
  return std::nullopt;
}

// Groups that stay keep their index, so their colour doesn't change when another group ends. The
// erased ones leave their index free for indexFor.
void GroupColours::keepOnly(const QSet<QString>& live) {
  for (auto it = indexOf_.begin(); it != indexOf_.end();) {
    if (live.contains(it.key())) ++it;
    else it = indexOf_.erase(it);
  }
}

int GroupColours::indexFor(const QString& key) {
  if (const auto at = indexOf_.constFind(key); at != indexOf_.constEnd()) return *at;
  // With indices 0 and 2 held, a new group gets 1. When none is free, index stays 0 and is stored
  // too, so that group shares the colour and keeps it even after other slots free up.
  QSet<int> held;
  for (int index : std::as_const(indexOf_)) held.insert(index);
  int index = 0;
  for (int i = 0; i < int(kGroupPalette.size()); ++i)
    if (!held.contains(i)) {
      index = i;
      break;
    }
  indexOf_.insert(key, index);
  return index;
}

CellExtent cellExtent(double screenWidth) {
  // A width that isn't finite counts as 0, so the divisions and the conversion to int below stay
  // defined.
  const double w = std::isfinite(screenWidth) ? std::max(screenWidth, 0.0) : 0.0;
  // A window too narrow for five tiles still draws one column of the narrowest tile.
  const double widest = w >= 600 ? 160 : std::max((w - 76) / 5, 24.0);
  // At least one tile's width is kept: at 50 px the margins would leave 22, so room becomes 24 and
  // one column of 24 px results.
  const double room = std::max(w - 28, widest);
  CellExtent e;
  // The small subtraction keeps a quotient that rounding left a hair above a whole number from
  // adding a column. At 1000 px, 972 / 172 is about 5.65, which gives 6 columns of (972 - 60) / 6
  // = 152 px.
  e.columns = std::max(1, int(std::ceil(room / (widest + 12) - 1e-9)));
  e.width = std::max((room - 12.0 * (e.columns - 1)) / e.columns, 1.0);
  e.height = e.width / 1.12;
  return e;
}

// Picking is tested before merge mode, and both before the tab, so in either mode a tap neither
// opens a bill nor a new tab.
TapAction tapActionFor(bool picking, bool mergeMode, bool hasShownTab) {
  if (picking) return TapAction::pick;
  if (mergeMode) return TapAction::toggleSelection;
  return hasShownTab ? TapAction::openBill : TapAction::open;
}

QString baseOf(const QString& number) {
  // Only unaccented Latin letters at the end are removed: "A12B" gives "A12".
  static const QRegularExpression trailing(QStringLiteral("[A-Za-z]+$"));
  QString base = number;
  return base.remove(trailing);
}

// The search starts from the base, not from the letter given, so the answer can be the number
// itself: "12B" with only "12a" open gives "12B".
std::optional<QString> secondPartyNumber(const QString& number, const QStringList& tabNumbers) {
  QSet<QString> taken;
  for (const QString& n : tabNumbers) taken.insert(n.toUpper());
  const QString base = baseOf(number);
  for (const char* l = kSuffixLetters; *l; ++l) {
    const QString candidate = base + QLatin1Char(*l);
    if (!taken.contains(candidate.toUpper())) return candidate;
  }
  return std::nullopt;
}

QString readyText(const QList<Order>& orders) {
  if (orders.isEmpty()) return {};
  if (orders.size() >= 2) return QString::number(orders.size()) + QStringLiteral(" of your orders are ready");
  const Order& o = orders.front();
  const QString table = o.tableNumber.value_or(QString());
  // An order without a table, or at the counter in whatever case, has no table to name and is
  // announced by its short reference instead.
  if (!table.isEmpty() && table.toLower() != QLatin1String("counter"))
    return QStringLiteral("READY — Table ") + table + QStringLiteral(" is up");
  return QStringLiteral("READY — #") + o.shortRef() + QStringLiteral(" is up");
}

QString mergeBarText(const QStringList& selection) {
  if (selection.isEmpty()) return QStringLiteral("Tap tables to merge (select at least 2)");
  return QString::number(selection.size()) + QStringLiteral(" tables selected: ") + selection.join(QStringLiteral(", "));
}

// Both halves meet at amber at 60 minutes. At 90 the colour is halfway to red; past 120 the
// fraction exceeds 1 and blend clamps it, so the tile stays red.
Argb byAge(int minutes) {
  if (minutes <= 0) return kGreen;
  if (minutes < 60) return blend(kGreen, kAmber, minutes / 60.0);
  return blend(kAmber, kRed, (minutes - 60) / 60.0);
}

QString sinceText(int minutes) {
  minutes = std::max(minutes, 0);
  if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
  return QString::number(minutes / 60) + QStringLiteral("h ") + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')) +
         QLatin1Char('m');
}

std::int64_t openedMsOf(const std::optional<QDateTime>& openedAt) {
  if (!openedAt || !openedAt->isValid()) return 0;
  return std::max<std::int64_t>(openedAt->toMSecsSinceEpoch(), 0);
}

int minutesOpen(std::int64_t openedMs, std::int64_t nowMs) {
  if (openedMs <= 0) return 0;
  const std::int64_t ms = nowMs - openedMs;
  if (ms <= 0) return 0;
  // Division drops the started minute: 119,999 ms is 1 minute. The cap is applied before
  // narrowing, so a very old time can't overflow the int.
  return int(std::min<std::int64_t>(ms / 60'000, 10'000'000));
}

int minutesOpen(const std::optional<QDateTime>& openedAt, const QDateTime& now) {
  return minutesOpen(openedMsOf(openedAt), now.toMSecsSinceEpoch());
}

// The result is fully opaque and the alpha of `colour` is ignored. At 0.13 a channel of 22 becomes
// 255 - 233 * 0.13, rounded to 225.
Argb overWhite(Argb colour, double opacity) {
  Argb out = 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const double v = 255 + (channel(colour, shift) - 255) * opacity;
    out |= Argb(std::clamp(int(std::lround(v)), 0, 255)) << shift;
  }
  return out;
}

// The existing alpha is scaled, not replaced: 255 at 0.5 gives 128, while an alpha of 128 would
// give 64.
Argb withOpacity(Argb colour, double opacity) {
  const int alpha = std::clamp(int(std::lround(channel(colour, 24) * opacity)), 0, 255);
  return (colour & 0x00FFFFFFu) | (Argb(alpha) << 24);
}

TileLook tileLook(const TileInput& in) {
  return tileLook(in, in.tab ? openedMsOf(in.tab->openedAt) : 0, in.now.toMSecsSinceEpoch());
}

// The state is settled first, then the colours that follow from it, then the texts of one of two
// layouts; the full tile returns before the compact part. `openedAt` must be above 0 only if the
// tab has an opening time, since the full tile reads that time again for its clock text.
TileLook tileLook(const TileInput& in, std::int64_t openedAt, std::int64_t nowMs) {
  TileLook t;
  const bool grouped = in.group.size() >= 2;
  t.open = in.tab.has_value();
  t.radius = in.compact ? 12 : 14;
  const std::int64_t openedMs = t.open ? openedAt : 0;
  const bool hasTime = openedMs > 0;
  t.minutes = t.open ? minutesOpen(openedMs, nowMs) : 0;
  t.ageColour = byAge(t.minutes);
  // Amounts that aren't finite count as 0, so the comparisons below and the printed sums work on
  // real numbers.
  const double due = std::isfinite(in.due) ? in.due : 0;
  const double paidAmount = t.open && std::isfinite(in.tab->paidAmount) ? in.tab->paidAmount : 0;
  // The tile is linked when the tab it shows belongs to another table of its group, as when tile 2
  // of group 1+2 shows the tab of table 1.
  t.linked = grouped && t.open && tableKey(in.tab->tableNumber) != tableKey(in.number);
  // The tolerance lets a remainder such as 0.0004 from double arithmetic count as settled.
  // Something must have been paid, so a new tab that owes nothing isn't shown as paid.
  t.paid = t.open && paidAmount > 0.001 && due <= 0.001;
  t.partPaid = t.open && !t.paid && paidAmount > 0.001;
  t.accent = t.paid ? kPaidGreen : t.open ? t.ageColour : kFreeGrey;
  t.ground = t.paid ? kPaleGreen : t.open ? overWhite(t.ageColour, 0.13) : (in.compact ? kWhite : kFreeGround);
  // Selection overrides the ground of any state, but the accent keeps telling paid, open and free
  // apart.
  if (in.selected) t.ground = kPaleAmber;
  const QString currency = t.open ? in.tab->currency : QString();
  const QString members = in.group.join(QLatin1Char('+'));

  if (in.mergeMode) t.mark = in.selected ? TileLook::Mark::selected : TileLook::Mark::unselected;

  if (!in.compact) {
    t.title = in.name.isEmpty() ? QStringLiteral("Table ") + in.number : in.name;
    // In merge mode the mark already shows the selection, so neither chip nor paid mark may
    // replace it. Otherwise a grouped tile shows its chip and no paid mark.
    if (!in.mergeMode) {
      if (grouped) {
        t.chip = QStringLiteral("Group ") + members;
        t.chipColour = in.groupColour;
      }
      else if (t.paid) t.mark = TileLook::Mark::paid;
    }
    if (t.open) {
      // Linked is tested before paid and part paid, because the amounts belong to the other
      // table's tab and would appear as a second bill here.
      if (t.linked) {
        t.line1 = QStringLiteral("Linked to Table ") + in.tab->tableNumber;
        t.line1Colour = in.groupColour;
        t.line2 = QStringLiteral("Bill on master table");
        t.line2Colour = kGrey;
      } else if (t.paid) {
        t.line1 = QStringLiteral("PAID ") + format::money(paidAmount, currency);
        t.line1Colour = kPaidGreen;
        t.line2 = QStringLiteral("Open for additions");
        t.line2Colour = kDarkGreen;
      } else if (t.partPaid) {
        t.line1 = QStringLiteral("Due: ") + format::money(due, currency);
        t.line1Colour = t.accent;
        t.line2 = QStringLiteral("Paid ") + format::money(paidAmount, currency);
        t.line2Colour = kPaidGreen;
      } else {
        t.line1 = format::money(due, currency);
        t.line1Colour = t.accent;
        t.line1Large = true;
      }
      if (hasTime)
        t.since = QStringLiteral("since ") + format::hhmm(*in.tab->openedAt) + QStringLiteral(" · ") + sinceText(t.minutes);
      if (in.tab->lockedByStaff && !in.tab->lockedByStaff->trimmed().isEmpty())
        t.paying = QStringLiteral("Paying: ") + in.tab->lockedByStaff->trimmed();
    } else {
      t.line1 = QStringLiteral("Free");
      t.line1Colour = t.accent;
    }
    // Selection outranks the group, and the group outranks the state, so merged tables keep their
    // common border whether open or free.
    if (in.selected) {
      t.border = kSelectedBorder;
      t.borderWidth = 3;
    } else if (grouped) {
      t.border = in.groupColour;
      t.borderWidth = 2.5;
    } else {
      t.border = withOpacity(t.accent, 0.5);
      t.borderWidth = 1.5;
    }
    return t;
  }

  // The compact tile: the number, the due amount or the linked table, the age.
  t.title = in.number;
  if (!in.mergeMode && grouped) {
    t.chip = QStringLiteral("⚭ ") + members;
    t.chipColour = in.groupColour;
  }
  if (t.open) {
    // The compact tile has no text of its own for paid or part paid: it shows the due amount, and
    // the accent and ground tell the rest.
    if (t.linked) {
      t.line1 = QStringLiteral("→ T") + in.tab->tableNumber;
      t.line1Colour = in.groupColour;
    } else {
      t.line1 = format::money(due, currency);
      t.line1Colour = t.accent;
    }
    if (hasTime) t.since = sinceText(t.minutes);
  }
  if (in.selected) {
    t.border = kSelectedBorder;
    t.borderWidth = 3;
  } else if (grouped) {
    t.border = in.groupColour;
    t.borderWidth = 2.5;
  } else if (t.open) {
    t.border = t.accent;
    t.borderWidth = 2;
  } else {
    t.border = kFreeCompactBorder;
    t.borderWidth = 1.2;
  }
  return t;
}

}  // namespace tavrin::floorplan
