// The waiter's role app behind the role gate of a device paired as "waiter", and its screens drawn offscreen over
// it: the staff picker, the home with its ready banner, the header and the orders screen (My, All, EARLIER open) in
// the look check (48 px, 4.5:1) at 390×844 and 800×1280, their pictures in build/screenshots/; the banner's tap, a
// header key over a pushed screen, and the header outside the waiter app.

#include "look_check.h"
#include "qml_test_services.h"
#include "waiter_fakes.h"

#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "floor/floor_host.h"
#include "lan/lan_session.h"
#include "roles/waiter/waiter_role_app.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "tables/tables_state.h"
#include "ui/qml_services.h"
#include "ui/theme.h"

#include <QCoro/QCoroSignal>
#include <QFont>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Runs the waiter's QML pages in a real QQuickView over a shell bench whose HTTP requests get
// prepared answers. The fixture's constructor builds the services and registers the role app;
// open() then pairs the device, waits until the tables are loaded, and makes and shows the page.
// From there a test sets the staff, moves through the navigation or clicks, and waits for items to
// appear by object name, since the screens change asynchronously. The bench clock stands at noon,
// and order times are written relative to it. Answers that the first load must see have to be set
// before open().
Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_WaiterPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Makes an order in the JSON form the device API answers with. An empty table makes it a
// collection order and leaves tableNumber out, and an empty name leaves takenBy out. The number
// takes the last two characters of the id: "o12" gives "CROW-0012".
Json order(const QString& id, const QString& status, const QString& who, const QString& table,
           const QString& created) {
  Json o = Json::object();
  o["_id"] = jr::ss(id);
  o["clientOrderId"] = jr::ss(QStringLiteral("waiter-") + id);
  o["orderNumber"] = jr::ss(QStringLiteral("CROW-00") + id.right(2));
  o["status"] = jr::ss(status);
  o["orderType"] = table.isEmpty() ? "collection" : "table";
  if (!table.isEmpty()) o["tableNumber"] = jr::ss(table);
  if (!who.isEmpty()) o["takenBy"] = jr::ss(who);
  o["totalAmount"] = 12.5;
  o["createdAt"] = jr::ss(created);
  o["items"] = Json::array({Json{{"name", "Burger"},
                                 {"quantity", 2},
                                 {"subtotal", 12.5},
                                 {"options", Json::array({Json{{"name", "Cheese"}, {"price", 0}},
                                                          Json{{"name", "Bacon"}, {"price", 1.5}}})}},
                            Json{{"name", "Chips"}, {"quantity", 1}, {"subtotal", 3}}});
  return o;
}

// The test parameter is the window size, which most tests hand to open(). Each test gets a fresh
// fixture, so staff, navigation and prepared answers do not carry over from one to the next.
class WaiterScreens : public ::testing::TestWithParam<QSize> {
 protected:
  WaiterScreens() {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*view.engine());
    // The bench is read back from the engine's context, where attachTestServices put it, so this
    // pointer is borrowed and good only while the engine lives.
    bench = qobject_cast<ShellBench*>(
        view.engine()->rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
    bench->clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    // The table services below dereference the registry, so it has to exist before the role app is
    // made.
    if (!bench->graph.registry) bench->graph.makeServices();
    callout = std::make_unique<Callout>(*bench->prefs, bench->clock, *bench->log);
    store = std::make_unique<LocalStore>(bench->data.support() + QStringLiteral("/tavrin.db"), *bench->prefs,
                                         *bench->log, bench->clock);
    menuCache = std::make_unique<MenuCacheStore>(bench->data.support());
    // This only registers a factory; it runs once the gate has a session for a waiter device. The
    // registration therefore has to come before the gate starts, and everything the factory
    // reaches through this must still exist when it runs.
    registerWaiterRoleApp(bench->roleApps, [this](DeviceSession& session) {
      WaiterServices s{*bench->log, bench->clock, *bench->prefs};
      // The session is captured by reference and used when the tables are made, so it must outlive
      // this function object.
      s.makeTables = [this, &session] {
        TablesServices t{session,        *bench->prefs, *bench->log, bench->clock, bench->graph.http, *callout,
                         *bench->graph.registry, *bench->graph.receiptPrinter, addOns};
        t.zone = &bench->graph.http;
        t.store = store.get();
        t.lan = &lanRegistry;
        t.channels = &bench->graph.channels;
        TablesOptions o;
        o.tickMs = 3'600'000;  // the test checks itself
        // An hour, like the tick above: far longer than a test runs, so no repeat request slips in
        // between two steps.
        o.eventsAgainMs = 3'600'000;
        o.eventsFailedAgainMs = 3'600'000;
        o.loopbackHub = QStringLiteral("ws://127.0.0.1:1");
        o.hubTimings.beaconPort = 0;
        return std::make_unique<TablesState>(t, TablesState::LanOwner{}, o);
      };
      // The menu (from its own cache folder) and the shared elements: the sales screen's register is made
      // with them, as on the handset.
      s.makeMenu = [this](DeviceSession& session) {
        return std::make_unique<MenuRepo>(MenuRepoServices{session, *menuCache, *bench->prefs, *bench->log,
                                                           bench->graph.http});
      };
      s.elements = &qml_services::elementsOf(*view.engine());
      s.star = bench->graph.starPrinting.get();
      s.brand = &bench->graph.brand;
      s.ownRoll = bench->graph.receiptPrinter.get();
      // Counts the request, then suspends until the test emits PinAnswer::given, whose bool
      // becomes the answer. The caller's coroutine stays open until then.
      s.askPin = [this](QPointer<QQuickItem>, StaffMember) -> QCoro::Task<std::optional<bool>> {
        ++pin.asked;
        const bool ok = co_await qCoro(&pin, &PinAnswer::given);
        co_return ok;
      };
      return s;
    });
    bench->gate->start();
    // Starting answers of a device with no orders and no tables. A test that needs more replaces
    // one of them, as list() does for the orders.
    bench->answer("GET", "/api/device/orders", 200, "[]");
    bench->answer("GET", "/api/device/tables", 200, "[]");
    bench->answer("GET", "/api/device/table-defs", 200, "[]");
    bench->answer("GET", "/api/device/events", 404, "");
  }
  // The view owns the page it shows and deletes it with itself.
  ~WaiterScreens() override = default;

  // Null until the gate has made its app, and also when that app belongs to another role, so
  // open() can poll it while pairing is under way.
  WaiterRoleApp* app() const { return bench->gate ? qobject_cast<WaiterRoleApp*>(bench->gate->app()) : nullptr; }

  // Pairing and making the page stand here and not in the constructor, because the ASSERT macros
  // return from the function and so need one that returns void. The app must exist first, as the
  // page receives it as an initial property.
  void open(QSize size) {
    ASSERT_TRUE(bench->pairAs("waiter"));
    ASSERT_TRUE(waitUntil([&] { return app() && app()->tables() && app()->tables()->loaded(); }));
    QQmlComponent component(view.engine(), QUrl(QString::fromLatin1(WaiterRoleApp::kPage)));
    page = qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{"app", QVariant::fromValue<QObject*>(app())}}));
    ASSERT_TRUE(page) << component.errorString().toStdString();
    // The empty URL and null component hand over an item that is already made; the view shows it
    // and takes ownership.
    view.setContent(QUrl(), nullptr, page);
    view.resize(size);
    // By default a QQuickView does not resize its root item to the window, so the page gets the
    // same size by hand. Whoever resizes the view later must do both as well.
    page->setSize(size);
    view.show();
  }
  // Replaces the prepared orders answer, then has the tables check once and waits for that check
  // to end, so the new list is in place on return. Call it after open(), since it uses app()
  // without a null test.
  void list(const Json& orders) {
    bench->answer("GET", "/api/device/orders", 200, QString::fromStdString(orders.dump()));
    await(app()->tables()->checkReadyForMe());
  }
  QQuickItem* find(const QString& name) { return findItem(view.contentItem(), name); }
  // Searches depth first through the visual children and skips a hidden item with all that is
  // under it. A null result therefore means not on screen, which the tests use to prove that
  // something has gone. A null start is allowed, so searches can be nested: a screen that is not
  // there yet simply finds nothing.
  static QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
  }
  // The same walk, matching the exact text. Requiring a font makes sure that the caller can read a
  // pixel size from the item found.
  static QQuickItem* findText(QQuickItem* item, const QString& text) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->property("text").toString() == text && item->property("font").isValid()) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findText(child, text)) return found;
    return nullptr;
  }
  // Scene coordinates are the window's own, which is what QTest::mouseClick expects.
  QPoint centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
  // Sends a real click to the window, so whatever lies on top at the item's centre receives it.
  // The item must be visible, or the search fails first.
  void tap(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name.toStdString();
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(item));
  }
  // Each fault found goes into the failure message, under the picture's name. The check does not
  // stop the test, so later screens are still looked at.
  void look(const QString& name) {
    SCOPED_TRACE(name.toStdString());
    LookCheck check(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    const QStringList faults = check.faults(page, name);
    // With WAITER_DEBUG set, the popups now visible are written out with the texts inside them,
    // which helps to tell what is covering a screen.
    if (qEnvironmentVariableIsSet("WAITER_DEBUG"))
      for (QQuickItem* i : view.findChildren<QQuickItem*>())
        if (QString::fromLatin1(i->metaObject()->className()).contains("Popup") && i->isVisible()) {
          QStringList texts;
          for (QQuickItem* t : i->findChildren<QQuickItem*>())
            if (t->property("text").isValid()) texts << t->property("text").toString();
          qWarning() << "popup" << i->parent() << texts;
        }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
  }

  // What the table store is made with outlives the view, whose engine holds the bench and so the role app.
  std::unique_ptr<Callout> callout;
  std::unique_ptr<LocalStore> store;
  std::unique_ptr<MenuCacheStore> menuCache;
  lan::LanRegistry lanRegistry;
  day_orders::AddOnLinks addOns;
  PinAnswer pin;
  QQuickView view;
  ShellBench* bench = nullptr;
  // The view deletes the page. A test that deletes it earlier must clear this pointer.
  QQuickItem* page = nullptr;
};

// Adds the width so that the two handset sizes do not overwrite each other's pictures:
// "waiter-home" becomes "waiter-home-390" or "waiter-home-800".
QString sized(const char* name, QSize size) { return QString::fromLatin1(name) + u'-' + QString::number(size.width()); }

}  // namespace

TEST_P(WaiterScreens, ThePickerAsksWhoIsServingAndTheHomeFollowsTheStaff) {
  const QSize size = GetParam();
  {
    open(size);
    ASSERT_TRUE(waitUntil([&] { return find("waiterPicker") != nullptr; }));
    ASSERT_TRUE(find("waiterPicker.roster"));  // the menu has not come: the roster notice
    look(sized("waiter-picker", size));
    // Naming the staff member is all that is done here; the page must change from picker to home
    // by itself.
    app()->tables()->setStaff(QString("Ann"));
    ASSERT_TRUE(waitUntil([&] { return find("waiterTiles") != nullptr; }));
    EXPECT_FALSE(find("waiterPicker"));
    look(sized("waiter-home", size));
  }
}

TEST_P(WaiterScreens, TheBannerCallsTheWaiterAndATapShowsTheOrders) {
  const QSize size = GetParam();
  {
    open(size);
    TablesState& tables = *app()->tables();
    tables.setStaff(QString("Ann"));
    // The first list has o12 still preparing and the second has it ready, so the test shows the
    // change between them. Bob's order is not ready and adds nothing to the banner, which still
    // names one table.
    await(tables.ringForReady({Order::fromJson(order("o12", "preparing", "Ann", "12", "2026-03-02T11:48:00"))}));
    await(tables.ringForReady({Order::fromJson(order("o12", "ready", "Ann", "12", "2026-03-02T11:48:00")),
                               Order::fromJson(order("o13", "preparing", "Bob", "", "2026-03-02T11:59:00"))}));
    ASSERT_TRUE(waitUntil([&] { return find("waiterBanner") != nullptr; }));
    EXPECT_EQ(find("waiterBanner.text")->property("text").toString(), "READY — Table 12 is up");
    look(sized("waiter-banner", size));
    tap("waiterBanner.touch");
    ASSERT_TRUE(waitUntil([&] { return find("waiterOrders") != nullptr; }));
    // One tap has two effects: the orders are shown and the alert is emptied, and with it the
    // banner goes.
    EXPECT_EQ(app()->nav()->index(), WaiterNav::kOrders);
    EXPECT_TRUE(tables.readyAlert().isEmpty());
    EXPECT_FALSE(find("waiterBanner"));
    app()->nav()->goHome();
  }
}

TEST_P(WaiterScreens, TheOrdersScreenMineAllAndEarlierInTheLookCheck) {
  const QSize size = GetParam();
  {
    open(size);
    app()->tables()->setStaff(QString("Ann"));
    // Each order has its part: o02 is Bob's and must vanish under My, o03 has no table and so is a
    // collection, and o04 is delivered and is looked for among the earlier ones.
    list(Json::array({order("o01", "ready", "Ann", "4", "2026-03-02T11:55:00"),
                      order("o02", "preparing", "Bob", "5", "2026-03-02T11:41:00"),
                      order("o03", "received", "Ann", "", "2026-03-02T11:49:00"),
                      order("o04", "delivered", "Ann", "9", "2026-03-02T11:00:00")}));
    app()->nav()->go(WaiterNav::kOrders);
    ASSERT_TRUE(waitUntil([&] { return find("waiterOrders.card.o01") != nullptr; }));
    look(sized("waiter-orders-all", size));
    tap("waiterOrders.chip.My");
    EXPECT_TRUE(app()->orders()->mineOnly());
    // The filter is set at once, but the cards follow later, so the test waits for Bob's card to
    // go before the picture is taken.
    ASSERT_TRUE(waitUntil([&] { return find("waiterOrders.card.o02") == nullptr; }));
    look(sized("waiter-orders-mine", size));
    tap("waiterOrders.earlier.touch");
    ASSERT_TRUE(waitUntil([&] { return find("waiterOrders.earlierCard.o04") != nullptr; }));
    look(sized("waiter-orders-earlier", size));
    // Puts back the full list with the earlier part closed, so that the menu is pictured over the
    // screen's plain state.
    app()->orders()->setMineOnly(false);
    app()->orders()->setEarlierOpen(false);
    // The overflow menu.
    tap("waiterHeader.more.touch");
    ASSERT_TRUE(waitUntil([&] { return find("waiterHeader.menu.unpair") != nullptr; }));
    look(sized("waiter-orders-menu", size));
    QTest::keyClick(&view, Qt::Key_Escape);
    app()->nav()->goHome();
  }
}

TEST_P(WaiterScreens, AHeaderKeyClosesWhatWasOpenedOverTheFirstScreen) {
  open(GetParam());
  app()->tables()->setStaff(QString("Ann"));
  app()->nav()->go(WaiterNav::kOrders);
  ASSERT_TRUE(waitUntil([&] { return find("waiterOrders") != nullptr; }));
  QObject* stack = page->property("waiterStack").value<QObject*>();
  ASSERT_TRUE(stack);
  // The expression runs in the page's own QML context, where the id waiterStack can be resolved. A
  // plain rectangle stands for any screen pushed over the first, taking the depth from 1 to 2.
  QQmlExpression push(qmlContext(page), page,
                      "waiterStack.push(Qt.createQmlObject('import QtQuick; Rectangle { color: \"white\" }', "
                      "waiterStack))");
  push.evaluate();
  ASSERT_FALSE(push.hasError()) << push.error().toString().toStdString();
  ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 2; }));
  // Made after the move to the orders, so that change is not counted.
  QSignalSpy told(app()->nav(), &WaiterNav::indexChanged);
  // The orders screen's own header, whose keys each run `goTo` with their screen.
  QQuickItem* header = nullptr;
  // The orders screen lies under the pushed one, and find() passes over hidden items. All
  // descendants are searched instead, and the parent's name picks this header out from those of
  // other screens.
  for (QQuickItem* i : page->findChildren<QQuickItem*>())
    if (i->objectName() == "waiterHeader" && i->parentItem() && i->parentItem()->objectName() == "waiterOrders")
      header = i;
  ASSERT_TRUE(header);
  // The key of the screen shown: the pushed screen closes, nobody hears of a change.
  QMetaObject::invokeMethod(header, "goTo", Q_ARG(QVariant, 1));
  ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 1; }));
  EXPECT_TRUE(told.isEmpty());
  // Another screen's key does change the index, and the spy's total of one shows that the earlier
  // call added nothing.
  QMetaObject::invokeMethod(header, "goTo", Q_ARG(QVariant, 0));
  EXPECT_EQ(app()->nav()->index(), WaiterNav::kTables);
  EXPECT_EQ(told.size(), 1);
}

// From every kept screen the waiter reaches the others: the floor plan, the orders and the narrow sales screen
// through the waiter's header, the wide sales screen (the handset turned) through the navigation keys in its own
// header, which take the place of its lone Home key.
TEST_P(WaiterScreens, EveryScreenOffersTheWaitersKeys) {
  const QSize size = GetParam();
  open(size);
  app()->tables()->setStaff(QString("Ann"));
  ASSERT_TRUE(waitUntil([&] { return find("waiterTiles") != nullptr; }));
  // Each row pairs a screen with a key that leads away from it. The key is searched for inside
  // that screen, so a header belonging to another one cannot satisfy the check.
  const struct {
    int index;
    const char* screen;
    const char* key;
  } screens[] = {{WaiterNav::kTables, "waiterTables", "waiterHeader.key.Orders"},
                 {WaiterNav::kOrders, "waiterOrders", "waiterHeader.key.Tables"},
                 {WaiterNav::kSales, "waiterSales", "waiterHeader.key.Orders"}};
  for (const auto& c : screens) {
    SCOPED_TRACE(c.screen);
    app()->nav()->go(c.index);
    ASSERT_TRUE(waitUntil([&] { return findItem(find(c.screen), c.key) != nullptr; }));
  }
  // Turned, the sales screen is wide: its header has the waiter's keys and no Home key of its own.
  const QSize turned = size.transposed();
  view.resize(turned);
  page->setSize(turned);
  ASSERT_TRUE(waitUntil([&] { return findItem(find("waiterSales"), "register.slimHeader") != nullptr; }));
  // The sales screen is found again after the turn, and the checks below stay within it.
  QQuickItem* sales = find("waiterSales");
  ASSERT_TRUE(waitUntil([&] { return findItem(sales, "waiterMenuButton.Orders.touch") != nullptr; }));
  EXPECT_FALSE(findItem(sales, "register.waiterHome"));
  look(sized("waiter-sales-wide", turned));
  tap("waiterMenuButton.Orders.touch");
  EXPECT_EQ(app()->nav()->index(), WaiterNav::kOrders);
  ASSERT_TRUE(waitUntil([&] { return find("waiterOrders") != nullptr; }));
  app()->nav()->go(WaiterNav::kSales);
  ASSERT_TRUE(waitUntil([&] { return findItem(find("waiterSales"), "waiterMenuButton.Home.touch") != nullptr; }));
  tap("waiterMenuButton.Home.touch");
  EXPECT_EQ(app()->nav()->index(), WaiterNav::kHome);

  // A round rung on the register, opened over the floor plan: its wide header has the keys too, and one closes it.
  app()->nav()->go(WaiterNav::kTables);
  QObject* stack = page->property("waiterStack").value<QObject*>();
  ASSERT_TRUE(stack);
  // Emits the floor host's signal directly, in place of working through the floor plan to reach
  // the same page.
  Q_EMIT app()->floorHost()->pageRequested(1, QStringLiteral("register"), QVariantMap{});
  ASSERT_TRUE(waitUntil([&] {
    // While busy, the stack is still moving the page in, and a click aimed at a moving key could
    // miss it.
    return !stack->property("busy").toBool() &&
           findItem(find("waiterRoundPage"), "waiterMenuButton.Orders.touch") != nullptr;
  }));
  look(sized("waiter-round-wide", turned));
  tap("waiterMenuButton.Orders.touch");
  // The key must both close the round page, bringing the depth back to 1, and move to the orders.
  ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 1; }));
  EXPECT_EQ(app()->nav()->index(), WaiterNav::kOrders);
}

// The handset's text factor reaches the shared screens shown inside the waiter's home: a table's name on the floor
// plan and the sales screen's texts are drawn at their size times the factor (none on a phone, 1.15 on an 800 px
// tablet), and the theme has its factor back once the waiter's screens have gone.
TEST_P(WaiterScreens, TheFloorPlanAndTheSalesScreenTakeTheHandsetsTextFactor) {
  const QSize size = GetParam();
  // The factor goes by the shortest side, which is the width at both sizes: 390 gives 1.0, and 800
  // gives 1.15.
  const double factor = size.width() >= 600 ? 1.15 : 1.0;
  // Set before open(), whose load reads the table definitions; with the empty default there would
  // be no tile to measure.
  bench->answer("GET", "/api/device/table-defs", 200, R"([{"number": "4"}])");
  open(size);
  app()->tables()->setStaff(QString("Ann"));
  // The engine's own singleton, the same object that the QML texts take their factor from.
  AppTheme* theme = view.engine()->singletonInstance<AppTheme*>(qmlTypeId("Tavrin.Core", 1, 0, "AppTheme"));
  ASSERT_TRUE(theme);
  EXPECT_DOUBLE_EQ(theme->textFactor(), factor);
  const auto pixelSize = [](QQuickItem* text) { return text->property("font").value<QFont>().pixelSize(); };
  app()->nav()->go(WaiterNav::kTables);
  // A table's tile: its number (22) on a phone's compact tile, its title (16) on a tablet's.
  const auto tableText = [&]() -> std::pair<QQuickItem*, int> {
    if (QQuickItem* t = findItem(find("waiterTables"), "floorCell.title")) return {t, 16};
    return {findItem(find("waiterTables"), "floorCell.number"), 22};
  };
  ASSERT_TRUE(waitUntil([&] { return tableText().first != nullptr; }));
  // The cast drops the fraction: 16 × 1.15 is 18.4, so a tablet's title is expected at 18 px,
  // while a phone's number stays at 22.
  EXPECT_EQ(pixelSize(tableText().first), int(tableText().second * factor));
  look(sized("waiter-tables", size));
  app()->nav()->go(WaiterNav::kSales);
  ASSERT_TRUE(waitUntil([&] { return findItem(find("waiterSales"), "register.ticketBar") != nullptr; }));
  QQuickItem* empty = findText(find("waiterSales"), "Tap products to add");
  ASSERT_TRUE(empty);
  EXPECT_EQ(pixelSize(empty), int(16 * factor));
  look(sized("waiter-sales", size));
  // Deleting the page ends the waiter's screens while the theme is still there to be asked. At 800
  // the factor has to fall from 1.15 to 1.0; on the phone it was 1.0 throughout.
  delete page;
  page = nullptr;
  EXPECT_DOUBLE_EQ(theme->textFactor(), 1.0);
}

TEST_P(WaiterScreens, OutsideTheWaiterAppTheKeysAreDisabledAndTheMenuButtonTakesNoRoom) {
  QQmlComponent component(view.engine());
  // The two items are made from inline QML with no pairing and no app around them, so nothing can
  // provide navigation.
  component.setData("import QtQuick\nimport Tavrin.Waiter\nItem { width: 400; height: 200\n"
                    "  WaiterHeader { objectName: \"bar\"; width: 400; title: \"Orders\" }\n"
                    "  WaiterMenuButton { objectName: \"menu\"; y: 100 } }",
                    QUrl());
  page = qobject_cast<QQuickItem*>(component.create());
  ASSERT_TRUE(page) << component.errorString().toStdString();
  view.setContent(QUrl(), nullptr, page);
  view.resize(400, 200);
  view.show();
  QQuickItem* key = find("waiterHeader.key.Home");
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->property("usable").toBool());
  // Looked up as a QObject child, because the button is expected to be hidden and find() would
  // never return it.
  QQuickItem* menu = page->findChild<QQuickItem*>("menu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->width(), 0);
  EXPECT_EQ(menu->height(), 0);
  EXPECT_FALSE(menu->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Handsets, WaiterScreens, ::testing::Values(QSize(390, 844), QSize(800, 1280)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, hence the "x": "390x844".
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
