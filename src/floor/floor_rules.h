#pragma once
// The floor plan's rules without a screen: table and group keys, the grid's entries and which tab each tile shows,
// the merge groups' colours, the tiles' size and columns, what a tap does, the letter of a second party at a
// table, the strips' texts, and everything a tile draws (its colours by age, its texts and borders).
//
// Colours are 0xAARRGGBB. Money is a double in the tab's currency; a tab's `total` is what is still owed on it.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/domain/table_tab.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::floorplan {

using Argb = std::uint32_t;

// The merge groups' colours, in the order they are handed out.
inline constexpr std::array<Argb, 8> kGroupPalette = {0xFF2563EB, 0xFF7C3AED, 0xFF0D9488, 0xFFDB2777,
                                                      0xFF0891B2, 0xFF4F46E5, 0xFF65A30D, 0xFF475569};
inline constexpr Argb kNoGroupColour = 0xFF2563EB;
inline constexpr Argb kErrorRed = 0xFFB91C1C;
inline constexpr const char* kSuffixLetters = "ABCDEFGH";

// --- keys ---------------------------------------------------------------------------------------------------------

// A table number trimmed and upper-cased.
QString tableKey(const QString& number);
// The members trimmed and upper-cased, sorted, joined with "+".
QString groupKey(const QStringList& members);
// The members sorted and joined with " + " (the split sheet's group text).
QString groupText(const QStringList& members);

// --- the grid -----------------------------------------------------------------------------------------------------

// One table as the shop defined it.
struct TableDef {
  QString name;
  QString number;
  QString room;
  std::optional<int> seats;
};
// The definitions the store keeps, in its order; entries without a number (or not objects) are left out.
QList<TableDef> defsOf(const std::vector<Json>& stored);
// The distinct rooms, each trimmed, empty ones left out, in ascending order. The floor strip shows when there are
// two or more.
QStringList roomsOf(const QList<TableDef>& defs);

// One tile of the grid: a defined table, or a tab at a table nobody defined. `tab` is an index into the tabs.
struct GridEntry {
  QString name;
  QString number;
  std::optional<int> tab;
  bool defined = true;
};

// The tab shown for each table key: of several tabs of one table the one with the most paid, on a tie the later.
QHash<QString, int> tabByKey(const QList<TableTab>& tabs);
// The entries in order: the definitions shown under `room` (none: every room; else the trimmed room equal to it),
// each with its table's tab (under its key, else under "TABLE " and its key); then every tab whose table no
// definition names, whatever the room.
QList<GridEntry> gridEntries(const QList<TableTab>& tabs, const QList<TableDef>& defs,
                             const std::optional<QString>& room);
// The tab a tile shows: its own, else (a free table of a merge group) the first member's, in the group's order.
std::optional<int> shownTab(const GridEntry& entry, const QStringList& group, const QHash<QString, int>& byKey);

// The colours of the merge groups on the floor, kept while the floor plan lives.
class GroupColours {
 public:
  // Forgets the groups that no longer live (`live`: the group keys of the groups of two or more on the floor).
  void keepOnly(const QSet<QString>& live);
  // The palette index of the group: its own, else the lowest free one, else 0 when all eight are held.
  int indexFor(const QString& key);
  Argb colourFor(const QString& key) { return kGroupPalette[std::size_t(indexFor(key))]; }
  int size() const { return int(indexOf_.size()); }

 private:
  QHash<QString, int> indexOf_;
};

// --- sizes and taps ---------------------------------------------------------------------------------------------------

struct CellExtent {
  int columns = 1;
  double width = 0;   // of a tile
  double height = 0;  // width ÷ 1.12
};
// Tiles at most 160 px wide (from 600 px), else (width − 76) ÷ 5; 14 px at the sides, 12 px between; the fewest
// columns that keep the tiles within that width.
CellExtent cellExtent(double screenWidth);
inline bool compactAt(double screenWidth) { return screenWidth < 600; }
// The header's actions stand inline from 560 px; below, they are one menu.
inline bool inlineActionsAt(double screenWidth) { return screenWidth >= 560; }

enum class TapAction { pick, toggleSelection, open, openBill };
TapAction tapActionFor(bool picking, bool mergeMode, bool hasShownTab);

// --- a second party at a table ---------------------------------------------------------------------------------------

// The number without its trailing letters ("12B" → "12", "Bar" → "").
QString baseOf(const QString& number);
// The base followed by the first of "ABCDEFGH" whose number, upper-cased, no open tab has (`tabNumbers` as the
// tabs hold them); none when all eight are taken.
std::optional<QString> secondPartyNumber(const QString& number, const QStringList& tabNumbers);

// --- the strips -------------------------------------------------------------------------------------------------------

// The ready strip's text; empty without orders.
QString readyText(const QList<Order>& orders);
// The merge bar's text for the keys selected in tap order.
QString mergeBarText(const QStringList& selection);

// --- a tile -------------------------------------------------------------------------------------------------------------

// The age colour: green at 0 minutes, to amber at 60, to red at 120 and after (each channel blended on its own).
Argb byAge(int minutes);
// The age text: "59m", "1h 00m", "2h 05m".
QString sinceText(int minutes);
// Whole minutes since `openedAt`, 0 without a time, for a time to come or for one at the epoch's start.
int minutesOpen(const std::optional<QDateTime>& openedAt, const QDateTime& now);
// The same from milliseconds since the epoch (0 or less: no opening time).
int minutesOpen(std::int64_t openedMs, std::int64_t nowMs);
// A tab's opening time in milliseconds since the epoch; 0 without a readable one.
std::int64_t openedMsOf(const std::optional<QDateTime>& openedAt);
// `colour` at `opacity` over white.
Argb overWhite(Argb colour, double opacity);
Argb withOpacity(Argb colour, double opacity);

struct TileInput {
  QString number;
  QString name;
  std::optional<TableTab> tab;
  double due = 0;  // what the floor shows as owed on the tab
  bool compact = false;
  bool mergeMode = false;
  bool selected = false;
  QStringList group;
  Argb groupColour = kNoGroupColour;
  QDateTime now;
};

// What a tile draws. A text line is empty when it is not drawn.
struct TileLook {
  enum class Mark { none, selected, unselected, paid };
  bool open = false;
  bool linked = false;
  bool paid = false;
  bool partPaid = false;
  int minutes = 0;
  Argb ageColour = 0;
  Argb accent = 0;
  Argb ground = 0;
  Argb border = 0;
  double borderWidth = 0;
  double radius = 14;
  QString title;
  Mark mark = Mark::none;
  QString chip;  // the group chip's text; empty: no chip
  Argb chipColour = 0;
  QString line1;
  Argb line1Colour = 0;
  bool line1Large = false;  // the due amount alone
  QString line2;
  Argb line2Colour = 0;
  QString since;
  QString paying;  // "Paying: <name>"

  bool operator==(const TileLook&) const = default;
};
TileLook tileLook(const TileInput& in);
// The same with the tab's opening time and `now` already read as milliseconds since the epoch (a local time is
// converted on every reading).
TileLook tileLook(const TileInput& in, std::int64_t openedMs, std::int64_t nowMs);

}  // namespace tavrin::floorplan
