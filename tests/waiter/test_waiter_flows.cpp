// The waiter's flows on the table store's bench (a fake cloud on 127.0.0.1, a fake clock): the staff gate with its
// PIN sheet, the orders screen's lists, banner and collect, the navigation, and the role app's life behind the
// role gate's calls.

#include "tables_env.h"
#include "waiter_fakes.h"

#include "lan/fake_hub.h"
#include "roles/waiter/waiter_gate_state.h"
#include "roles/waiter/waiter_nav.h"
#include "roles/waiter/waiter_orders_state.h"
#include "roles/waiter/waiter_role_app.h"
#include "roles/waiter/waiter_rules.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json waiterProfile(bool requireSignIn = true) {
  Json p = tillProfile(QStringLiteral("waiter"));
  p["device"]["requireSignIn"] = requireSignIn;
  return p;
}

class Waiter : public TablesTest {
 protected:
  // Both objects were given the store's pointer, so they have to go while it lives. The base
  // class, which owns the store, is torn down only after this body.
  ~Waiter() override {
    gate.reset();
    orders.reset();
  }

  // A PIN sheet that answers when the test says.
  WaiterGateState::AskPin heldPin() {
    // Counts the sheet as asked, then stays suspended until the test calls pin.give().
    return [this](QPointer<QQuickItem>, StaffMember) -> QCoro::Task<std::optional<bool>> {
      ++pin.asked;
      // The wait hears only a signal sent after it began. A give() before the pick would be lost,
      // and the sheet would stay open.
      const bool ok = co_await qCoro(&pin, &PinAnswer::given);
      co_return ok;
    };
  }
  WaiterGateState& makeGate() {
    // The roster is passed as a callback, so a test can fill it later without making a new gate.
    gate = std::make_unique<WaiterGateState>(session.get(), tables.get(), nullptr, [this] { return roster; }, log(),
                                             heldPin());
    return *gate;
  }
  WaiterOrdersState& makeOrders() {
    orders = std::make_unique<WaiterOrdersState>(tables.get(), clock, log());
    return *orders;
  }
  // The cloud's list of active orders, taken in by the store's check.
  void listActive(const Json& list) {
    // The answer has to be in place before the check, which fetches the list. Once the check is
    // awaited the store holds these orders, and the cards can be read at once.
    cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(list));
    await(tables->checkReadyForMe());
  }
  QStringList cardIds(WaiterCardsModel& model) {
    QStringList ids;
    for (const WaiterCard& c : model.rows()) ids << c.id;
    return ids;
  }

  PinAnswer pin;
  QList<StaffMember> roster;
  std::unique_ptr<WaiterGateState> gate;
  std::unique_ptr<WaiterOrdersState> orders;
};

StaffMember member(const QString& name, const QString& role = QStringLiteral("waiter")) {
  StaffMember m;
  m.id = QStringLiteral("s-") + name;
  m.name = name;
  m.role = role;
  return m;
}

}  // namespace

TEST_F(Waiter, WithoutSignInTheHomeShowsAtOnceAndWithItThePickerUntilSomeoneServes) {
  pair(waiterProfile(false));
  start();
  EXPECT_TRUE(makeGate().showHome());
  EXPECT_TRUE(gate->rosterEmpty());  // no menu yet: the roster notice

  // The gate holds the session and store it was made with, so it goes before restart() and a new
  // one is made afterwards.
  gate.reset();
  pair(waiterProfile(true));
  restart();
  WaiterGateState& g = makeGate();
  EXPECT_FALSE(g.showHome());
  QSignalSpy told(&g, &WaiterGateState::gateChanged);
  tables->setStaff(QString("Ann"));
  EXPECT_TRUE(g.showHome());
  EXPECT_FALSE(told.isEmpty());
  tables->setStaff(std::nullopt);
  EXPECT_FALSE(g.showHome());
  // A name of blanks counts as nobody serving, otherwise the home would open with no one to put an
  // order under.
  tables->setStaff(QString("   "));
  EXPECT_FALSE(g.showHome());
}

TEST_F(Waiter, APinProvedMakesTheMemberServeARefusalOrALateAnswerChangesNothing) {
  pair(waiterProfile(true));
  start();
  const StaffMember ann = member("Ann");
  const StaffMember empty = member("");
  WaiterGateState& g = makeGate();
  EXPECT_TRUE(g.rosterEmpty());
  roster = {ann, empty};  // the menu arrives
  // Changing the roster tells the gate nothing; follow() makes it read the roster again.
  g.follow();
  EXPECT_FALSE(g.rosterEmpty());
  ASSERT_EQ(g.staff().size(), 2);
  // The badge is the first letter of the name, or "?" when the name is empty. A member without a
  // name still gets a place in the list.
  EXPECT_EQ(g.staff()[0].toMap()["badge"].toString(), "A");
  EXPECT_EQ(g.staff()[1].toMap()["badge"].toString(), "?");

  // Refused: the picker stays.
  g.pick(0);
  EXPECT_EQ(pin.asked, 1);
  g.pick(0);  // one sheet at a time
  EXPECT_EQ(pin.asked, 1);
  pin.give(false);
  // The answer travels through a suspended coroutine. Until asking() is false again, the next pick
  // would be ignored as a second sheet.
  ASSERT_TRUE(waitUntil([&] { return !g.asking(); }));
  EXPECT_FALSE(g.showHome());
  EXPECT_FALSE(tables->currentStaff().has_value());

  // Proved: Ann serves, the home shows.
  g.pick(0);
  // Answering straight after the pick works because pick() runs up to the sheet's wait before it
  // returns.
  pin.give(true);
  ASSERT_TRUE(waitUntil([&] { return g.showHome(); }));
  EXPECT_EQ(tables->currentStaff().value_or(""), "Ann");

  // The gate goes while the sheet is open: the answer that comes later changes nothing.
  tables->setStaff(std::nullopt);
  g.pick(0);
  // The third sheet: one was refused, one proved, and the tap made while the first was open did
  // not count.
  EXPECT_EQ(pin.asked, 3);
  gate.reset();
  pin.give(true);
  // Gives the late answer a turn of the event loop, so that any effect it had would show in the
  // check below.
  nextTurn();
  EXPECT_FALSE(tables->currentStaff().has_value());
}

namespace {

Json order(const QString& id, const QString& status, const QString& who, const QString& table,
           const QString& created) {
  return dayOrder(id, status, who, table, 10, created);
}

}  // namespace

TEST_F(Waiter, TheListsFilterMineSortReadyFirstAndFoldTheDaysOthersUnderEarlier) {
  pair(waiterProfile());
  start();
  WaiterOrdersState& o = makeOrders();
  EXPECT_TRUE(o.me().isEmpty());
  EXPECT_EQ(o.emptyText(), "Nothing in the kitchen right now");
  listActive(Json::array({order("o1", "ready", "Ann", "4", "2026-03-02T11:55:00"),
                          order("o2", "preparing", "Bob", "5", "2026-03-02T11:58:00"),
                          order("o3", "ready", "Ann", "7", "2026-03-02T11:40:00"),
                          order("o4", "received", "Bob", "", "2026-03-02T11:59:00"),
                          order("o5", "delivered", "Ann", "8", "2026-03-02T11:00:00"),
                          order("o6", "delivered", "Bob", "9", "2026-03-02T11:30:00")}));
  // Status goes before time: the ready o1 and o3 lead, although o2 and o4 are newer. The two
  // delivered orders are not here but under "EARLIER".
  EXPECT_EQ(cardIds(o.activeCards()).join(","), "o1,o3,o2,o4");
  EXPECT_EQ(o.earlierTitle(), "EARLIER · 2");
  // Newest first: o6 was made at 11:30 and o5 at 11:00.
  EXPECT_EQ(cardIds(o.earlierCards()).join(","), "o6,o5");
  const WaiterCard& first = o.activeCards().rows()[0];
  EXPECT_EQ(first.title, "Table 4");
  // The bench's clock stands at 12:00, and o1 was made at 11:55.
  EXPECT_EQ(first.age, 5);
  EXPECT_TRUE(first.ready);
  EXPECT_EQ(first.summary, "1× Chips");
  // An order without a table is titled as a collection.
  EXPECT_EQ(o.activeCards().rows()[3].title, "Collection");

  // Nobody serving: nothing is "mine".
  o.setMineOnly(true);
  EXPECT_EQ(o.emptyText(), "Nothing of yours in the kitchen right now");
  // The title is empty when the section has no cards, so no "EARLIER · 0" is shown.
  EXPECT_TRUE(o.earlierTitle().isEmpty());

  tables->setStaff(QString("Ann"));
  EXPECT_EQ(o.me(), "Ann");
  // Both lists follow the change of staff by themselves; the orders are not fetched again.
  EXPECT_EQ(cardIds(o.activeCards()).join(","), "o1,o3");
  EXPECT_EQ(cardIds(o.earlierCards()).join(","), "o5");
  o.setMineOnly(false);
  EXPECT_EQ(cardIds(o.activeCards()).join(","), "o1,o3,o2,o4");
}

TEST_F(Waiter, OnlyTheCardsThatChangedRedrawAndTheMinutesMoveOnWithTheTick) {
  pair(waiterProfile());
  start();
  // A 10 ms tick keeps the wait below short. The ages come from the bench's clock, which stands
  // still until advance() is called.
  orders = std::make_unique<WaiterOrdersState>(tables.get(), clock, log(), WaiterOrdersTimings{.rebuildMs = 10});
  WaiterOrdersState& o = *orders;
  listActive(Json::array({order("o1", "preparing", "Ann", "4", "2026-03-02T11:50:00"),
                          order("o2", "preparing", "Bob", "5", "2026-03-02T11:45:00")}));
  ASSERT_EQ(o.activeCards().count(), 2);
  EXPECT_EQ(o.activeCards().rows()[0].tone, int(waiter::AgeTone::amber));
  // The spies are attached after the list is filled, so they count only what the tick does. A
  // reset or an insert would make a view build its cards anew, where dataChanged only updates
  // them.
  QSignalSpy resets(&o.activeCards(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&o.activeCards(), &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&o.activeCards(), &QAbstractItemModel::dataChanged);
  clock.advance(3 * 60'000);  // o1 18 minutes old, o2 23
  // o1 was made at 11:50, so its age goes from 10 to 13 minutes. o2, made at 11:45, goes from 15
  // to 18 and is red by then.
  ASSERT_TRUE(waitUntil([&] { return o.activeCards().rows()[0].age == 13; }));
  EXPECT_EQ(o.activeCards().rows()[1].tone, int(waiter::AgeTone::red));
  EXPECT_TRUE(resets.isEmpty());
  EXPECT_TRUE(inserted.isEmpty());
  EXPECT_FALSE(changed.isEmpty());
  // The tick ends with the screen.
  o.dispose();
  EXPECT_FALSE(o.ticking());
}

TEST_F(Waiter, AReadyOrderOfMineRaisesTheBannerUntilItIsCleared) {
  pair(waiterProfile());
  start();
  tables->setStaff(QString("Ann"));
  WaiterOrdersState& o = makeOrders();
  ring({Order::fromJson(order("o0", "preparing", "Ann", "12", "2026-03-02T11:50:00"))});  // the first look primes
  EXPECT_TRUE(o.bannerText().isEmpty());
  // The same order id goes from preparing to ready, and that step raises the banner.
  ring({Order::fromJson(order("o0", "ready", "Ann", "12", "2026-03-02T11:50:00"))});
  EXPECT_EQ(o.bannerText(), "READY — Table 12 is up");
  ASSERT_EQ(o.activeCards().count(), 1);
  EXPECT_TRUE(o.activeCards().rows()[0].ready);
  // The alert is kept by the store. The screen only shows it, so clearing it there empties the
  // banner text too.
  tables->clearReadyAlert();
  EXPECT_TRUE(o.bannerText().isEmpty());
}

TEST_F(Waiter, ACollectIsTakenOnceAtATimeAndSaysWhatWasCollected) {
  // The shop's hub, which the handset's store dials itself: it hears the collect once.
  FakeHub hub;
  hub.welcome["branchId"] = "crown";
  Json profile = tillProfile(QStringLiteral("waiter"), hub.port());
  profile["device"]["requireSignIn"] = true;
  pair(profile);
  start();
  // The collect is told to the hub over this link. Were it not up before the tap, the hub might
  // hear nothing.
  ASSERT_TRUE(linkUp());
  WaiterOrdersState& o = makeOrders();
  listActive(Json::array({order("o1", "ready", "Ann", "4", "2026-03-02T11:55:00")}));
  // The store reads the list again after a collect, so from here on the cloud has to answer with
  // the order delivered. With the old answer the card would come back as ready.
  cloud.respond("GET", "/api/device/orders",
                ScriptedResponse::json(Json::array({order("o1", "delivered", "Ann", "4", "2026-03-02T11:55:00")})));
  // The 300 ms delay keeps the first collect open long enough for the second tap to fall inside
  // it.
  cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::json(Json{{"ok", true}}).delay(300));
  QSignalSpy done(&o, &WaiterOrdersState::collected);
  o.collect("o1");
  o.collect("o1");  // a second tap while the first is under way
  ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
  EXPECT_EQ(done[0][0].toString(), "Collected · Table 4");
  EXPECT_EQ(cloud.requestsTo("PATCH", "/api/device/orders/o1/status").size(), 1);
  // Gathers the status messages from every link the hub has had, so one sent after a reconnect
  // would be counted too.
  const auto delivered = [&] {
    QStringList told;
    for (const auto& link : hub.frames)
      for (const Json& f : link)
        if (jr::textOr(f, {"type"}) == "status")
          told << jr::textOr(f, {"orderId"}) + u' ' + jr::textOr(f, {"status"});
    return told;
  };
  // A second tap's message would have left with the first, long before the records answered.
  ASSERT_TRUE(waitUntil([&] { return !delivered().isEmpty(); }));
  // The hub is told the id with "pos-" in front, while the cloud's path uses the bare "o1".
  EXPECT_EQ(delivered(), QStringList{"pos-o1 delivered"});
  EXPECT_EQ(o.activeCards().count(), 0);
  EXPECT_EQ(cardIds(o.earlierCards()).join(","), "o1");
  // "EARLIER" opens the section.
  o.setEarlierOpen(true);
  EXPECT_TRUE(o.earlierOpen());
}

TEST_F(Waiter, ARefusedOrUnansweredCollectSaysTheStoresTextAndLeavesTheListAsTheCheckFindsIt) {
  // Has to be set before start(), which makes the store with these options. The last case answers
  // after 3000 ms, well past this limit of 300, and so ends as a timeout.
  tablesOptions.collectTimeoutMs = 300;
  pair(waiterProfile());
  start();
  WaiterOrdersState& o = makeOrders();
  const struct {
    ScriptedResponse answer;
    // Null where the wording is not fixed; the test then asks only for some text without an
    // "Exception: " in front.
    const char* text;
  } cases[] = {{ScriptedResponse::make(500), "Collect failed (500)"},
               {ScriptedResponse::make(404), "Collect failed (404)"},
               {ScriptedResponse::json(Json::object()).delay(3000), nullptr}};
  for (const auto& c : cases) {
    const Json list = Json::array({order("o1", "ready", "Ann", "4", "2026-03-02T11:55:00")});
    // The cloud keeps answering with this list, so the read after a failed collect finds the order
    // still ready.
    listActive(list);
    cloud.respond("PATCH", "/api/device/orders/o1/status", c.answer);
    // A new spy for each case, so that failed[0] is this case's message and not an earlier one's.
    QSignalSpy failed(&o, &WaiterOrdersState::collectFailed);
    o.collect("o1");
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
    if (c.text) {
      EXPECT_EQ(failed[0][0].toString(), c.text);
    }
    EXPECT_FALSE(failed[0][0].toString().isEmpty());
    EXPECT_FALSE(failed[0][0].toString().startsWith("Exception: "));
    // The store read the list again: the order is still there, its key usable again.
    ASSERT_EQ(cardIds(o.activeCards()).join(","), "o1");
    EXPECT_FALSE(o.activeCards().rows()[0].collecting);
  }
}

TEST_F(Waiter, ACollectAnsweredAfterTheScreenWentTouchesNothing) {
  pair(waiterProfile());
  start();
  makeOrders();
  listActive(Json::array({order("o1", "ready", "Ann", "4", "2026-03-02T11:55:00")}));
  cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::json(Json::object()).delay(200));
  // Counted before the tap, so a higher number later can only come from a read made after it.
  const qsizetype reads = cloud.requestsTo("GET", "/api/device/orders").size();
  orders->collect("o1");
  // The screen's state goes while the cloud still holds its answer back for 200 ms, so the collect
  // ends with nobody left to tell.
  orders.reset();
  // The store reads the list again once the answer is in: by then the collect has ended.
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/orders").size() > reads; }));
  // Two turns of the event loop let the rest of the collect run out before the log is looked at.
  nextTurn();
  nextTurn();
  EXPECT_FALSE(logged("collecting an order"));
}

TEST_F(Waiter, BadOrdersShowAsTheyCanAndNeverBreakTheList) {
  pair(waiterProfile());
  start();
  WaiterOrdersState& o = makeOrders();
  Json none = order("n", "preparing", "", "1", "2026-03-02T11:00:00");
  // Without a creation time there is nothing to count from, and the age is 0.
  none.erase("createdAt");
  Json future = order("f", "received", "", "2", "2026-03-03T11:00:00");
  Json longTable = order("t", "accepted", "", QString(500, u'7'), "2026-03-02T11:58:00");
  Json empty = order("e", "ready", "", "3", "2026-03-02T11:58:00");
  empty["items"] = Json::array();
  Json huge = order("h", "ready", "", "4", "2026-03-02T11:57:00");
  huge["items"] = Json::array({Json{{"name", "Chips"}, {"quantity", 1e9}, {"subtotal", 1}}});
  Json odd = order("u", "on-the-moon", "", "5", "2026-03-02T11:59:00");
  listActive(Json::array({none, future, longTable, empty, huge, odd}));
  // Looked up by id, so these checks do not depend on how the odd orders sort.
  QHash<QString, WaiterCard> byId;
  for (const WaiterCard& c : o.activeCards().rows()) byId.insert(c.id, c);
  ASSERT_TRUE(byId.contains("n"));
  EXPECT_EQ(byId["n"].age, 0);
  ASSERT_TRUE(byId.contains("f"));
  // The order is dated 23 hours ahead. Its age would be -1380 minutes, and it is held at 0.
  EXPECT_EQ(byId["f"].age, 0);
  ASSERT_TRUE(byId.contains("t"));
  // "Table " is 6 characters and the table's name 500, so nothing is cut off.
  EXPECT_EQ(byId["t"].title.size(), 506);
  ASSERT_TRUE(byId.contains("e"));
  EXPECT_TRUE(byId["e"].summary.isEmpty());
  ASSERT_TRUE(byId.contains("h"));
  // The quantity came as the floating-point number 1e9 and has to be written out as a whole
  // number, not with an exponent.
  EXPECT_EQ(byId["h"].summary, "1000000000× Chips");
  // Whatever the store keeps of an unknown status sorts last.
  if (byId.contains("u")) {
    EXPECT_EQ(o.activeCards().rows().back().id, "u");
  }
}

TEST(WaiterNavigation, GoingToTheScreenShownTellsNobody) {
  WaiterNav nav;
  EXPECT_EQ(nav.index(), WaiterNav::kHome);
  QSignalSpy told(&nav, &WaiterNav::indexChanged);
  // 3 is the home's index, where a new WaiterNav starts, so this goes nowhere and sends no signal.
  nav.go(3);
  EXPECT_TRUE(told.isEmpty());
  nav.go(1);
  EXPECT_EQ(told.size(), 1);
  // QML reads the index under the name "page". The property is looked up by its text, so a renamed
  // one shows only at run time.
  EXPECT_EQ(nav.property("page").toInt(), 1);
  nav.goHome();
  EXPECT_EQ(nav.index(), 3);
  EXPECT_EQ(told.size(), 2);
}

TEST_F(Waiter, TheRoleAppMakesItsObjectsInOrderAndEndsEveryOneWhenReplaced) {
  pair(waiterProfile());
  QStringList made;
  // A QPointer turns null when its object is deleted, which lets the test see the store's end
  // without owning it.
  QPointer<TablesState> madeStore;
  WaiterServices s{log(), clock, prefs()};
  s.makeTables = [&]() {
    made << "tables";
    TablesServices services{*session,        prefs(), log(),       clock, http,         *callout,   *registry,
                            *receiptPrinter, addOns,  store.get(), &http, &lanRegistry, bell.get(), &channels};
    auto t = std::make_unique<TablesState>(services, TablesState::LanOwner{}, tablesOptions);
    madeStore = t.get();
    return t;
  };
  s.makePrinters = [&]() {
    made << "printers";
    // No printers at all: the role app has to start with a null pointer here.
    return std::unique_ptr<StationPrinters>{};
  };
  s.askPin = heldPin();
  const RoleEntry entry{"waiter", "WaiterRoleApp", "waiter_"};
  auto app = std::make_unique<WaiterRoleApp>(s, *session, "waiter_waiter_false_client", entry);
  app->start();
  // The printers are made first. The factories only add to this list when called, so it also shows
  // that each ran once.
  EXPECT_EQ(made.join(","), "printers,tables");
  ASSERT_TRUE(app->tables() && app->nav() && app->gate() && app->orders());
  EXPECT_EQ(app->nav()->index(), WaiterNav::kHome);
  EXPECT_EQ(app->title(), "Tavrin Waiter");
  EXPECT_TRUE(app->orders()->ticking());
  // Taken before stop(), because afterwards the app no longer hands the object out.
  QPointer<WaiterOrdersState> orderState(app->orders());
  app->stop();
  // stop() itself ends the store and the screens' states, while the app object is still alive. Its
  // getters then give null, not a pointer to something deleted.
  EXPECT_TRUE(madeStore.isNull());
  EXPECT_TRUE(orderState.isNull());
  EXPECT_EQ(app->tables(), nullptr);
  EXPECT_EQ(app->nav(), nullptr);
}
