// What the register works out for its screens and the smaller actions: taps in normal and fast mode, refusals,
// allergies at the counter and at a table, serve modes, the "Which table?" sheet, the grid's tiles, favourites,
// the drawer, layout editing, the option picker's view and the customer display.
#include "menu_fixtures.h"
#include "register_env.h"

#include "core/platform/preferences.h"
#include "register/register_slip.h"
#include "register/rules/menu_rules.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Adds nothing to RegisterTest. It gives these tests a suite name of their own, and the till, the
// asks and the cloud they use come from the base fixture.
class RegisterStateTest : public RegisterTest {};

// Copies the names out in tile order, so a comparison checks order as well as content. The result
// is a snapshot: call it again after each change to the page or the search.
QStringList gridNames(RegisterState& r) {
  QStringList out;
  for (const ProductTile& t : r.browse().grid().tiles()) out.append(t.name);
  return out;
}

}  // namespace

// Checks how many lines taps make and when the picker is asked. The counts build on each other:
// two teas, a cancelled burger, then two chips make four lines, so a tap added in between shifts
// the later numbers.
TEST_F(RegisterStateTest, TapsInNormalAndFastMode) {
  startTill();
  RegisterState& r = open();
  // A free single value goes on directly; every tap a new line.
  tap(QStringLiteral("tea"));
  // Tea goes on with its one value, Mug, chosen for it. A line that carries a selection is not
  // merged with its twin, so two taps give two lines of one, not one line of two.
  tap(QStringLiteral("tea"));
  ASSERT_EQ(r.core().lines.size(), 2);
  EXPECT_EQ(r.core().lines[0].selections.front().value.toStdString(), "Mug");
  // A required group without a default asks; cancelling adds nothing.
  asks.onPicker = [](OptionPickerState&) { return false; };
  tap(QStringLiteral("burger"));
  EXPECT_EQ(asks.pickers, 1);
  EXPECT_EQ(r.core().lines.size(), 2);
  // A person changed: the next plain tap starts a new line.
  tap(QStringLiteral("chips"));
  // The same item without options would otherwise step up the quantity of the chips already there.
  // Changing the person in between keeps one person's food off another's line.
  r.setSeat(2);
  tap(QStringLiteral("chips"));
  EXPECT_EQ(r.core().lines.size(), 4);

  // Fast mode: the stored choice of the device, off while its switch is hidden.
  r.setFastMode(true);
  // The optional tells a stored true from a key that was not written at all, so this proves that
  // the switch reached the device's preferences.
  EXPECT_EQ(prefs().getBool("till.fastMode"), std::optional<bool>(true));
  EXPECT_TRUE(r.ticket().fastInForce());
  customise->select(QStringLiteral("sales.fastMode"), QStringLiteral("Fast Mode"), QStringLiteral("header"));
  // The same toggle call hides the control and, further down, shows it again. Hiding must affect
  // taps without overwriting the stored choice, or showing the switch again could not bring fast
  // mode back.
  customise->toggle(QStringLiteral("sales.fastMode"));
  EXPECT_FALSE(r.ticket().fastInForce()) << "hidden: fast mode is off for taps";
  EXPECT_TRUE(r.bars().fastMode()) << "its stored value stays";
  customise->toggle(QStringLiteral("sales.fastMode"));
  EXPECT_TRUE(r.ticket().fastInForce());
  // The count already holds the burger asked for above, so it is set back before checking that
  // this tap asks nothing.
  asks.pickers = 0;
  const int before = int(r.core().lines.size());
  tap(QStringLiteral("burger"));
  EXPECT_EQ(asks.pickers, 0) << "fast mode: a priced item whose required group has no default goes on plain";
  ASSERT_EQ(int(r.core().lines.size()), before + 1);
  EXPECT_TRUE(r.core().lines.back().selections.isEmpty());

  // A new screen reads the stored choice.
  open();
  // Read through reg, which holds the register just opened. The reference r was bound to the one
  // before it and must not be used from here on.
  EXPECT_TRUE(reg->bars().fastMode());
  EXPECT_TRUE(reg->bars().fastShown());
}

TEST_F(RegisterStateTest, TakeawayOnlyAndAllergenHits) {
  startTill();
  RegisterState& r = open();
  // True is eat in and false is take away. The box is refused under the first and sold under the
  // second, and the refusal must leave the ticket empty as well as show the message.
  r.setServeMode(true);
  tap(QStringLiteral("box"));
  EXPECT_TRUE(toasted(QStringLiteral("Party box is takeaway only — switch the ticket to Take away")));
  EXPECT_TRUE(r.core().lines.isEmpty());
  r.setServeMode(false);
  tap(QStringLiteral("box"));
  EXPECT_EQ(r.core().lines.size(), 1);
  r.setServeMode(true);
  EXPECT_EQ(r.core().lines.size(), 1) << "a take-away-only line stays when the ticket switches to eat in";

  // Milk at the counter: the cake pulses on the grid and a tap asks, with its chocolate struck off.
  asks.onAllergies = [](AllergySheetState& sheet) { sheet.toggle(QStringLiteral("Milk")); };
  // The sheet's answer has to be set before this runs, because the handler ticks Milk while the
  // call is under way. Counter allergies belong to the whole order, so no person is named in the
  // title.
  run(r.ticket().pickCounterAllergens());
  EXPECT_EQ(asks.allergyTitles.back().toStdString(), "Allergies for this order");
  r.openPage(QStringLiteral("desserts"));
  ASSERT_EQ(r.browse().grid().tiles().size(), 1);
  EXPECT_TRUE(r.browse().grid().tiles().front().flagged);
  QStringList struck;
  // The handler confirms without touching anything, so whatever is struck off was put there by the
  // picker itself from the order's allergies. The list is captured by reference and compared with
  // the finished line below.
  asks.onPicker = [&](OptionPickerState& p) {
    struck = p.model().removed();
    return true;
  };
  tap(QStringLiteral("cake"));
  EXPECT_EQ(struck, QStringList{QStringLiteral("Chocolate sponge")});
  EXPECT_EQ(r.core().lines.back().removed, struck);
  r.clearCounterAllergens();
  // The desserts page was not opened again: clearing the allergies has to refresh the tiles
  // already on show.
  EXPECT_FALSE(r.browse().grid().tiles().front().flagged);
}

TEST_F(RegisterStateTest, AllergiesAndPersonsAtATable) {
  startTill();
  const TableTab tab = openTab(QStringLiteral("3"));
  // Three guests are set before the register opens, so that persons 1 to 3 exist when a seat is
  // chosen.
  tables->setGuests(tab.id, 3);
  RegisterState& r = open(RegisterInputs{.tab = tab});
  r.setSeat(2);
  asks.onAllergies = [](AllergySheetState& sheet) { sheet.toggle(QStringLiteral("Nuts")); };
  // The answer is stored under the seat selected at that moment: Nuts for person 2 here, then
  // Sesame for seat 0, which stands for the whole table.
  run(r.ticket().pickAllergens());
  EXPECT_EQ(asks.allergyTitles.back().toStdString(), "Person 2 — allergies");
  r.setSeat(0);
  asks.onAllergies = [](AllergySheetState& sheet) { sheet.toggle(QStringLiteral("Sesame")); };
  run(r.ticket().pickAllergens());
  EXPECT_EQ(asks.allergyTitles.back().toStdString(), "Everyone at the table — allergies");
  // Seat 0 shows the table's allergies together with each person's, so both appear. A single
  // person sees just their own: none for person 1, and Nuts without Sesame for person 2.
  EXPECT_EQ(r.ticketPanel().activeAllergens(), (QStringList{QStringLiteral("Nuts"), QStringLiteral("Sesame")}));
  r.setSeat(1);
  EXPECT_TRUE(r.ticketPanel().activeAllergens().isEmpty());
  EXPECT_FALSE(r.bars().seatHasAllergies());
  r.setSeat(2);
  EXPECT_EQ(r.ticketPanel().activeAllergens(), QStringList{QStringLiteral("Nuts")});
  EXPECT_EQ(r.bars().seatLabel().toStdString(), "P2");
  // The list starts at person 1, so index 1 is person 2.
  EXPECT_TRUE(r.bars().persons()[1].allergic);

  // A line's own allergies are its own: the table's stay as they were.
  const QStringList eggs{QStringLiteral("Eggs")};
  // The handler set for the table is still in place and toggles Sesame. Starting from Eggs, the
  // line therefore ends with Eggs and Sesame. Had the sheet started from the table's list, that
  // toggle would have taken Sesame off.
  const QStringList line = await(r.ticket().popupLineAllergens(eggs));
  EXPECT_EQ(asks.allergyTitles.back().toStdString(), "Allergy — this item only");
  EXPECT_EQ(line, (QStringList{QStringLiteral("Eggs"), QStringLiteral("Sesame")}));
  EXPECT_EQ(tables->allergensOf(tab.id, 0), QStringList{QStringLiteral("Sesame")});

  // The table menu: every other tab with its total.
  openTab(QStringLiteral("8"));
  ASSERT_EQ(r.bars().otherTabs().size(), 1);
  EXPECT_EQ(r.bars().otherTabs().front().label.toStdString(), "Table 8");
  QSignalSpy opened(&r, &RegisterState::openTable);
  // The register does not change its own table here. It announces the wish through openTable, and
  // the owner of the screen acts on it. The current table 3 is left out of the list, so the front
  // entry is table 8.
  r.switchTable(r.bars().otherTabs().front().id);
  EXPECT_EQ(opened.count(), 1);
}

TEST_F(RegisterStateTest, ServeModeAtTheCounterRepricesAndKeepsTheTable) {
  startTill();
  RegisterState& r = open();
  r.setServeMode(true);
  tap(QStringLiteral("burger"));  // dismissed: invalid
  asks.onPicker = [](OptionPickerState& p) {
    // Group 0, option 1 is the larger size at +1.50. A required group needs this tap before the
    // picker can be confirmed, which is why the burger above added nothing.
    p.tap(0, 1);
    return true;
  };
  tap(QStringLiteral("burger"));
  tap(QStringLiteral("cola"));
  EXPECT_EQ(r.ticketPanel().totalText().toStdString(), "£13.00");
  // Taken before the switch so that it can be compared afterwards. The items and quantities stay
  // the same, so a different signature shows that prices are part of it.
  const QString sig = r.ticket().cartSig();
  r.setServeMode(false);
  EXPECT_EQ(r.ticketPanel().totalText().toStdString(), "£11.80") << "8 + 1.50 + 2.30 taken away";
  EXPECT_NE(r.ticket().cartSig(), sig);
  // The counter's ticket is kept as a draft under its own key. Equal signatures mean that the
  // repriced lines were saved, so a reopened ticket would not come back with eat in prices.
  EXPECT_EQ(reg::cartSig(*tables->draftFor(QStringLiteral("__counter__"))), r.ticket().cartSig())
      << "the new prices are the draft";
  // Set straight on the core while the ticket is take away, to show that switching back to eat in
  // picks up a table that was already chosen.
  r.core().eatInTable = TableTab{.id = QStringLiteral("t1"), .tableNumber = QStringLiteral("6")};
  r.setServeMode(true);
  EXPECT_EQ(r.ticketPanel().eatInLabel().toStdString(), "Eat in · 6") << "the chosen table survives the switch";
  // The first tap on eat in only switches; the second chooses the table.
  r.setServeMode(false);
  r.tapEatIn();
  EXPECT_EQ(asks.whichTables, 0);
  r.tapEatIn();
  // The second tap starts the sheet without giving the test anything to await, so the check waits
  // for the count instead of reading it at once.
  EXPECT_TRUE(waitUntil([&] { return asks.whichTables == 1; }));
}

TEST_F(RegisterStateTest, WhichTableShowsRoomsDefinitionsAndStrays) {
  startTill();
  const Json defs = Json::parse(R"([{"number":"1","name":"Window","room":"Front"},{"number":"2","room":"Garden"},
                                    {"number":"3","room":"Front"}])");
  // The stored copy and the cloud's reply hold the same three tables, so the sheet shows the same
  // rooms whichever of them the restarted till reads.
  prefs().setString("tables.defs", QString::fromStdString(defs.dump()));
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(defs));
  // Must come before the tabs are opened and the sheet is built, since both use the till that this
  // call sets up.
  restartTill();
  const TableTab two = openTab(QStringLiteral("2"));
  openTab(QStringLiteral("12"));
  WhichTableState sheet(*registerTables, clock, log());
  // Front is named by two definitions but listed once, in the order in which the rooms first
  // appear.
  EXPECT_EQ(sheet.rooms(), (QStringList{QStringLiteral("Front"), QStringLiteral("Garden")}));
  auto keys = [&] {
    QStringList out;
    for (const QVariant& t : sheet.tiles()) out.append(t.toMap().value("key").toString());
    return out;
  };
  // Defined tables come first, keyed by number, and table 2 keeps its def key although it has a
  // tab. Table 12 has no definition, so it follows as a stray keyed by its tab's id. It was opened
  // last, hence back().
  EXPECT_EQ(keys(), (QStringList{"def:1", "def:2", "def:3", QStringLiteral("tab:") + tables->tabs().back().id}));
  EXPECT_EQ(sheet.tiles()[0].toMap().value("name").toString().toStdString(), "Window");
  EXPECT_EQ(sheet.tiles()[1].toMap().value("name").toString().toStdString(), "Table 2");
  sheet.setRoom(QStringLiteral("Front"));
  // Tables 1 and 3 are in Front and table 2 drops out with Garden. The stray 12 makes the third
  // tile.
  EXPECT_EQ(keys().size(), 3) << "the strays show under every room";
  QSignalSpy answered(&sheet, &WhichTableState::answered);
  const QString numberTwo = QStringLiteral("2");
  const QString numberThree = QStringLiteral("3");
  await(sheet.openDefinedNow(numberTwo));
  // An assertion and not an expectation, because the next line dereferences the chosen tab and
  // would crash without an answer.
  ASSERT_EQ(answered.count(), 1);
  EXPECT_EQ(sheet.chosen()->id, two.id) << "a defined table with a tab gives that tab";
  // The first sheet has already given its answer, so the table without a tab is tried on a fresh
  // one.
  WhichTableState other(*registerTables, clock, log());
  await(other.openDefinedNow(numberThree));
  ASSERT_TRUE(other.chosen());
  EXPECT_EQ(other.chosen()->tableNumber.toStdString(), "3") << "one without a tab is opened";
}

TEST_F(RegisterStateTest, TheGridPagesSearchAndTiles) {
  startTill();
  RegisterState& r = open();
  EXPECT_TRUE(r.picker().grouped());
  EXPECT_TRUE(r.picker().browsing());
  QStringList labels;
  for (const CategoryTileEntry& t : r.picker().categoryTiles()) labels.append(t.label);
  EXPECT_EQ(labels, (QStringList{"Favorites", "Burgers", "Desserts"})) << "foods first";
  r.pickGroup(QStringLiteral("drink"));
  EXPECT_EQ(r.picker().categoryTiles().size(), 2);
  // The same call opens a page and, when that page is already open, goes back to browsing, as the
  // second call below shows.
  r.togglePage(QStringLiteral("drinks"));
  EXPECT_EQ(r.picker().pageTitle().toStdString(), "Drinks");
  EXPECT_EQ(gridNames(r), (QStringList{"Cola", "Water", "Tea"}));
  tap(QStringLiteral("cola"));
  tap(QStringLiteral("cola"));
  EXPECT_EQ(r.browse().grid().tiles().front().count, 2) << "the badge counts the ticket";
  r.togglePage(QStringLiteral("drinks"));
  EXPECT_TRUE(r.picker().browsing());
  r.openSearch();
  // The spaces around the text and its capitals are ignored, and part of a name is enough: CHIP
  // finds Chips. The search also reaches past the drinks that were on show before.
  r.setSearch(QStringLiteral("  CHIP "));
  EXPECT_EQ(gridNames(r), QStringList{"Chips"});
  r.exitSearch();
  EXPECT_FALSE(r.picker().searching());
  EXPECT_EQ(r.picker().topSlots().size(), 1);
  EXPECT_TRUE(r.picker().sideShown());
  r.openPage(QString::fromLatin1(reg::kFavorites));
  EXPECT_EQ(gridNames(r), QStringList{"Water"});

  // While the menu is unlocked for moving tiles, a tap sells nothing and says why; dropping moves the tile.
  arrange->start();
  r.openPage(QStringLiteral("burgers"));
  const int lines = int(r.core().lines.size());
  r.tapProduct(QStringLiteral("chips"));
  EXPECT_EQ(int(r.core().lines.size()), lines);
  EXPECT_TRUE(toasted(QStringLiteral(
      "The menu is unlocked for moving tiles. Press Lock and save, or Cancel, at the bottom of the screen to sell again.")));
  // Moves the tile at place 0 to place 2, the last of the three, so the burger ends up behind the
  // chips and the party box.
  r.moveTile(false, 0, 2);
  EXPECT_EQ(gridNames(r), (QStringList{"Chips", "Party box", "Beef burger"}));
  arrange->stop();
}

TEST_F(RegisterStateTest, FavouritesDrawerAndLayoutEditing) {
  startTill();
  RegisterState& r = open();
  cloud.respond("PATCH", "/api/device/menu/items/cola/feature", ScriptedResponse::json(Json{{"ok", true}}));
  const QString cola = QStringLiteral("cola");
  const QString water = QStringLiteral("water");
  run(r.browse().toggleFavourite(cola));
  EXPECT_TRUE(toasted(QStringLiteral("★ Added to Favorites")));
  const auto patched = cloud.requestsTo("PATCH", "/api/device/menu/items/cola/feature");
  ASSERT_EQ(patched.size(), 1);
  // The request carries the wanted state and not a bare toggle, so sending it twice would leave
  // the same result.
  EXPECT_EQ(patched.front().json(), (Json{{"favorite", true}}));
  cloud.respond("PATCH", "/api/device/menu/items/water/feature", ScriptedResponse::make(500));
  // The server's 500 has to reach the user as a message, since the star was not saved.
  run(r.browse().toggleFavourite(water));
  EXPECT_TRUE(toasted(QStringLiteral("Could not update favorite")));

  // No printer is set up yet, so the kick must report failure. The same call succeeds once a
  // counter printer exists, because the drawer is opened through it.
  run(r.sending().kickDrawer());
  EXPECT_TRUE(toasted(QStringLiteral("Nothing answered. The drawer hangs off the receipt printer — check that first.")));
  addPrinter(counter, QStringLiteral("counter"));
  run(r.sending().kickDrawer());
  EXPECT_TRUE(toasted(QStringLiteral("Drawer opened.")));

  asks.signInSucceeds = false;
  run(r.browse().editLayout());
  EXPECT_EQ(asks.signIns, 1);
  EXPECT_EQ(asks.layouts, 0) << "no manager signed in: the layout screen stays shut";
  asks.signInSucceeds = true;
  run(r.browse().editLayout());
  EXPECT_EQ(asks.layouts, 1);
  run(r.browse().editLayout());
  // Three attempts, two sign-ins: the first was refused, the second succeeded, and the third finds
  // the manager still signed in.
  EXPECT_EQ(asks.signIns, 2) << "a manager already signed in goes straight to the layout";
  EXPECT_EQ(asks.layouts, 2);
}

TEST_F(RegisterStateTest, TheOptionPickersView) {
  startTill();
  // Built without a register, from an item and a serve mode alone, so these are the picker's own
  // rules. The burger's size is required and unchosen, which makes it invalid at the start.
  OptionPickerState picker(reg::PickerInputs{.item = item(QStringLiteral("burger")), .seat = 0, .eatIn = true},
                           QStringLiteral("EUR"));
  EXPECT_FALSE(picker.valid());
  EXPECT_EQ(picker.confirmText().toStdString(), "DONE");
  const QVariantList groups = picker.groups();
  ASSERT_EQ(groups.size(), 2);
  const QVariantMap size = groups[0].toMap();
  EXPECT_EQ(size.value("heading").toString().toStdString(), "SIZE");
  EXPECT_TRUE(size.value("missing").toBool());
  EXPECT_EQ(size.value("countText").toString().toStdString(), "0/1");
  const QVariantList tiles = size.value("tiles").toList();
  ASSERT_EQ(tiles.size(), 3) << "the none tile, then the two sizes";
  EXPECT_EQ(tiles[0].toMap().value("label").toString().toStdString(), "No size");
  EXPECT_EQ(tiles[2].toMap().value("priceText").toString().toStdString(), "+1.50");
  EXPECT_EQ(groups[1].toMap().value("caption").toString().toStdString(), "choose as many as you like");
  // Options are counted without the none tile, so option 1 here is tiles[2] above, the one at
  // +1.50. Mixing up the two countings would pick the wrong size.
  picker.tap(0, 1);
  EXPECT_TRUE(picker.valid());
  EXPECT_EQ(picker.sections()[1].toMap().value("mark").toString().toStdString(), "done");
  EXPECT_EQ(picker.ingredients().size(), 4);
  picker.toggleIngredient(QStringLiteral("Beef"));
  // An ingredient that is left off keeps its place in the list with a mark, so it can be seen and
  // put back.
  EXPECT_TRUE(picker.ingredients()[2].toMap().value("leftOff").toBool());
}

TEST_F(RegisterStateTest, ThePanelsKeysFollowTheTicket) {
  startTill();
  RegisterState& r = open();
  EXPECT_EQ(r.totals().panelForm().toStdString(), "counter");
  EXPECT_FALSE(r.totals().mainEnabled());
  EXPECT_TRUE(r.totals().quickEnabled()) << "an empty ticket still offers the quick sale";
  tap(QStringLiteral("chips"));
  EXPECT_EQ(r.totals().mainText().toStdString(), "PAY NOW  £2.80");
  EXPECT_EQ(r.ticketPanel().countText().toStdString(), "1 ITEM");
  // The first argument is the line's index and the second the change in quantity. The label counts
  // items, not lines: one line of two reads 2 ITEMS.
  r.stepLine(0, +1);
  EXPECT_EQ(r.ticketPanel().countText().toStdString(), "2 ITEMS");
  EXPECT_EQ(r.ticketPanel().lastLine().qtyText.toStdString(), "2× ");
  EXPECT_FALSE(r.ticketPanel().lastLine().single);
  r.setServeMode(true);
  // Eating in changes both the key's wording and the price: the two chips come to 6.00, against 2
  // × 2.80 = 5.60 taken away.
  EXPECT_EQ(r.totals().mainText().toStdString(), "ORDER  £6.00");
  EXPECT_EQ(r.totals().serviceLabel().toStdString(), "Service 10%");
  r.setWithService(false);
  // A removed service charge keeps its label, so staff can see that it was taken off. It no longer
  // counts, so the ticket's total equals the subtotal.
  EXPECT_EQ(r.totals().serviceLabel().toStdString(), "Service 10% — removed");
  EXPECT_EQ(r.totals().ticketTotalText(), r.totals().subTotalText());
  r.stepLine(0, -1);
  r.stepLine(0, -1);
  EXPECT_FALSE(r.ticketPanel().hasLines()) << "minus on a line of one removes it";
}

// A plain TEST, because these conversions work on the values passed in and need no till.
TEST(RegisterBill, TheCheckoutsLinesAndCardBlocks) {
  PosLine latte{.item = MenuItem::fromJson(Json{{"_id", "l"}, {"name", "Latte"}, {"price", 3}}), .qty = 2};
  latte.seat = 1;
  latte.selections = {ChosenOption{QStringLiteral("Milk"), QStringLiteral("Oat"), 0.5, 0.5}};
  latte.extras = {QStringLiteral("Shot")};
  latte.note = QStringLiteral("  extra hot ");
  latte.removed = {QStringLiteral("Foam")};
  const QList<checkout::BillLine> bill = billLinesOf({latte}, QStringLiteral("EUR"));
  ASSERT_EQ(bill.size(), 1);
  // The notes carry the extras and the trimmed note. The options list is the full account: the
  // paid choice with its price first, then the extras, what is left off, and the note.
  EXPECT_EQ(bill[0].notes, (QStringList{QStringLiteral("+ Shot"), QStringLiteral("✎ extra hot")}));
  EXPECT_EQ(bill[0].options, (QStringList{QStringLiteral("Oat +€0.50"), QStringLiteral("+ Shot"),
                                          QStringLiteral("NO FOAM"), QStringLiteral("✎ extra hot")}));
  // The option's price is added before multiplying: (3 + 0.50) × 2 = 7. The extra shot adds
  // nothing.
  EXPECT_DOUBLE_EQ(bill[0].subtotal, 7);
  EXPECT_EQ(bill[0].seat, 1);
  EXPECT_TRUE(bill[0].eatIn);
  const checkout::CardSlip card{QStringLiteral("A0001"), 7, QStringLiteral("123"), QStringLiteral("VISA"),
                                QStringLiteral("Chip"), QStringLiteral("4242"), QStringLiteral("ref"), QStringLiteral("tvr")};
  const QList<SlipCard> blocks = slipCardsOf({card});
  ASSERT_EQ(blocks.size(), 1);
  EXPECT_EQ(blocks[0], (SlipCard{QStringLiteral("A0001"), 7, QStringLiteral("123"), QStringLiteral("VISA"),
                                 QStringLiteral("Chip"), QStringLiteral("4242"), QStringLiteral("ref"), QStringLiteral("tvr")}));
}

// A tap changes the screens line by line: a new line inserts its row, one more of a line changes that row alone,
// the grid changes the tapped tile alone, and the panels whose values stayed the same are not told.
TEST_F(RegisterStateTest, ATapChangesOneRowAndTellsOnlyThePanelsItChanged) {
  startTill();
  RegisterState& r = open();
  r.openPage(QStringLiteral("drinks"));
  tap(QStringLiteral("cola"));
  tap(QStringLiteral("chips"));
  const std::vector<TicketGroupRow>& groups = r.ticketPanel().groupRows().rows();
  ASSERT_EQ(groups.size(), 1u);
  // Kept as a pointer so that the end of the test can check that the group still holds the very
  // same model. A replaced model would lose the view its rows and scroll position.
  TicketLinesModel* lines = groups[0].lines;
  ASSERT_EQ(lines->count(), 2);
  auto* grid = &r.browse().grid();
  // The spies are attached after the two opening taps, so the counts below cover just the three
  // changes that follow.
  QSignalSpy inserted(lines, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(lines, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changedRows(lines, &QAbstractItemModel::dataChanged);
  QSignalSpy linesReset(lines, &QAbstractItemModel::modelReset);
  QSignalSpy tiles(grid, &QAbstractItemModel::dataChanged);
  QSignalSpy gridReset(grid, &QAbstractItemModel::modelReset);
  QSignalSpy ticket(r.ticketPanelObject(), &RegisterTicketPanel::changed);
  QSignalSpy picker(r.pickerObject(), &RegisterPicker::changed);
  QSignalSpy bars(r.barsObject(), &RegisterBars::changed);
  QSignalSpy grids(r.gridObject(), &RegisterGrid::changed);

  tap(QStringLiteral("water"));
  ASSERT_EQ(inserted.count(), 1);
  // rowsInserted carries the parent, the first row and the last row, so argument 1 is the first
  // new row. Two lines were there, rows 0 and 1, and the water becomes row 2.
  EXPECT_EQ(inserted[0][1].toInt(), 2) << "the new line's row, after the others";
  EXPECT_EQ(changedRows.count(), 0);
  // The water was added in between, yet the tap still finds the cola's line and raises it to two.
  // The first and last changed rows are both 0, so no other row is redrawn.
  tap(QStringLiteral("cola"));
  EXPECT_EQ(inserted.count(), 1);
  ASSERT_EQ(changedRows.count(), 1);
  EXPECT_EQ(changedRows[0][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(changedRows[0][1].value<QModelIndex>().row(), 0);
  EXPECT_EQ(lines->data(lines->index(0), TicketLinesModel::QtyRole).toInt(), 2);
  r.stepLine(1, -1);  // the chips go
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 1);
  // Rows carry the index of their ticket line, which stepLine takes. After the chips leave, the
  // water must move from 2 to 1, or its minus key would act on the wrong line.
  EXPECT_EQ(lines->data(lines->index(1), TicketLinesModel::LineRole).toInt(), 1) << "the water is line 1 now";
  EXPECT_EQ(linesReset.count(), 0);
  EXPECT_EQ(r.ticketPanel().groupRows().rows()[0].lines, lines) << "the group keeps its lines";

  EXPECT_EQ(ticket.count(), 3) << "each tap changed the ticket's count and total";
  EXPECT_EQ(picker.count(), 0);
  EXPECT_EQ(bars.count(), 0);
  EXPECT_EQ(grids.count(), 0);
  EXPECT_EQ(gridReset.count(), 0);
  EXPECT_EQ(tiles.count(), 2) << "the water's tile and the cola's, each when tapped; the chips are not on this page";
}

// At a table each person's lines are a group of their own: a line for a new person adds that group, and the groups
// already there keep their rows.
TEST_F(RegisterStateTest, ANewPersonAddsAGroupAndKeepsTheOthers) {
  startTill();
  const TableTab tab = openTab(QStringLiteral("4"));
  tables->setGuests(tab.id, 2);
  RegisterState& r = open(RegisterInputs{.tab = tab});
  r.setSeat(1);
  tap(QStringLiteral("cola"));
  r.setSeat(2);
  tap(QStringLiteral("chips"));
  const TicketGroupsModel& groups = r.ticketPanel().groupRows();
  ASSERT_EQ(groups.rows().size(), 2u);
  TicketLinesModel* first = groups.rows()[0].lines;
  QSignalSpy groupInserted(&groups, &QAbstractItemModel::rowsInserted);
  QSignalSpy groupChanged(&groups, &QAbstractItemModel::dataChanged);
  QSignalSpy firstChanged(first, &QAbstractItemModel::dataChanged);
  // The guest count is raised before seat 3 is chosen, so the new person exists when the line is
  // added.
  tables->setGuests(tab.id, 3);
  r.setSeat(3);
  tap(QStringLiteral("water"));
  ASSERT_EQ(groupInserted.count(), 1);
  EXPECT_EQ(groupInserted[0][1].toInt(), 2);
  EXPECT_EQ(groups.rows()[2].title.toStdString(), "PERSON 3");
  // The same model object, not an equal copy, so a view bound to person 1's lines stays attached
  // while the new group arrives.
  EXPECT_EQ(groups.rows()[0].lines, first);
  EXPECT_EQ(firstChanged.count(), 0) << "person 1's line is as it was";
  EXPECT_EQ(groupChanged.count(), 0) << "the other groups' titles and sums are as they were";
}

TEST_F(RegisterStateTest, TheCustomerSlipsValues) {
  Json profile = tillProfile();
  // The VAT details go into the profile before the till starts, because the slip's options are
  // later read from the session started with it.
  profile["branch"]["vat"] = Json{{"registered", true}, {"rate", 20}, {"number", "GB123"}};
  startTill(profile);
  PosLine wrap{.item = itemOf(R"({"_id":"w","name":"Custom Wrap","price":6,"takeawayPrice":5.5})"), .qty = 2};
  wrap.selections = {ChosenOption{QStringLiteral("Wrap filling"), QStringLiteral("Chicken"), 1, 1},
                     ChosenOption{QStringLiteral("Make it a meal"), QStringLiteral("Chips + Drink"), 2.5, 2}};
  wrap.extras = {QStringLiteral("Cheese")};
  wrap.removed = {QStringLiteral("Onion")};
  wrap.note = QStringLiteral(" well done ");
  const QList<SlipItem> items = register_slip::slipItems({wrap});
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].name.toStdString(), "Chicken Wrap") << "the filling names the dish";
  EXPECT_TRUE(items[0].meal);
  QStringList labels;
  for (const SlipOption& o : items[0].options) labels.append(o.label);
  EXPECT_EQ(labels, (QStringList{"Chips + Drink", "+ Cheese", "NO ONION", "✎ well done"}))
      << "the filling is left out of the options";
  // Eat in prices for two: (6 + 1 + 2.5) × 2 = 19. The filling still counts in the price although
  // it is left out of the options.
  EXPECT_DOUBLE_EQ(items[0].subtotal, 19);

  checkout::CheckoutResult paid = cardSale(QStringLiteral("sale-9"));
  paid.cashTaken = 5;
  paid.service = 1.2;
  paid.tip = 1;
  paid.discount = 0.5;
  paid.discountReason = QStringLiteral("Staff");
  // In order: the lines, eat in, paid, the order's id, the result and the time. The short number
  // called out is the last part of the id, so pos-1772-41 gives 41.
  register_slip::SlipInputs in{{wrap}, true, true, QStringLiteral("pos-1772-41"), paid, clock.now()};
  const SlipParts parts = register_slip::partsOf(*session, QStringLiteral("The Crown"), in);
  const SlipOptions options = register_slip::optionsOf(*session, in);
  EXPECT_EQ(parts.callout.toStdString(), "41");
  EXPECT_EQ(parts.server.toStdString(), "Front till");
  EXPECT_EQ(parts.place.toStdString(), "EAT IN");
  // Service and tip are added to the lines and the discount is taken off, which comes to 20.70.
  EXPECT_DOUBLE_EQ(parts.total, 19 + 1.2 + 1 - 0.5) << "what was charged";
  EXPECT_DOUBLE_EQ(options.tip, 1);
  EXPECT_DOUBLE_EQ(options.discount, 0.5);
  EXPECT_EQ(options.discountLabel.toStdString(), "Staff");
  EXPECT_EQ(options.paidBy.toStdString(), "CASH + CARD");
  EXPECT_DOUBLE_EQ(options.vatRate, 20);
  EXPECT_TRUE(options.vatRegistered);
  EXPECT_EQ(options.vatNumber.toStdString(), "GB123");
  in.eatIn = false;
  in.result->cashTaken = 0;
  // The changed flag switches the VAT rate off and the place to TAKE AWAY. With no cash taken, the
  // payment names the card alone.
  EXPECT_DOUBLE_EQ(register_slip::optionsOf(*session, in).vatRate, 0) << "taken away: no VAT rate";
  EXPECT_EQ(register_slip::optionsOf(*session, in).paidBy.toStdString(), "card");
  EXPECT_EQ(register_slip::partsOf(*session, QString(), in).place.toStdString(), "TAKE AWAY");
  // Without a result there is no service, tip or discount to add and no payment to name, so both
  // fall back to what the lines give.
  in.result.reset();
  in.paid = false;
  // Still 19 although in.eatIn is false: each line is priced by its own serve mode. Take away
  // prices would give (5.5 + 1 + 2) × 2 = 17.
  EXPECT_DOUBLE_EQ(register_slip::partsOf(*session, QString(), in).total, 19) << "an unpaid bill: the lines";
  EXPECT_EQ(register_slip::optionsOf(*session, in).paidBy.toStdString(), "");
}
