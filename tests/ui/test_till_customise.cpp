// Till customisation: what is shown in which order, the customise bar's selection and move keys, and what is kept
// in the preferences store.
#include "ui/till_customise.h"

#include "core/platform/preferences.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

QStringList L(std::initializer_list<const char*> ids) {
  QStringList out;
  for (const char* id : ids) out << QString::fromLatin1(id);
  return out;
}

// DataTest supplies prefs() and reopen(). Each test makes its own TillCustomise over that store,
// so what one object keeps in memory does not reach the next.
class TillCustomiseTest : public DataTest {};

}  // namespace

TEST_F(TillCustomiseTest, HiddenPartsAreLeftOutUnlessCustomising) {
  TillCustomise till(&prefs());
  // toggle() works without start(): the part is hidden at once, while customise mode is still off.
  till.toggle("sales.custom");
  EXPECT_FALSE(till.visible("sales.custom"));
  EXPECT_TRUE(till.visible("sales.search"));
  EXPECT_EQ(till.place("header", L({"sales.search", "sales.custom", "sales.drawer"})), L({"sales.search", "sales.drawer"}));
  till.start();
  // Customising shows hidden parts as well, or there would be nothing to tap to bring one back.
  // The part is still marked hidden here.
  EXPECT_TRUE(till.visible("sales.custom"));
  EXPECT_EQ(till.place("header", L({"sales.search", "sales.custom", "sales.drawer"})),
            L({"sales.search", "sales.custom", "sales.drawer"}));
  // Shown again.
  till.toggle("sales.custom");
  // The mode has to end before the check. While editing, visible() is true for a hidden part too,
  // so the check would prove nothing about the second toggle.
  till.finish();
  EXPECT_TRUE(till.visible("sales.custom"));
}

TEST_F(TillCustomiseTest, FastModeIsInUseOnlyWhileItsKeyIsHidden) {
  TillCustomise till(&prefs());
  EXPECT_TRUE(till.inUse());
  till.toggle("sales.fastMode");
  EXPECT_FALSE(till.inUse());
}

TEST_F(TillCustomiseTest, MovingTheSelectedPartAndItsKeys) {
  // "x" is a stored id with no part on the screen. It has to keep its place in the stored order
  // without turning up among the placed parts.
  prefs().setString(TillCustomise::kOrderKey, R"({"header":["a","x","b"]})");
  TillCustomise till(&prefs());
  till.start();
  const QStringList placed = till.lay(L({"a", "b", "c"}));
  EXPECT_EQ(placed, L({"a", "b", "c"}));
  // The stored order does not know "c", yet it has index 2: the index counts the parts laid out
  // just above, not the stored ids, where "x" would be counted.
  till.select("c", "C", "header");
  EXPECT_EQ(till.selectedIndex(), 2);
  EXPECT_TRUE(till.canMoveBack());
  EXPECT_FALSE(till.canMoveOn());
  EXPECT_FALSE(till.selectedVertical());
  // On the screen a, b, c becomes a, c, b. In the stored order "c" goes in just before "b" and "x"
  // stays behind "a", giving a, x, c, b.
  till.moveSelected(-1);
  EXPECT_EQ(till.order().value("header"), L({"a", "x", "c", "b"}));
  EXPECT_EQ(till.arrange("header", L({"a", "b", "c"})), L({"a", "c", "b"}));
  // The selection stays with the part, so its index goes from 2 to 1 and a further move starts
  // from the new place.
  EXPECT_EQ(till.selectedIndex(), 1);
  // The first part of a slot cannot move back, the last cannot move on.
  till.select("a", "A", "header");
  EXPECT_FALSE(till.canMoveBack());
  EXPECT_TRUE(till.canMoveOn());
  till.moveSelected(-1);  // nothing: already first
  EXPECT_EQ(till.order().value("header"), L({"a", "x", "c", "b"}));
}

TEST_F(TillCustomiseTest, TheRailLaysItselfOutTopToBottom) {
  TillCustomise till(&prefs());
  // remember() is what makes the slot vertical; select() passes only the slot's name.
  till.remember(L({"tab.Sales", "tab.Tables", "tab.Report"}));
  till.select("tab.Sales", "Sales tab", "tabs", /*canHide=*/false);
  EXPECT_FALSE(till.canHide());
  EXPECT_TRUE(till.selectedVertical());
  EXPECT_TRUE(till.canMoveOn());
  // A row recording itself under the same slot is laid out left to right again.
  till.slot("tabs", L({"tab.Sales", "tab.Tables"}));
  EXPECT_FALSE(till.selectedVertical());
}

TEST_F(TillCustomiseTest, PartOutsideAnySlotOffersNoMoves) {
  TillCustomise till(&prefs());
  till.start();
  // With an empty slot name the part has no neighbours: its index is -1 and both move keys are
  // off, though it can still be hidden.
  till.select("rail.qr", "Clock-in QR", "");
  EXPECT_EQ(till.selectedIndex(), -1);
  EXPECT_FALSE(till.canMoveBack());
  EXPECT_FALSE(till.canMoveOn());
  till.moveSelected(1);
  // A move without a slot must write nothing, or the order would gain an entry under an empty
  // name.
  EXPECT_TRUE(till.order().isEmpty());
  till.toggle("rail.qr");
  EXPECT_TRUE(till.selectedHidden());
}

TEST_F(TillCustomiseTest, ChoicesAreKeptAcrossARestart) {
  {
    // The block ends this object before reopen(), so the checks below see what the store kept and
    // not what was in memory.
    TillCustomise till(&prefs());
    till.toggle("sales.search");
    till.toggle("ticket.invoice");
    till.slot("ticket.foot", L({"ticket.save", "ticket.quickSale"}));
    till.reorder("ticket.foot", L({"ticket.save", "ticket.quickSale"}), 1, 0);
  }
  EXPECT_EQ(prefs().getStringList(TillCustomise::kHiddenKey), L({"sales.search", "ticket.invoice"}));
  // Only the slot that was reordered gets an entry, as compact JSON from slot name to ids. Moving
  // index 1 to 0 put quickSale first.
  EXPECT_EQ(prefs().getString(TillCustomise::kOrderKey), R"({"ticket.foot":["ticket.quickSale","ticket.save"]})");
  reopen();
  TillCustomise till(&prefs());
  EXPECT_TRUE(till.isHidden("sales.search"));
  EXPECT_EQ(till.arrange("ticket.foot", L({"ticket.save", "ticket.quickSale"})), L({"ticket.quickSale", "ticket.save"}));
  EXPECT_FALSE(till.editing());  // customise mode is never kept
}

TEST_F(TillCustomiseTest, ResetEmptiesBothKeys) {
  TillCustomise till(&prefs());
  till.toggle("sales.search");
  till.reorder("header", L({"a", "b"}), 0, 1);
  EXPECT_TRUE(till.changedAny());
  till.select("a", "A", "header");
  till.reset();
  EXPECT_FALSE(till.changedAny());
  EXPECT_FALSE(till.hasSelection());
  EXPECT_EQ(prefs().getStringList(TillCustomise::kHiddenKey), QStringList{});
  // The order key has to be gone altogether, while the hidden list is only asked to read as empty.
  EXPECT_FALSE(prefs().contains(TillCustomise::kOrderKey));
}

TEST_F(TillCustomiseTest, StoredValuesThatDoNotRead) {
  // Text that is not a JSON object gives an empty order. Inside an object, a slot whose value is
  // not a list is dropped, and list entries are turned into text: 1 becomes "1", null becomes ""
  // and true becomes "true".
  struct Case {
    const char* order;
    QMap<QString, QStringList> want;
  } cases[] = {
      {"not json", {}},
      {"[1,2]", {}},
      {"", {}},
      {R"({"header":"a","tabs":["t",1,null,true]})", {{"tabs", L({"t", "1", "", "true"})}}},
  };
  for (const auto& c : cases) {
    prefs().setStringList(TillCustomise::kHiddenKey, L({"sales.drawer"}));
    prefs().setString(TillCustomise::kOrderKey, QString::fromUtf8(c.order));
    TillCustomise till(&prefs());
    // The two keys are read apart from each other: an order that does not parse must not cost the
    // hidden list.
    EXPECT_TRUE(till.isHidden("sales.drawer")) << c.order;
    EXPECT_EQ(till.order(), c.want) << c.order;
  }
  // A hidden list of the wrong kind: nothing hidden.
  prefs().setString(TillCustomise::kHiddenKey, "sales.drawer");
  TillCustomise till(&prefs());
  EXPECT_EQ(till.hiddenCount(), 0);
}

TEST_F(TillCustomiseTest, LoadRunsOnce) {
  TillCustomise till(&prefs());
  prefs().setStringList(TillCustomise::kHiddenKey, L({"sales.search"}));
  // The constructor has already read the store, so this call reads nothing. A value written to the
  // store behind a living object shows only in the next object made.
  till.load();
  EXPECT_FALSE(till.isHidden("sales.search"));
}
