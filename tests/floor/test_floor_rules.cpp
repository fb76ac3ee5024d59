// The floor plan's rules as tables: keys, the grid's entries and the tab each tile shows, merge group colours, tile
// sizes, taps, second parties, the strips' texts and everything a tile draws.

#include "floor/floor_rules.h"

#include <gtest/gtest.h>

#include <QColor>

using namespace tavrin;
using namespace tavrin::floorplan;

namespace {

// The total is what is still due, with the paid amount beside it and not inside it. No opening
// time is set, so tests that look at ages add their own.
TableTab tab(const QString& id, const QString& number, double due = 0, double paid = 0) {
  TableTab t;
  t.id = id;
  t.tableNumber = number;
  t.total = due;
  t.paidAmount = paid;
  return t;
}

// Takes the number first because the tests nearly always need just that; TableDef itself starts
// with the name. The seats stay unknown.
TableDef def(const QString& number, const QString& room = {}, const QString& name = {}) {
  return TableDef{name, number, room, std::nullopt};
}

// The numbers of the entries and the ids of their tabs, "number:id" (":-" for a free table).
QStringList shown(const QList<GridEntry>& entries, const QList<TableTab>& tabs) {
  // An entry holds its tab as an index, so the list passed here must be the very one the entries
  // were built from.
  QStringList out;
  for (const GridEntry& e : entries) out << e.number + QLatin1Char(':') + (e.tab ? tabs[*e.tab].id : QStringLiteral("-"));
  return out;
}

// A fixed moment, so that ages and opening times come out the same whenever the tests run.
const QDateTime kNow(QDate(2026, 3, 2), QTime(14, 0));

}  // namespace

// --- keys and the grid ------------------------------------------------------------------------------------------------

TEST(FloorKeys, TablesAndGroupsAreKeyedTrimmedAndUpperCased) {
  struct Case {
    QStringList members;
    QString key;
    QString text;
  };
  // Keys are upper-cased before sorting, texts are sorted as written. That is why the second case
  // turns round: "12A" sorts before "12B", but a capital B sorts before a small a.
  const Case cases[] = {
      {{" 5 ", "3"}, "3+5", "3 + 5"},
      {{"12a", "12B"}, "12A+12B", "12B + 12a"},  // the sheet's text keeps the numbers as they stand
      {{"10", "2", "3"}, "10+2+3", "10 + 2 + 3"},  // character by character: 10 before 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(groupKey(c.members), c.key);
    EXPECT_EQ(groupText(c.members), c.text);
  }
  // Only the outer blanks go; the one inside the name is part of the key.
  EXPECT_EQ(tableKey("  bar 1 "), "BAR 1");
}

// Covers two kinds of tile: a defined table has one tile however many tabs name it, while a tab at
// an undefined table brings its own.
TEST(FloorGrid, EachTableShowsItsBestPaidTabAndTablesNobodyDefinedComeLast) {
  struct Case {
    const char* name;
    QList<TableTab> tabs;
    QList<TableDef> defs;
    // No value means no filter, which is how the cases with {} show tables of every room.
    std::optional<QString> room;
    QStringList want;
  };
  // In the first case tab a wins with 10 paid although b comes later; with equal payments the
  // later one wins. In the room case, table 1 is dropped for standing on the Terrace, while 12A
  // has no definition, hence no room to be filtered by, and stays so that its bill can be reached.
  const Case cases[] = {
      {"the better-paid tab of table 4 shows", {tab("a", "4", 0, 10), tab("b", "4")}, {def("4")}, {}, {"4:a"}},
      {"a tie goes to the later tab", {tab("a", "4"), tab("b", "4")}, {def("4")}, {}, {"4:b"}},
      {"12A after the defined tables, also under a room filter",
       {tab("x", "12A"), tab("y", "2")},
       {def("1", "Terrace"), def("2", "Bar")},
       QString("Bar"),
       {"2:y", "12A:x"}},
      {"\"Table 5\" is table 5, without a tile of its own", {tab("t", "Table 5")}, {def("5")}, {}, {"5:t"}},
      {"letter case and blanks name one table", {tab("t", " 7b ")}, {def("7B")}, {}, {"7B:t"}},
      {"two tabs of an undefined table get a tile each", {tab("p", "9"), tab("q", "9")}, {}, {}, {"9:p", "9:q"}},
      {"a room filter counts letter case and trims the room", {}, {def("1", " Bar "), def("2", "bar")}, QString("Bar"),
       {"1:-"}},
      {"odd numbers stand as they are",
       {tab("s", "4/5"), tab("p", "50%"), tab("q", "?"), tab("e", "1+"), tab("b", "")},
       {def("4/5")},
       {},
       {"4/5:s", "50%:p", "?:q", "1+:e", ":b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order is compared too, so a tile in the wrong place fails as much as a missing one.
    EXPECT_EQ(shown(gridEntries(c.tabs, c.defs, c.room), c.tabs), c.want);
  }
}

TEST(FloorGrid, AFreeTableOfAGroupShowsTheGroupsBill) {
  const QList<TableTab> tabs{tab("three", "3", 20)};
  // Entries follow the definitions, so entries[1] is table 4 and entries[2] is table 5, both
  // without a tab of their own.
  const QList<GridEntry> entries = gridEntries(tabs, {def("3"), def("4"), def("5")}, std::nullopt);
  // Maps a table's key to its tab's place in the list, which is why the expected result is the
  // index 0 and not an id.
  const QHash<QString, int> byKey = tabByKey(tabs);
  EXPECT_EQ(shownTab(entries[1], {"3", "4", "5"}, byKey), std::optional<int>(0));
  // The same free table without a group finds nothing: the bill is reached through the members
  // alone.
  EXPECT_EQ(shownTab(entries[2], {}, byKey), std::nullopt);
  // A member written with "TABLE" finds its tab too.
  EXPECT_EQ(shownTab(entries[2], {"5", "TABLE 3"}, tabByKey({tab("t", "Table 3")})), std::optional<int>(0));
}

TEST(FloorGrid, DefinitionsAndRoomsAreReadFromTheStore) {
  // Five stored values, three tables. A number may be stored as text or as a JSON integer (2 reads
  // as "2"). Seats that are not a number are left unknown without losing the table.
  const std::vector<Json> stored{Json{{"name", "Window"}, {"number", "1"}, {"room", " Terrace "}, {"seats", 4}},
                                 Json{{"number", ""}, {"room", "Bar"}},  // no number: not a table
                                 Json("not a definition"),
                                 Json{{"number", 2}, {"room", "Terrace"}, {"seats", "many"}},
                                 Json{{"number", "3"}, {"room", "  "}}};
  const QList<TableDef> defs = defsOf(stored);
  ASSERT_EQ(defs.size(), 3);
  EXPECT_EQ(defs[0].name, "Window");
  EXPECT_EQ(defs[0].seats, std::optional<int>(4));
  EXPECT_EQ(defs[1].number, "2");
  EXPECT_EQ(defs[1].seats, std::nullopt);
  // One room after trimming: no floor strip.
  EXPECT_EQ(roomsOf(defs), QStringList({"Terrace"}));
  // "Bar" and "Bar " are one room after trimming, so three tables give two rooms.
  EXPECT_EQ(roomsOf({def("1", "Bar"), def("2", " Terrace"), def("3", "Bar ")}), QStringList({"Bar", "Terrace"}));
}

// The tabs sit at the even numbers 0 to 598. The 250 up to 498 meet a definition and the 50 from
// 500 on do not, which gives 500 + 50 tiles.
TEST(FloorGrid, FiveHundredDefinitionsAndThreeHundredTabsEachGetOneTile) {
  QList<TableDef> defs;
  for (int i = 0; i < 500; ++i) defs << def(QString::number(i), i % 2 ? "Bar" : "Garden");
  QList<TableTab> tabs;
  for (int i = 0; i < 300; ++i) tabs << tab(QStringLiteral("t%1").arg(i), QString::number(i * 2));
  const QList<GridEntry> entries = gridEntries(tabs, defs, std::nullopt);
  ASSERT_EQ(entries.size(), 500 + 50);  // tabs 500..598 (even) are at tables nobody defined
  // As many tiles with a tab as there are tabs, so none was lost where the two lists overlap.
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const GridEntry& e) { return e.tab.has_value(); }), 300);
  // Odd tables are in the Bar and even ones in the Garden. The filter leaves the 250 odd tables,
  // all free, and the 50 undefined ones that no room filter hides.
  EXPECT_EQ(gridEntries(tabs, defs, QString("Bar")).size(), 250 + 50);
}

// --- group colours -------------------------------------------------------------------------------------------------------

TEST(FloorGroups, GroupsKeepTheirColourWhileTheyLiveAndANinthSharesTheFirst) {
  // The colours are state kept between redraws: keepOnly() gives back those of groups that are
  // gone, and indexFor() hands one out on first asking and repeats it afterwards.
  GroupColours colours;
  QSet<QString> live;
  for (int g = 0; g < 9; ++g) live.insert(QStringLiteral("G%1").arg(g));
  colours.keepOnly(live);
  QList<int> given;
  // Colours go out in the order of asking. The set of live groups has no order, so the loop is
  // what makes G0 to G8 predictable.
  for (int g = 0; g < 9; ++g) given << colours.indexFor(QStringLiteral("G%1").arg(g));
  // There are eight colours, so the ninth group starts again at 0 and shares with G0.
  EXPECT_EQ(given, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(colours.colourFor("G2"), 0xFF0D9488u);
  // Separated: G3's colour is free at the next redraw and goes to the next new group; the others keep theirs.
  live.remove("G3");
  live.insert("NEW");
  // Must run before NEW asks: until then G3 still holds colour 3. Afterwards 3 is the one index
  // not in use.
  colours.keepOnly(live);
  EXPECT_EQ(colours.indexFor("NEW"), 3);
  EXPECT_EQ(colours.indexFor("G5"), 5);
}

// --- sizes and taps ---------------------------------------------------------------------------------------------------------

TEST(FloorSizes, TilesAreAtMost160WideFrom600AndFiveAcrossBelow) {
  struct Case {
    double width;
    int columns;
    bool compact;
    bool inlineActions;
  };
  // At 1280, the row has 1280 - 28 = 1252 for tiles and the gaps of 12 between them. Seven tiles
  // would be (1252 - 72) / 7, about 168.6 wide and over the limit of 160, so there are eight of
  // (1252 - 84) / 8 = 146. Widths of 10 and -5 still give one column.
  const Case cases[] = {{1280, 8, false, true}, {1000, 6, false, true}, {600, 4, false, true},
                        {599, 5, true, true},   {560, 5, true, true},   {559, 5, true, false},
                        {320, 5, true, false},  {10, 1, true, false},   {-5, 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const CellExtent e = cellExtent(c.width);
    EXPECT_EQ(e.columns, c.columns);
    EXPECT_EQ(compactAt(c.width), c.compact);
    EXPECT_EQ(inlineActionsAt(c.width), c.inlineActions);
    // Holds for a negative window width as well, and keeps the ratio below from dividing by
    // nothing.
    EXPECT_GT(e.width, 0);
    EXPECT_NEAR(e.width / e.height, 1.12, 1e-9);
    if (c.width >= 600) {
      EXPECT_LE(e.width, 160.0 + 1e-9);
      EXPECT_NEAR(e.columns * e.width + (e.columns - 1) * 12, c.width - 28, 1e-6) << "the tiles fill the row";
    }
  }
}

TEST(FloorTaps, PickingComesFirstThenMergeModeThenWhatTheTileShows) {
  // Picking is decided before the other two flags are looked at, so the result is the same with
  // merge mode on and a bill on the tile as with neither.
  EXPECT_EQ(tapActionFor(true, true, true), TapAction::pick);
  EXPECT_EQ(tapActionFor(true, false, false), TapAction::pick);
  EXPECT_EQ(tapActionFor(false, true, true), TapAction::toggleSelection);
  EXPECT_EQ(tapActionFor(false, false, false), TapAction::open);
  EXPECT_EQ(tapActionFor(false, false, true), TapAction::openBill);
}

// The letters of the number are dropped to get the base, then the first letter not yet taken is
// added.
TEST(FloorSecondParty, TheFirstFreeLetterOfABaseWithoutItsLetters) {
  struct Case {
    QString number;
    QStringList taken;
    std::optional<QString> want;
  };
  // Taken numbers are compared without regard to case: 7a and 7d block A and D, so the offer is
  // 7E. For 12B the base is 12, and A is free although B is in use. With A to H taken there is no
  // offer, so the letters end at H. "Bar" is all letters and leaves an empty base, while "(" is
  // kept.
  const Case cases[] = {
      {"7", {"7"}, QString("7A")},
      {"7", {"7", "7a", "7B", "7C", "7d"}, QString("7E")},
      {"7A", {"7", "7A"}, QString("7B")},  // the offer was taken meanwhile: the base is 7
      {"Bar", {"Bar"}, QString("A")},
      {"12B", {"12B"}, QString("12A")},
      {"5", {"5", "5A", "5B", "5C", "5D", "5E", "5F", "5G", "5H"}, std::nullopt},
      {"", {}, QString("A")},
      {"(", {"("}, QString("(A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number.toStdString());
    EXPECT_EQ(secondPartyNumber(c.number, c.taken), c.want);
  }
  EXPECT_EQ(baseOf("12B"), "12");
  EXPECT_EQ(baseOf("Bar"), "");
}

// --- the strips -------------------------------------------------------------------------------------------------------------

TEST(FloorStrips, TheReadyStripNamesTheTableOrTheOrder) {
  // Builds an order with just the two fields the strip reads; no table stands for an order that
  // has none.
  auto order = [](const QString& number, std::optional<QString> table) {
    Order o;
    o.orderNumber = number;
    o.tableNumber = std::move(table);
    return o;
  };
  EXPECT_EQ(readyText({}), "");
  EXPECT_EQ(readyText({order("CROW-41", QString("7"))}), "READY — Table 7 is up");
  // "Counter" in any letter case is not a table to walk to, so the order is named instead, by the
  // part of its number after the dash.
  EXPECT_EQ(readyText({order("CROW-41", QString("Counter"))}), "READY — #41 is up");
  EXPECT_EQ(readyText({order("CROW-41", QString("COUNTER"))}), "READY — #41 is up");
  EXPECT_EQ(readyText({order("CROW-42", std::nullopt)}), "READY — #42 is up");
  // From two orders on, the strip gives a count and names neither table nor order.
  EXPECT_EQ(readyText({order("A-1", QString("1")), order("A-2", QString("2"))}), "2 of your orders are ready");
  EXPECT_EQ(mergeBarText({}), "Tap tables to merge (select at least 2)");
  EXPECT_EQ(mergeBarText({"10", "2"}), "2 tables selected: 10, 2");
}

// --- a tile ---------------------------------------------------------------------------------------------------------------------

TEST(FloorTile, AgeColoursMoveFromGreenThroughAmberToRed) {
  EXPECT_EQ(byAge(0), 0xFF16A34Au);
  // Ages outside 0 to 120 minutes are held at the end colours rather than carried on past them.
  EXPECT_EQ(byAge(-3), 0xFF16A34Au);
  EXPECT_EQ(byAge(60), 0xFFD97706u);
  EXPECT_EQ(byAge(120), 0xFFB91C1Cu);
  EXPECT_EQ(byAge(500), 0xFFB91C1Cu);
  // Each channel on its own: 90 minutes is halfway between amber and red, 59 minutes nearly amber.
  const QColor half = QColor::fromRgba(byAge(90));
  // Red is (217 + 185) / 2 = 201 and green (119 + 28) / 2 = 73.5; the tolerance of 0.5 lets green
  // round either way.
  EXPECT_NEAR(half.red(), (0xD9 + 0xB9) / 2.0, 0.5);
  EXPECT_NEAR(half.green(), (0x77 + 0x1C) / 2.0, 0.5);
  EXPECT_NEAR(half.blue(), (0x06 + 0x1C) / 2.0, 0.5);
  const QColor nearly = QColor::fromRgba(byAge(59));
  EXPECT_NEAR(nearly.red(), 0x16 + (0xD9 - 0x16) * 59 / 60.0, 0.5);
  // The tint: 13 % of the colour over white (255 - 0.13 * 255 = 221.85, so 0xDE).
  EXPECT_EQ(overWhite(0xFF000000, 0.13), 0xFFDEDEDEu);
  // Per channel: red 255 - 0.13 * (255 - 22) = 224.71 gives 0xE1, green 243.04 gives 0xF3 and blue
  // 231.47 gives 0xE7.
  EXPECT_EQ(overWhite(0xFF16A34A, 0.13), 0xFFE1F3E7u);
}

TEST(FloorTile, AgesReadInMinutesThenHoursAndMinutes) {
  struct Case {
    int minutes;
    const char* text;
  };
  // The minutes after an hour are padded to two digits, so 65 reads "1h 05m"; below an hour they
  // are not.
  for (const Case& c : {Case{0, "0m"}, Case{59, "59m"}, Case{60, "1h 00m"}, Case{65, "1h 05m"}, Case{125, "2h 05m"}})
    EXPECT_EQ(sinceText(c.minutes), c.text);
  // 59 minutes and 59 seconds are still 59: only full minutes count.
  EXPECT_EQ(minutesOpen(kNow.addSecs(-59 * 60 - 59), kNow), 59);
  EXPECT_EQ(minutesOpen(kNow.addSecs(3600), kNow), 0) << "an opening time to come is age 0";
  EXPECT_EQ(minutesOpen(std::nullopt, kNow), 0);
  // A time of zero milliseconds counts as no opening time; otherwise the table would show an age
  // of decades.
  EXPECT_EQ(minutesOpen(QDateTime::fromMSecsSinceEpoch(0), kNow), 0);
}

TEST(FloorTile, WhatAWideTileShowsOfItsTab) {
  struct Case {
    const char* name;
    double due;
    double paid;
    QString line1;
    QString line2;
    bool large;
    TileLook::Mark mark;
    floorplan::Argb ground;
  };
  // The ground of an unpaid or part-paid tile follows its age: at 30 minutes, the colour halfway
  // from green to amber, thinned to 13 %.
  const floorplan::Argb tint = overWhite(byAge(30), 0.13);
  // Both amounts decide the look. Paid money with a rest due is a part payment, and with nothing
  // due the tile is paid and takes a fixed ground that no longer ages. 0.0005 is too small to
  // count as paid.
  const Case cases[] = {
      {"nothing paid", 25.5, 0, "£25.50", "", true, TileLook::Mark::none, tint},
      {"part paid", 15.5, 10, "Due: £15.50", "Paid £10.00", false, TileLook::Mark::none, tint},
      {"paid", 0, 40, "PAID £40.00", "Open for additions", false, TileLook::Mark::paid, 0xFFE8F5E9},
      {"a twentieth of a penny is not a payment", 25.5, 0.0005, "£25.50", "", true, TileLook::Mark::none, tint},
      {"an amount that is not a number shows nothing owed", std::nan(""), 0, "£0.00", "", true, TileLook::Mark::none,
       tint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableTab t = tab("a", "5", c.due, c.paid);
    t.openedAt = kNow.addSecs(-30 * 60);
    // Filled by position: after the amount due come compact, merge mode and selected, all off here
    // for a wide tile in normal use.
    TileInput in{"5", "", t, c.due, false, false, false, {}, kNoGroupColour, kNow};
    const TileLook look = tileLook(in);
    EXPECT_EQ(look.title, "Table 5");
    EXPECT_EQ(look.line1, c.line1);
    EXPECT_EQ(look.line2, c.line2);
    EXPECT_EQ(look.line1Large, c.large);
    EXPECT_EQ(look.mark, c.mark);
    EXPECT_EQ(look.ground, c.ground);
    // Opened 30 minutes before 14:00, so the line reads "since 13:30 · 30m".
    EXPECT_EQ(look.since, "since " + t.openedAt->toString("HH:mm") + " · 30m");
    EXPECT_TRUE(look.paying.isEmpty());
  }
}

TEST(FloorTile, FreeLinkedSelectedGroupedAndLockedTiles) {
  // Free, with its name.
  TileInput free{"8", "Window", std::nullopt, 0, false, false, false, {}, kNoGroupColour, kNow};
  TileLook look = tileLook(free);
  EXPECT_EQ(look.title, "Window");
  EXPECT_EQ(look.line1, "Free");
  EXPECT_EQ(look.accent, 0xFFB6B0A4u);
  EXPECT_EQ(look.ground, 0xFFFAF8F4u);
  EXPECT_EQ(look.border, withOpacity(0xFFB6B0A4, 0.5));
  EXPECT_DOUBLE_EQ(look.borderWidth, 1.5);
  // The compact tile drops the name for the number, and has a plain white ground with a grey
  // border.
  free.compact = true;
  look = tileLook(free);
  EXPECT_EQ(look.ground, 0xFFFFFFFFu);
  EXPECT_EQ(look.border, 0xFFD6D3CEu);
  EXPECT_EQ(look.title, "8");

  // Linked: the bill sits on table 3 of the group; the opening time is table 3's.
  TableTab three = tab("t3", "3", 12);
  // The tile is table 4 but the tab belongs to table 3; that difference is what makes it a linked
  // tile.
  TileInput linked{"4", "", three, 12, false, false, false, {"3", "4", "5"}, 0xFF7C3AED, kNow};
  look = tileLook(linked);
  EXPECT_TRUE(look.linked);
  EXPECT_EQ(look.chip, "Group 3+4+5");
  EXPECT_EQ(look.chipColour, 0xFF7C3AEDu);
  EXPECT_EQ(look.line1, "Linked to Table 3");
  EXPECT_EQ(look.line1Colour, 0xFF7C3AEDu);
  EXPECT_EQ(look.line2, "Bill on master table");
  EXPECT_EQ(look.border, 0xFF7C3AEDu);
  EXPECT_TRUE(look.since.isEmpty()) << "no opening time, no since line";
  // Without an opening time the age is 0, so the accent is the green of a table just opened.
  EXPECT_EQ(look.accent, 0xFF16A34Au);
  linked.compact = true;
  look = tileLook(linked);
  EXPECT_EQ(look.line1, "→ T3");
  EXPECT_EQ(look.chip, "⚭ 3+4+5");

  // Selected in merge mode: the mark and the amber ground and border win.
  TileInput selected{"5", "", std::nullopt, 0, false, true, true, {"3", "5"}, 0xFF7C3AED, kNow};
  look = tileLook(selected);
  EXPECT_EQ(look.mark, TileLook::Mark::selected);
  EXPECT_TRUE(look.chip.isEmpty());
  EXPECT_EQ(look.ground, 0xFFFEF3C7u);
  EXPECT_EQ(look.border, 0xFFFF8F00u);
  EXPECT_DOUBLE_EQ(look.borderWidth, 3);
  // Merge mode stays on, so the tile keeps an empty mark to tap instead of losing it.
  selected.selected = false;
  EXPECT_EQ(tileLook(selected).mark, TileLook::Mark::unselected);

  // Someone paying: the chip (not for a blank name, not on a compact tile).
  TableTab locked = tab("t", "6", 10);
  locked.lockedByStaff = QString("Ann");
  EXPECT_EQ(tileLook(TileInput{"6", "", locked, 10, false, false, false, {}, kNoGroupColour, kNow}).paying, "Paying: Ann");
  // Same tab, with the compact flag set: there is no room for the chip.
  EXPECT_TRUE(tileLook(TileInput{"6", "", locked, 10, true, false, false, {}, kNoGroupColour, kNow}).paying.isEmpty());
  locked.lockedByStaff = QString("  ");
  EXPECT_TRUE(tileLook(TileInput{"6", "", locked, 10, false, false, false, {}, kNoGroupColour, kNow}).paying.isEmpty());
}

TEST(FloorTile, ALongNumberAndAFutureOpeningDrawWithoutFault) {
  // The title is "Table " plus 200 digits, 206 characters, so it is passed on uncut. An opening
  // three days ahead is held at age 0 and keeps its since line.
  TableTab t = tab("t", QString(200, QLatin1Char('9')), 5);
  t.openedAt = kNow.addDays(3);
  const TileLook look = tileLook(TileInput{t.tableNumber, "", t, 5, false, false, false, {}, kNoGroupColour, kNow});
  EXPECT_EQ(look.minutes, 0);
  EXPECT_EQ(look.ageColour, 0xFF16A34Au);
  EXPECT_EQ(look.title.size(), 206);
  EXPECT_TRUE(look.since.endsWith("· 0m"));
}
