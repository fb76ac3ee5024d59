// The table bill's flows on a real table store over a fake cloud on 127.0.0.1 (and a real hub where plates are
// split out): taking lines off a round the records read back with its kitchen status (a manager is asked once the
// kitchen has started), plates split out to a table of their own and coming back unpaid, and the split banners
// returning or rejoining them; the bill of a tab the till knows only from the records' open tabs, and of a tab
// opened here on a sitting the records had open.

#include "floor_flow.h"

#include "core/domain/format.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

class BillFlow : public FloorFlow {
 protected:
  // Table 4 open, the records reading its bill back as one round of `status`: a bread and three soups.
  TableTab tableFourWithARound(const QString& status) {
    startTill();
    Json order{{"_id", "o1"},
               {"clientOrderId", "pos-r1"},
               {"status", jr::ss(status)},
               {"orderType", "table"},
               {"tableNumber", "4"},
               {"totalAmount", 21},
               {"items", Json::array({Json{{"name", "Bread"}, {"quantity", 1}, {"subtotal", 3}},
                                      Json{{"name", "Soup"}, {"quantity", 3}, {"subtotal", 18}}})}};
    cloudTakesTableWrites([this, order](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method == "GET" && r.path.startsWith("/api/device/tables/")) {
        Json session{{"_id", r.path.mid(int(qstrlen("/api/device/tables/"))).toStdString()},
                     {"tableNumber", "4"}, {"status", "open"}, {"totalAmount", 21}, {"paidAmount", 0},
                     {"currency", "GBP"}};
        return ScriptedResponse::json(Json{{"session", session}, {"orders", Json::array({order})}});
      }
      if (r.method == "PATCH" && r.path == "/api/device/orders/pos-r1/lines") return linesAnswer;
      return std::nullopt;
    });
    tables->setStaff(QStringLiteral("Ann"));
    await(tables->openTable("4"));
    // Opened at the records.
    EXPECT_TRUE(waitUntil([&] { return tabsTaken > 0 && tabAt("4") && !tabAt("4")->pendingSync && !tables->syncing(); }));
    return *tabAt("4");
  }
  ScriptedResponse linesAnswer = ScriptedResponse::json(Json{{"ok", true}});

  // Table 5 on the hub with a steak and a wine; the records split plates out by opening table 5A here, and put
  // them back with `backStatus`.
  TableTab tableFiveOnTheHub() {
    EXPECT_TRUE(startOnTheHub());
    cloudTakesTableWrites([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method == "POST" && r.path.endsWith("/split-out")) {
        splitBodies << r.json();
        opening.emplace(tables->openTable(QStringLiteral("5A")));
        const std::optional<TableTab> part = tabAt("5A");
        if (!part) return ScriptedResponse::json(Json{{"error", "no part"}}, 500);
        partId = part->id;
        return ScriptedResponse::json(Json{{"ok", true}, {"tabId", jr::ss(part->id)}, {"table", "5A"}});
      }
      if (r.method == "POST" && r.path.endsWith("/split-back")) {
        splitBacks << r.decodedPath();
        return ScriptedResponse::json(Json{{"ok", backStatus == 200}}, backStatus);
      }
      return std::nullopt;
    });
    const TableTab five = await(tables->openTable("5"));
    sendRound(five, {line(menuItem("m1", "Steak", 30)), line(menuItem("m2", "Wine", 10))});
    EXPECT_TRUE(waitUntil([&] {
      return tables->hubIsSource() && !tables->hasUnsentRounds() && tabAt("5") && tabAt("5")->total > 0;
    }));
    return *tabAt("5");
  }
  // The checkout splits the wine out to a table of its own.
  void splitTheWineOut() {
    pages.pay = [](const checkout::CheckoutInputs& in) {
      EXPECT_TRUE(in.allowSplitOut) << "plates may be split out on the hub's bill";
      checkout::CheckoutResult r = cash(0);
      r.splitPlates = Json::array({Json{{"i", 1}, {"u", 1}, {"n", "Wine"}}});
      return r;
    };
  }
  std::optional<QCoro::Task<TableTab>> opening;
  QList<Json> splitBodies;
  QStringList splitBacks;
  QString partId;  // as the records named the part
  int backStatus = 200;
};

// Two of three soups off the round; whether the kitchen has started decides whether a manager is asked.
struct TakeOffCase {
  const char* name;
  QString status;
  bool managerAsked;
  bool approved;
  bool taken;
};

// What a list model told its views: the rows changed, and how often it was reset, grew or shrank.
struct ModelNews {
  explicit ModelNews(const QAbstractItemModel& model) {
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &guard, [this](const QModelIndex& a, const QModelIndex& b) {
      for (int row = a.row(); row <= b.row(); ++row) changed << row;
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &guard, [this] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &guard, [this] { ++inserts; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &guard, [this] { ++removes; });
  }
  void clear() {
    changed.clear();
    resets = inserts = removes = 0;
  }
  QObject guard;
  QList<int> changed;
  int resets = 0;
  int inserts = 0;
  int removes = 0;
};

class TakeOffFlow : public BillFlow, public ::testing::WithParamInterface<TakeOffCase> {};

}  // namespace

TEST_P(TakeOffFlow, TwoOfThreeComeOffWithTheReasonAndWhoWhenAllowed) {
  const TakeOffCase& c = GetParam();
  const TableTab four = tableFourWithARound(c.status);
  auto state = bill(four.id);
  ASSERT_TRUE(state->loaded());
  ASSERT_EQ(state->roundViews().size(), 1);
  ASSERT_EQ(state->roundViews()[0].lines.size(), 2);
  ASSERT_EQ(state->roundViews()[0].status, c.status);
  const int soup = state->roundViews()[0].lines[0].name == "Soup" ? 0 : 1;

  asker.answer("takeOff", QVariantMap{{"count", 2}, {"choice", "Entered twice"}, {"text", ""}});
  if (c.managerAsked) asker.answer("manager", c.approved);
  await(state->removeLineNow(0, soup));

  EXPECT_EQ(asker.last("takeOff").value("qty").toInt(), 3);
  EXPECT_EQ(asker.last("takeOff").value("title").toString(), "Take off: Soup");
  EXPECT_EQ(asker.kinds().contains("manager"), c.managerAsked) << asker.kinds().join(",").toStdString();
  const QList<RecordedRequest> asked = cloud.requestsTo("PATCH", "/api/device/orders/pos-r1/lines");
  if (!c.taken) {
    EXPECT_TRUE(asked.isEmpty()) << "nothing comes off without the manager";
    EXPECT_TRUE(toasts.isEmpty());
    return;
  }
  ASSERT_EQ(asked.size(), 1);
  const Json expected = Json::parse(
      QStringLiteral(R"({"remove":[{"index":%1,"qty":2}],"reason":"Entered twice","by":"Ann"})").arg(soup).toStdString());
  EXPECT_EQ(asked[0].json(), expected);
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.last(), QString::fromUtf8("Taken off: 2 × Soup"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  bool logged = false;
  for (const LogLine& e : log().lines())
    if (e.message == "taken off an order" && e.detail.value_or(QString()).contains("Entered twice")) logged = true;
  EXPECT_TRUE(logged) << "the store's log says what came off and why";
}

INSTANTIATE_TEST_SUITE_P(Floor, TakeOffFlow,
                         ::testing::Values(TakeOffCase{"PreparingApproved", "preparing", true, true, true},
                                           TakeOffCase{"PreparingRefused", "preparing", true, false, false},
                                           TakeOffCase{"NotStartedAsksNoManager", "accepted", false, false, true}),
                         [](const ::testing::TestParamInfo<TakeOffCase>& i) { return std::string(i.param.name); });

TEST_F(BillFlow, ATakeOffTheRecordsRefuseIsAnErrorAndTheRoundStays) {
  const TableTab four = tableFourWithARound("preparing");
  linesAnswer = ScriptedResponse::json(Json{{"message", "Already served"}}, 409);
  auto state = bill(four.id);
  const int soup = state->roundViews()[0].lines[0].name == "Soup" ? 0 : 1;
  asker.answer("takeOff", QVariantMap{{"count", 2}, {"choice", "Entered twice"}});
  asker.answer("manager", true);
  await(state->removeLineNow(0, soup));
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_TRUE(errors.last().contains("Already served")) << errors.last().toStdString();
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(state->roundViews()[0].lines[soup].qty, 3);
}

TEST_F(BillFlow, PlatesSplitOutOpenTheirOwnTableAndComeBackWhenItIsLeftUnpaid) {
  const TableTab five = tableFiveOnTheHub();
  splitTheWineOut();
  auto state = bill(five.id);
  ASSERT_TRUE(state->loaded());
  await(state->closeNow(std::nullopt, 0, 0));

  ASSERT_EQ(splitBodies.size(), 1);
  const Json& plates = splitBodies[0]["plates"];
  ASSERT_TRUE(plates.is_array() && plates.size() == 1) << splitBodies[0].dump();
  EXPECT_EQ(plates[0]["x"], 1) << "the plate's place in its round";
  EXPECT_FALSE(jr::textOr(plates[0], {"o"}).isEmpty()) << "the plate's order";
  EXPECT_TRUE(toasts.contains("Table 5A opened for these plates")) << toasts.join("; ").toStdString();
  // The part's bill opened to be paid; left without paying, its plates go back.
  ASSERT_FALSE(pages.bills.isEmpty());
  ASSERT_FALSE(partId.isEmpty());
  EXPECT_EQ(pages.bills.last().tabId, partId);
  EXPECT_EQ(pages.bills.last().autoTender, std::optional<QString>("ask"));
  ASSERT_EQ(splitBacks.size(), 1);
  EXPECT_EQ(splitBacks[0], "/api/device/tables/" + partId + "/split-back");
  EXPECT_EQ(toasts.last(), "Not paid — the plates are back on Table 5");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  EXPECT_FALSE(state->busy());
}

// The part's opening reaches the records while its bill is open, so the part now goes by the records' id: it is
// still the part, and left unpaid its plates go back.
TEST_F(BillFlow, PlatesComeBackWhenThePartTookTheRecordsIdWhileItsBillWasOpen) {
  const TableTab five = tableFiveOnTheHub();
  splitTheWineOut();
  pages.runBill = [this](floorplan::BillArgs) -> QCoro::Task<> {
    EXPECT_TRUE(waitUntil([&] {
      const std::optional<TableTab> part = tabAt("5A");
      return part && part->id != partId;
    })) << "the records name the part";
    co_return;
  };
  auto state = bill(five.id);
  await(state->closeNow(std::nullopt, 0, 0));
  ASSERT_EQ(splitBacks.size(), 1);
  EXPECT_EQ(splitBacks[0], "/api/device/tables/" + partId + "/split-back") << "as the records named the part";
  EXPECT_EQ(toasts.last(), "Not paid — the plates are back on Table 5");
}

TEST_F(BillFlow, APlateOfARoundWithoutAnOrderIsNotSplitOut) {
  const TableTab five = tableFiveOnTheHub();
  pages.pay = [](const checkout::CheckoutInputs&) {
    checkout::CheckoutResult r = cash(0);
    r.splitPlates = Json::array({Json{{"i", 7}}});  // no such plate
    return r;
  };
  auto state = bill(five.id);
  await(state->closeNow(std::nullopt, 0, 0));
  EXPECT_TRUE(splitBodies.isEmpty());
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_EQ(errors.last(), QString::fromUtf8("This bill has changed — open the table again."));
}

// The banners of a split table: the part returns its plates, the table it came from rejoins it.
struct BannerCase {
  const char* name;
  bool onThePart;
  int backStatus;
  QString kind;
  QString button;
  QString said;
  bool error;
  bool leaves;
};

class SplitBanner : public BillFlow, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(SplitBanner, ReturnsOrRejoinsThePlatesAndSaysSo) {
  const BannerCase& c = GetParam();
  tableFiveOnTheHub();
  backStatus = c.backStatus;
  await(tables->openTable("5A"));
  auto state = bill(c.onThePart ? tabAt("5A")->id : tabAt("5")->id);
  ASSERT_TRUE(waitUntil([&] { return !state->banner().isEmpty(); }));
  EXPECT_EQ(state->banner().value("kind").toString(), c.kind);
  EXPECT_EQ(state->banner().value("button").toString(), c.button);
  bool left = false;
  QObject::connect(state.get(), &TableDetailScreenState::leave, [&] { left = true; });
  await(state->bannerNow());
  ASSERT_EQ(splitBacks.size(), 1);
  EXPECT_EQ(splitBacks[0], QStringLiteral("/api/device/tables/5A/split-back"));
  const QStringList& heard = c.error ? errors : toasts;
  ASSERT_FALSE(heard.isEmpty());
  EXPECT_EQ(heard.last(), c.said);
  EXPECT_EQ(left, c.leaves);
}

INSTANTIATE_TEST_SUITE_P(
    Floor, SplitBanner,
    ::testing::Values(
        BannerCase{"PartReturns", true, 200, "part", "Return to Table", "Plates returned to Table", false, true},
        BannerCase{"PartRefused", true, 500, "part", "Return to Table", "Could not return plates", true, false},
        BannerCase{"TableRejoins", false, 200, "child", "Rejoin 5A", "Table 5A rejoined to Table 5", false, false},
        BannerCase{"TableRefused", false, 500, "child", "Rejoin 5A", "Could not rejoin table 5A", true, false}),
    [](const ::testing::TestParamInfo<BannerCase>& i) { return std::string(i.param.name); });

TEST_F(BillFlow, ARoundTheRecordsChangedIsTheOnlyOneRedrawn) {
  startTill();
  auto round = [](const char* id, const char* status, const char* name, double price) {
    return Json{{"_id", id},
                {"clientOrderId", std::string("pos-") + id},
                {"status", status},
                {"orderType", "table"},
                {"tableNumber", "4"},
                {"totalAmount", price},
                {"items", Json::array({Json{{"name", name}, {"quantity", 1}, {"subtotal", price}}})}};
  };
  Json orders = Json::array({round("r1", "preparing", "Bread", 3), round("r2", "accepted", "Soup", 6)});
  cloudTakesTableWrites([&orders](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method != "GET" || !r.path.startsWith("/api/device/tables/")) return std::nullopt;
    Json session{{"_id", r.path.mid(int(qstrlen("/api/device/tables/"))).toStdString()},
                 {"tableNumber", "4"}, {"status", "open"}, {"totalAmount", 9}, {"paidAmount", 0}, {"currency", "GBP"}};
    return ScriptedResponse::json(Json{{"session", session}, {"orders", orders}});
  });
  await(tables->openTable("4"));
  ASSERT_TRUE(waitUntil([&] { return tabAt("4") && !tabAt("4")->pendingSync && !tables->syncing(); }));
  auto state = bill(tabAt("4")->id);
  const MapRowsModel& rounds = state->rounds();
  ASSERT_EQ(rounds.keys(), (QStringList{"pos-r1", "pos-r2"}));
  ModelNews news(rounds);

  // Read again as it was: nothing redraws.
  await(state->loadNow());
  EXPECT_TRUE(news.changed.isEmpty());
  EXPECT_EQ(news.resets + news.inserts + news.removes, 0);

  // The kitchen starts the second round: that round alone is told it changed.
  orders[1]["status"] = "preparing";
  await(state->loadNow());
  EXPECT_TRUE(rounds.get(1).value("header").toString().endsWith("preparing")) << rounds.get(1).value("header").toString().toStdString();
  EXPECT_EQ(news.changed, QList<int>{1});
  EXPECT_EQ(news.resets + news.inserts + news.removes, 0);

  // A third round comes: it is inserted, the two shown keep their delegates.
  news.clear();
  orders.push_back(round("r3", "accepted", "Wine", 10));
  await(state->loadNow());
  EXPECT_EQ(rounds.keys(), (QStringList{"pos-r1", "pos-r2", "pos-r3"}));
  EXPECT_EQ(news.inserts, 1);
  EXPECT_TRUE(news.changed.isEmpty());
  EXPECT_EQ(news.resets + news.removes, 0);
}

// --- a tab only the records list ------------------------------------------------------------------------------------

namespace {

const QString kListedTab = QStringLiteral("3c3c3c3c3c3c3c3c3c3c3c3c");

// Table 3's bill offers PAY with `due` at its foot, and paying opens the checkout for table 3 with lines that come
// to `lines`.
void expectTableThreePays(floorplan::TableDetailScreenState& state, const char* due, const QString& lines,
                          const QStringList& errors, const ScriptedPages& pages) {
  EXPECT_EQ(state.action().value("text").toString(), "PAY");
  ASSERT_FALSE(state.totals().isEmpty());
  EXPECT_EQ(state.totals().last().toMap().value("value").toString(), QString::fromUtf8(due));
  await(state.closeNow(std::nullopt, 0, 0));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  ASSERT_EQ(pages.checkouts.size(), 1);
  EXPECT_EQ(pages.checkouts[0].tableNumber, std::optional<QString>("3"));
  double sum = 0;
  for (const checkout::BillLine& l : pages.checkouts[0].lines) sum += l.subtotal;
  EXPECT_EQ(format::money(sum, "GBP"), lines);
}

// An order of the day as the records list it: of `table` (none when empty), naming the sitting `sitting` (none when
// empty).
struct ListedOrder {
  QString id;
  QString table;
  QString sitting;
  double total;
};

// Table 3 is open at the records under `kListedTab`; this till never heard the room it was opened in, and the records
// cannot read its bill back. The day's orders are `orders`; `rounds` are the client order ids the bill shows.
struct ListedCase {
  const char* name;
  QList<ListedOrder> orders;
  QStringList rounds;
  const char* due;
};

class ListedTabBill : public FloorFlow, public ::testing::WithParamInterface<ListedCase> {};

}  // namespace

TEST_P(ListedTabBill, ShowsTheOrdersOfItsSittingUnderItsNumberAndCanBePaid) {
  const ListedCase& c = GetParam();
  startTill();
  cloudTakesTableWrites([](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "GET" && r.path == "/api/device/tables/" + kListedTab) return ScriptedResponse::make(503);
    return std::nullopt;
  });
  QList<Order> day;
  for (const ListedOrder& o : c.orders) {
    Json order = dayOrder(o.id, "received", "", o.table, o.total);
    order["orderType"] = "table";
    if (!o.sitting.isEmpty()) order["sessionId"] = jr::ss(o.sitting);
    day << Order::fromJson(order);
  }
  ring(day);
  cloud.respond("GET", "/api/device/tables",
                ScriptedResponse::json(Json::array({Json{{"_id", jr::ss(kListedTab)}, {"tableNumber", "3"}, {"totalAmount", 18}}})));
  await(tables->refresh());
  ASSERT_TRUE(tabAt("3").has_value()) << "the floor shows the records' tab";
  ASSERT_EQ(tabAt("3")->id, kListedTab);
  ASSERT_TRUE(tables->localTabs().empty()) << "the till holds no document of it";

  auto state = bill(kListedTab);
  ASSERT_TRUE(state->loaded());
  EXPECT_EQ(state->title(), "Table 3");
  QStringList shown;
  for (const RoundView& r : state->roundViews()) {
    shown << r.clientOrderId;
    EXPECT_TRUE(r.synced) << r.clientOrderId.toStdString() << ": the records list it, it has landed";
  }
  shown.sort();
  EXPECT_EQ(shown, c.rounds);
  // Paying opens the checkout for table 3 with what is due.
  expectTableThreePays(*state, c.due, QString::fromUtf8(c.due), errors, pages);
}

INSTANTIATE_TEST_SUITE_P(
    Floor, ListedTabBill,
    ::testing::Values(
        ListedCase{"ItsSittingsOrder", {{"o1", "3", kListedTab, 18}}, {"pos-o1"}, "£18.00"},
        ListedCase{"AnotherSittingOfItsTableStaysOut",
                   {{"o1", "3", kListedTab, 18}, {"o2", "3", "5d5d5d5d5d5d5d5d5d5d5d5d", 7}},
                   {"pos-o1"},
                   "£18.00"},
        ListedCase{"ItsTableNamingNoSittingComesIn",
                   {{"o1", "3", kListedTab, 18}, {"o3", "3", "", 5}},
                   {"pos-o1", "pos-o3"},
                   "£23.00"},
        ListedCase{"ItsSittingUnderAnotherNumberComesInAnotherTableStaysOut",
                   {{"o1", "3", kListedTab, 18}, {"o4", "", kListedTab, 4}, {"o5", "4", "", 9}},
                   {"pos-o1", "pos-o4"},
                   "£22.00"}),
    [](const ::testing::TestParamInfo<ListedCase>& i) { return std::string(i.param.name); });

// --- a tab opened here on a sitting the records had open ------------------------------------------------------------

namespace {

// An order of the day: of `table`, naming the sitting `sitting` (none when empty), taken `secondsBefore` seconds
// before this till opened its tab.
struct SittingOrder {
  QString id;
  QString table;
  QString sitting;
  double total;
  int secondsBefore;
};

// Table 3 was opened on another device (under the tab "tab-elsewhere", the records' sitting `kListedTab`) and this
// till (a till of its own, or, `onTheHub`, one whose floor is the hub's room) never heard of that tab: the table
// looks free here, and the tab opened on it joins the records' sitting (they answer that the table is open already).
// The records cannot read its bill back. The day's orders are `orders`, and `roundHere` rings one more round of £6 on
// the tab, which the records then list too; `rounds` are the client order ids the bill shows ("here" for the round
// rung here).
struct RejoinedCase {
  const char* name;
  bool onTheHub;
  QList<SittingOrder> orders;
  bool roundHere;
  QStringList rounds;
  const char* due;
};

class RejoinedSittingBill : public FloorFlow, public ::testing::WithParamInterface<RejoinedCase> {};

}  // namespace

TEST_P(RejoinedSittingBill, ShowsTheSittingsOrdersTheFloorCountsAndCanBePaid) {
  const RejoinedCase& c = GetParam();
  if (c.onTheHub) ASSERT_TRUE(startOnTheHub());
  else startTill();
  cloudTakesTableWrites([](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "POST" && r.path == "/api/device/tables") {
      const Json sitting{{"_id", jr::ss(kListedTab)}, {"tableNumber", "3"}, {"clientSessionId", "tab-elsewhere"},
                         {"status", "open"}};
      return ScriptedResponse::json(Json{{"message", "Table 3 is already open."}, {"session", sitting}}, 409);
    }
    if (r.method == "GET" && r.path == "/api/device/tables/" + kListedTab)
      return ScriptedResponse::json(Json{{"message", "Use the bill on this till."}}, 404);
    return std::nullopt;
  });
  QList<Order> day;
  for (const SittingOrder& o : c.orders) {
    const QString at = clock.now().addSecs(-o.secondsBefore).toUTC().toString(Qt::ISODateWithMs);
    Json order = dayOrder(o.id, "ready", "", o.table, o.total, at);
    if (!o.sitting.isEmpty()) order["sessionId"] = jr::ss(o.sitting);
    day << Order::fromJson(order);
  }
  ring(day);
  await(tables->openTable("3"));
  ASSERT_TRUE(waitUntil([&] { return tabAt("3") && tabAt("3")->id == kListedTab && !tables->syncing(); }))
      << "the tab joins the records' sitting";
  if (c.roundHere) {
    // Sent, taken, and listed by the records as an order of the sitting.
    sendRound(*tabAt("3"), {line(menuItem("m1", "Soup", 6))});
    ASSERT_TRUE(waitUntil([&] { return !tables->draining() && !tables->syncing() && !postedCids().isEmpty(); }));
    Json own = dayOrder("own", "received", "", "3", 6, clock.now().toUTC().toString(Qt::ISODateWithMs));
    own["clientOrderId"] = jr::ss(postedCids().last());
    own["sessionId"] = jr::ss(kListedTab);
    day << Order::fromJson(own);
    ring(day);
  }

  // The floor counts the sitting's orders toward the tab.
  auto& plan = floor();
  const TileRow* t = tile(plan, "3");
  ASSERT_TRUE(t != nullptr && t->shown.has_value());
  EXPECT_EQ(format::money(t->shown->total, "GBP"), QString::fromUtf8(c.due)) << "the floor's due";

  // The bill shows what the floor counts.
  auto state = bill(kListedTab);
  ASSERT_TRUE(state->loaded());
  EXPECT_EQ(state->title(), "Table 3");
  QStringList shown;
  double food = 0;
  for (const RoundView& r : state->roundViews()) {
    shown << (r.clientOrderId.startsWith(QLatin1String("pos-day")) ? r.clientOrderId : QStringLiteral("here"));
    food += r.total();
  }
  shown.sort();
  EXPECT_EQ(shown, c.rounds);
  // Paying opens the checkout for table 3 with the bill's lines.
  expectTableThreePays(*state, c.due, format::money(food, "GBP"), errors, pages);
}

INSTANTIATE_TEST_SUITE_P(
    Floor, RejoinedSittingBill,
    ::testing::Values(
        RejoinedCase{"ItsSittingsOrderTakenElsewhere", false, {{"day1", "3", kListedTab, 18, 300}}, false, {"pos-day1"},
                     "£18.00"},
        RejoinedCase{"ItsTableNamingNoSittingJustBefore", false, {{"day1", "3", "", 18, 20}}, false, {"pos-day1"},
                     "£18.00"},
        // (The shop the hub's till is paired with charges 10% service on tables.)
        RejoinedCase{"OnTheHubItsSittingsOrderTakenElsewhere", true, {{"day1", "3", kListedTab, 18, 300}}, false,
                     {"pos-day1"}, "£19.80"},
        RejoinedCase{"OnTheHubTheHubsCopyNamingNoSitting", true, {{"day1", "3", "", 18, 20}}, false, {"pos-day1"},
                     "£19.80"},
        RejoinedCase{"AnotherSittingAnEarlierPartyAndAnotherTableStayOut",
                     false,
                     {{"day1", "3", kListedTab, 18, 300},
                      {"day2", "3", "5d5d5d5d5d5d5d5d5d5d5d5d", 7, 120},
                      {"day3", "3", "", 5, 600},
                      {"day4", "4", "", 9, 10}},
                     false,
                     {"pos-day1"},
                     "£18.00"},
        RejoinedCase{"ARoundRungHereComesOnceBesideIt",
                     false,
                     {{"day1", "3", kListedTab, 18, 300}},
                     true,
                     {"here", "pos-day1"},
                     "£24.00"}),
    [](const ::testing::TestParamInfo<RejoinedCase>& i) { return std::string(i.param.name); });
