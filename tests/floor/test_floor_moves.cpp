// The floor plan's header actions as flows on a real table store over a fake cloud on 127.0.0.1: a merge whose
// bill closed while the question was open, transferring a bill to an occupied table and moving one to a free
// table, and the split sheet separating a merge group and opening a second party.

#include "floor_flow.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

// One recorded request has to meet all the conditions together, so a method from one and a body
// from another do not add up to a hit. The prefix ends in a slash, which leaves out a POST to the
// bare /api/device/tables. An empty pathEnd matches whatever the path ends in; the PATCH case of
// MoveFlow relies on that.
bool anyRequest(const FakeHttpServer& cloud, const QString& method, const QString& pathEnd, const QByteArray& bodyHas) {
  for (const RecordedRequest& r : cloud.requests())
    if (r.method == method && r.path.startsWith("/api/device/tables/") && r.path.endsWith(pathEnd) &&
        r.body.contains(bodyHas))
      return true;
  return false;
}

}  // namespace

// All three bills are open when they are picked, and one is paid between the question and its
// answer. The test holds the merge to the state after the answer: the paid bill is left out and
// named, the other two still come together, and the tables are linked regardless.
TEST_F(FloorFlow, AMergeWhoseBillClosedMeanwhileNamesItInAnErrorAndStillLinksTheTables) {
  startTill();
  cloudTakesTableWrites();
  seat("3", {{"Soup", 6, 1}});
  seat("10", {{"Steak", 30, 1}});
  const TableTab twelve = seat("12", {{"Wine", 9, 1}});
  auto& plan = floor();
  plan.tableAction("merge");
  for (const char* n : {"3", "10", "12"}) await(plan.tapNow(rowOf(plan, n)));
  ASSERT_EQ(plan.selection().size(), 3);

  // Table 12 is paid while the merge question is open.
  asker.whileAsked = [&](const QString& kind) {
    // The hook is told the kind of question being asked. Acting on the confirmation alone puts the
    // payment after the selection and before the merge starts.
    if (kind != "confirm") return;
    asker.whileAsked = nullptr;
    await(tables->closeTable(twelve, QStringLiteral("cash")));
  };
  asker.answer("confirm", true);
  await(plan.confirmMergeSelected());

  // The numbers are sorted as text, so "10" and "12" stand before "3", although table 3 was tapped
  // first.
  EXPECT_EQ(asker.last("confirm").value("title").toString(), "Merge Tables: 10 + 12 + 3");
  EXPECT_TRUE(errors.contains("Error merging Table 12: Exception: the bill of Table 12 was closed meanwhile"))
      << errors.join("; ").toStdString();
  ASSERT_FALSE(errors.isEmpty());
  // The order of the messages matters here: the failed bill's own error comes earlier, and the
  // summary closes the list.
  EXPECT_EQ(errors.last(), "Tables merged: 10 + 12 + 3 — the bill of Table 12 did not merge")
      << "the closing message is an error naming the bill";
  EXPECT_TRUE(toasts.isEmpty()) << toasts.join("; ").toStdString();
  // The open bills came together; the paid one stays paid.
  ASSERT_TRUE(tabAt("10").has_value());
  // Steak 30 and soup 6 make 36. A total of 45 would mean that the wine, already paid, was charged
  // again.
  EXPECT_DOUBLE_EQ(tabAt("10")->total, 36);
  EXPECT_FALSE(tabAt("3").has_value());
  EXPECT_FALSE(tabAt("12").has_value()) << "a paid bill is not brought back onto the group's";
  // Closing table 12 writes to the records too, so the count takes in merge requests alone.
  int merges = 0;
  for (const RecordedRequest& r : cloud.requests()) merges += r.method == "POST" && r.path.endsWith("/merge");
  EXPECT_EQ(merges, 1) << "only table 3's bill was merged at the records";
  // The linking still follows.
  const QStringList group = tables->mergedWith("3");
  // The link joins tables, not bills: table 12 belongs to the group even though its bill is gone.
  EXPECT_TRUE(group.contains("10") && group.contains("12")) << group.join(",").toStdString();
  EXPECT_FALSE(plan.mergeMode());
}

// A bill taken to another table: onto an occupied table's bill (a transfer), or to a free table (a move).
struct MoveCase {
  // Becomes the suffix of the test's name, so it may hold only characters GoogleTest accepts
  // there: letters, digits and underscores.
  const char* name;
  QList<std::pair<QString, double>> seated;  // table, one line's price
  QString from;
  QString to;
  // Picks the list of the target question that the answer's index counts in: occupied tables or
  // free ones.
  bool occupied;
  QString asked;  // the last confirmation's text
  QString said;
  // A transfer adds the two bills (6 + 30 = 36), while a move carries the one bill over unchanged
  // (30).
  double totalThere;
  QString method;  // what the records were told
  QString pathEnd;
  // Compared byte for byte, so the fragment has to be written as compact JSON, without blanks
  // after the colon.
  QByteArray bodyHas;
};

// Adds GetParam() to the floor fixture, so that one flow runs for both kinds of move.
class MoveFlow : public FloorFlow, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveFlow, TheBillArrivesAtTheOtherTableAndItsOwnIsVacated) {
  const MoveCase& c = GetParam();
  startTill(0, Json::array({Json{{"number", "2"}}, Json{{"number", "5"}}, Json{{"number", "6"}}, Json{{"number", "8"}}}));
  cloudTakesTableWrites();
  std::optional<TableTab> source;
  // Tables are seated in the case's order. The source's tab is kept because the first question is
  // answered with its id, not with its table number.
  for (const auto& [table, price] : c.seated) {
    const TableTab t = seat(table, {{"Dish " + table, price, 1}});
    if (table == c.from) source = t;
  }
  ASSERT_TRUE(source.has_value());
  // Where the target stands in the second question's lists.
  int index = -1;
  // The answer is a position, so it is worked out from the store the way the rows are expected to
  // stand, leaving out the source. For the transfer, table 6 is skipped and table 2 gets index 0.
  // For the move, table 5 is skipped, 2, 6 and 8 remain, and table 8 gets index 2.
  if (c.occupied) {
    int i = 0;
    for (const TableTab& t : tables->tabs())
      if (t.id != source->id) {
        if (t.tableNumber == c.to) index = i;
        ++i;
      }
  } else {
    const QStringList free{"2", "5", "6", "8"};
    int i = 0;
    for (const QString& n : free)
      if (n != c.from && !tabAt(n)) {
        if (n == c.to) index = i;
        ++i;
      }
  }
  // Still -1 if the target was in neither list; going on would answer the question with a row that
  // does not exist.
  ASSERT_GE(index, 0);
  auto& plan = floor();
  asker.answer("moveSource", source->id);
  asker.answer("moveTarget", QVariantMap{{"occupied", c.occupied}, {"index", index}});
  asker.answer("confirm", true);
  await(plan.showMoveOrTransferDialog());

  EXPECT_EQ(asker.kinds(), QStringList({"moveSource", "moveTarget", "confirm"}));
  EXPECT_EQ(asker.last("moveTarget").value("title").toString(),
            "2. Where should Table " + c.from + " be transferred?");
  const QVariantList rows = asker.last("moveTarget").value(c.occupied ? "occupied" : "free").toList();
  ASSERT_GT(rows.size(), index);
  // Checks that the computed index really pointed at the wanted table. The blank after the number
  // keeps "Table 2" from matching a "Table 20".
  EXPECT_TRUE(rows[index].toMap().value("title").toString().startsWith("Table " + c.to + " "));
  EXPECT_EQ(asker.last("confirm").value("text").toString(), c.asked);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.last(), c.said);
  EXPECT_FALSE(tabAt(c.from).has_value()) << "the table left is free";
  ASSERT_TRUE(tabAt(c.to).has_value());
  EXPECT_DOUBLE_EQ(tabAt(c.to)->total, c.totalThere);
  EXPECT_TRUE(anyRequest(cloud, c.method, c.pathEnd, c.bodyHas)) << "the records heard of it";
  // The floor shows it so.
  const TileRow* left = tile(plan, c.from);
  // A table without a tile counts as free as well; what must not happen is an open tile left
  // behind.
  EXPECT_TRUE(left == nullptr || !left->look.open);
  const TileRow* there = tile(plan, c.to);
  ASSERT_NE(there, nullptr);
  EXPECT_TRUE(there->look.open);
}

// The transfer must reach the records as a merge naming a target, the move as a PATCH carrying the
// new table number.
INSTANTIATE_TEST_SUITE_P(
    Floor, MoveFlow,
    ::testing::Values(
        MoveCase{"TransferSixToTwo", {{"2", 6}, {"6", 30}}, "6", "2", true,
                 QString::fromUtf8("Table 6 guests left early. Transfer their bill (£30.00) to Table 2?"),
                 "Table 6 bill transferred to Table 2 and table vacated.", 36, "POST", "/merge", "\"targetId\""},
        MoveCase{"MoveFiveToEight", {{"5", 30}}, "5", "8", false, "Move Table 5 to Table 8?", "Table 5 moved to Table 8",
                 30, "PATCH", "", "\"tableNumber\":\"8\""}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

// Runs the sheet twice on one floor: first to separate a group, then to split a table. Each run
// takes its own scripted answer.
TEST_F(FloorFlow, TheSplitSheetSeparatesAGroupAndOpensASecondPartyAtATable) {
  startTill(0, Json::array({Json{{"number", "3"}}, Json{{"number", "7"}}, Json{{"number", "10"}}}));
  cloudTakesTableWrites();
  seat("3", {{"Bread", 3, 1}});
  // Only table 3 of the pair has a bill, so the group exists through the link and not through a
  // merged bill.
  tables->linkTables({"3", "10"});
  const TableTab seven = seat("7", {{"Soup", 6, 1}});
  auto& plan = floor();
  const QString group = groupText(tables->mergedWith("3"));
  ASSERT_TRUE(group.contains("3") && group.contains("10")) << group.toStdString();

  // The answer carries the group's text, "10 + 3" in text order, so it is built with groupText()
  // rather than typed in the order linked.
  asker.answer("splitSheet", "unlink:" + group);
  await(plan.showSplitOrUnlinkDialog());
  const QVariantMap sheet = asker.last("splitSheet");
  ASSERT_EQ(sheet.value("groups").toList().size(), 1);
  EXPECT_EQ(sheet.value("groups").toList()[0].toMap().value("title").toString(), "Separate Tables (" + group + ")");
  QStringList tabRows;
  for (const QVariant& row : sheet.value("tabs").toList()) tabRows << row.toMap().value("title").toString();
  EXPECT_TRUE(tabRows.contains("Table 7 (Split: 7 and 7A)")) << tabRows.join("; ").toStdString();
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.last(), "Tables " + group + " separated.");
  // Below two rather than empty: a separated table may still be listed with itself.
  EXPECT_LT(tables->mergedWith("3").size(), 2);
  EXPECT_LT(tables->mergedWith("10").size(), 2);

  asker.answer("splitSheet", "split:" + seven.id);
  asker.answer("confirm", true);
  await(plan.showSplitOrUnlinkDialog());
  EXPECT_EQ(asker.last("confirm").value("title").toString(), "Split Table 7?");
  ASSERT_TRUE(tabAt("7A").has_value());
  // The soup's 6 stays where it was; the second party gets a new tab instead of a share of the
  // first one's bill.
  EXPECT_DOUBLE_EQ(tabAt("7")->total, 6) << "table 7 keeps its bill";
  EXPECT_EQ(toasts.last(), "Table 7A opened (alongside Table 7)");
  ASSERT_FALSE(pages.bills.isEmpty());
  EXPECT_EQ(pages.bills.last().tabId, tabAt("7A")->id) << "the second party's bill opens";
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Counts the rows the grid reports as changed, to show that a redraw reports real differences and
// stays silent otherwise.
TEST_F(FloorFlow, ARedrawShowsTheTabAndTheClockAsTheyAreNowAndTellsNothingWhenNothingMoved) {
  startTill();
  cloudTakesTableWrites();
  seat("5", {{"Steak", 30, 1}});
  auto& plan = floor();
  ASSERT_NE(tile(plan, "5"), nullptr);
  EXPECT_TRUE(tile(plan, "5")->look.since.endsWith(QStringLiteral(" · 0m"))) << tile(plan, "5")->look.since.toStdString();
  int told = 0;
  // One signal may cover a range of rows, so the rows from first to last are added up instead of
  // counting signals.
  QObject::connect(&plan.grid(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) { told += b.row() - a.row() + 1; });

  // Seconds within the same minute: nothing to tell.
  clock.advance(20'000);
  plan.rebuild();
  EXPECT_EQ(told, 0);
  // Part paid meanwhile.
  await(tables->payPartial(*tabAt("5"), "card", std::nullopt, 10, 0));
  const TileRow* paid = tile(plan, "5");
  ASSERT_NE(paid, nullptr);
  EXPECT_EQ(paid->look.line1, QString::fromUtf8("Due: £20.00"));
  EXPECT_EQ(paid->look.line2, QString::fromUtf8("Paid £10.00"));
  // At least one, because a payment may reach the floor in more than one step.
  EXPECT_GE(told, 1);
  // An hour and five minutes on: the one tile is told.
  const int before = told;
  clock.advance(65 * 60'000);
  const TileRow* later = tile(plan, "5");
  ASSERT_NE(later, nullptr);
  // Exactly one more: the age moved on a single tile, and it was told once.
  EXPECT_EQ(told, before + 1);
  EXPECT_TRUE(later->look.since.endsWith(QStringLiteral(" · 1h 05m"))) << later->look.since.toStdString();
  // With the 20 seconds from before, the table has been open for 65 minutes and 20 seconds; the
  // part minute is dropped.
  EXPECT_EQ(later->look.minutes, 65);
  EXPECT_EQ(later->look.line1, QString::fromUtf8("Due: £20.00"));
}
