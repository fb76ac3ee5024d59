// What the Orders tab sums up and draws beside its rows, over a live order feed on a fake cloud on 127.0.0.1: the
// kitchen summary of the shown orders grouped by the menu the till hands in (again when the menu changes, nothing in
// today's history, untouched by a tick that changed nothing, waiting while no strip shows), and the journey bar of a
// history row.

#include "feed_env.h"

#include "roles/terminal/board/orders_screen_state.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json row(const QString& id, std::initializer_list<std::pair<const char*, const char*>> stations) {
  Json r = orderRow(id, stations.begin()->second);
  Json items = Json::array();
  Json status = Json::object();
  int qty = 1;
  for (const auto& [station, st] : stations) {
    items.push_back(Json{{"name", std::string("Dish at ") + station}, {"quantity", qty++}, {"subtotal", 4},
                         {"station", station}});
    status[station] = st;
  }
  r["items"] = items;
  r["stationStatus"] = status;
  return r;
}

class BoardSummary : public FeedTest {
 protected:
  BoardSummary() { withKitchenPrinter = false; }
  ~BoardSummary() override { state.reset(); }

  board::OrdersScreenState& open() {
    board::BoardServices s{*feed, clock, &log()};
    s.menuCategories = [this] { return categories; };
    s.menuItems = [this] { return items; };
    state = std::make_unique<board::OrdersScreenState>(std::move(s));
    state->opened();
    return *state;
  }
  // The summary as "GROUP: name qty, …" per group.
  QStringList groups() const {
    QStringList out;
    for (const kitchen_summary::SummaryGroup& g : state->summary().summary()) {
      QStringList lines;
      for (const kitchen_summary::SummaryLine& l : g.lines) lines << l.name + " " + QString::number(l.qty);
      out << g.category + ": " + lines.join(", ");
    }
    return out;
  }

  QList<Category> categories{Category::fromJson(Json{{"_id", "c1"}, {"name", "Mains"}, {"sortOrder", 1}}),
                             Category::fromJson(Json{{"_id", "c2"}, {"name", "Drinks"}, {"sortOrder", 2}})};
  QList<MenuItem> items{MenuItem::fromJson(Json{{"_id", "i1"}, {"name", "Dish at kitchen"}, {"categoryId", "c1"}}),
                        MenuItem::fromJson(Json{{"_id", "i2"}, {"name", "Dish at bar"}, {"categoryId", "c2"}})};
  std::unique_ptr<board::OrdersScreenState> state;
};

TEST_F(BoardSummary, TheShownOrdersStillToMakeGroupedByTheMenu) {
  pairAs(deviceProfile("pos", "Front till"));
  start(Json::array({row("o1", {{"kitchen", "received"}, {"bar", "preparing"}}),
                     row("o2", {{"kitchen", "ready"}, {"bar", "received"}}),
                     row("o3", {{"kitchen", "preparing"}, {"grill", "accepted"}})}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 3; }));
  auto& s = open();
  // A station's lines count until that station is ready; a line the menu does not know goes under "OTHER".
  EXPECT_EQ(groups(), QStringList({"Mains: Dish at kitchen 2", "Drinks: Dish at bar 4", "OTHER: Dish at grill 2"}));
  EXPECT_EQ(s.summary().total(), 8);

  // A tick that changed nothing leaves the sums as they are.
  QSignalSpy redrawn(&s.summary(), &KitchenSummaryState::changed);
  clock.advance(20'000);
  s.rebuild();
  EXPECT_EQ(redrawn.count(), 0);

  // Beside lanes side by side no strip shows and the sums wait; they follow again once it shows.
  s.setSummaryShown(false);
  board(Json::array({row("o1", {{"kitchen", "received"}, {"bar", "preparing"}})}));
  readBoard();
  ASSERT_TRUE(waitUntil([&] { return s.shownCount() == 1; }));
  EXPECT_EQ(s.summary().total(), 8);
  s.setSummaryShown(true);
  EXPECT_EQ(groups(), QStringList({"Mains: Dish at kitchen 1", "Drinks: Dish at bar 2"}));
  board(Json::array({row("o1", {{"kitchen", "received"}, {"bar", "preparing"}}),
                     row("o2", {{"kitchen", "ready"}, {"bar", "received"}}),
                     row("o3", {{"kitchen", "preparing"}, {"grill", "accepted"}})}));
  readBoard();
  ASSERT_TRUE(waitUntil([&] { return s.summary().total() == 8; }));

  // The menu moves the bar's dish among the mains.
  items[1] = MenuItem::fromJson(Json{{"_id", "i2"}, {"name", "Dish at bar"}, {"categoryId", "c1"}});
  s.menuChanged();
  EXPECT_EQ(groups(), QStringList({"Mains: Dish at bar 4, Dish at kitchen 2", "OTHER: Dish at grill 2"}));

  // Today's history has no summary.
  board(Json::array({row("o1", {{"kitchen", "received"}, {"bar", "preparing"}})}));
  feed->setView("all");
  ASSERT_TRUE(waitUntil([&] { return s.view() == "all"; }));
  EXPECT_EQ(s.summary().total(), 0);
}

TEST_F(BoardSummary, AHistoryRowsJourneyBarIsTheOrdersAsTheSheetDrawsIt) {
  pairAs(deviceProfile("pos", "Front till"));
  Json served = row("o1", {{"kitchen", "delivered"}});
  served["statusHistory"] = Json::array({Json{{"at", "2026-03-02T11:50:00"}, {"status", "received"}},
                                         Json{{"at", "2026-03-02T11:53:00"}, {"status", "ready"}},
                                         Json{{"at", "2026-03-02T11:59:00"}, {"status", "delivered"}}});
  start(Json::array({served}));
  ASSERT_TRUE(waitUntil([&] { return feed->orderCount() == 1; }));
  auto& s = open();
  board(Json::array({served}));
  feed->setView("all");
  ASSERT_TRUE(waitUntil([&] { return s.historyModel().count() == 1; }));
  const QVariantMap bar = s.journeyBar("o1");
  EXPECT_FALSE(bar["plain"].toBool());
  const QVariantList segments = bar["segments"].toList();
  ASSERT_EQ(segments.size(), 2);  // three minutes to ready, six more to served
  EXPECT_LT(segments[0].toMap()["weight"].toInt(), segments[1].toMap()["weight"].toInt());
  EXPECT_TRUE(s.journeyBar("nobody")["plain"].toBool());
}

}  // namespace
