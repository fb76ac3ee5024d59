// The waiter's handset:
//  - the orders screen's rebuild with 300 active and 1,000 earlier orders of the day (filter, sort and both item
//    models brought in line) on the user-interface thread, once with nothing changed and once a minute later (the
//    60 s rebuild: every visible card's minutes move on);
//  - 100 replacements of the waiter app as the role gate makes them (start, then stop): resident memory after the
//    first 10 and after all 100, the open file descriptors (sockets among them) and the table stores, orders
//    screens and ticks left alive;
//  - the same 60 s rebuild with the orders screen drawn offscreen: the visible cards brought up to date and laid out.

#include "bench_memory.h"
#include "bench_till.h"
#include "qml_test_services.h"
#include "roles/waiter/waiter_orders_state.h"
#include "roles/waiter/waiter_role_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickView>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_WaiterPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json dayOrder(int i, const char* status, int minutesAgo) {
  Json items = Json::array();
  for (int k = 0; k < 3; ++k)
    items.push_back(Json{{"name", "Dish " + std::to_string(k)}, {"quantity", 1 + k}, {"subtotal", 6.5}});
  const QDateTime created = QDateTime(QDate(2026, 3, 2), QTime(12, 0)).addSecs(-60 * minutesAgo);
  return Json{{"_id", "o" + std::to_string(i)},
              {"clientOrderId", "waiter-" + std::to_string(i)},
              {"orderNumber", "CROW-" + std::to_string(1000 + i)},
              {"status", status},
              {"orderType", "table"},
              {"tableNumber", std::to_string(1 + i % 40)},
              {"takenBy", i % 3 == 0 ? "Ann" : "Bob"},
              {"createdAt", jr::ss(created.toString(Qt::ISODate))},
              {"totalAmount", 19.5},
              {"items", items}};
}

void ordersRebuild(benchmark::State& state) {
  const bool minuteLater = state.range(0) == 1;
  Till till;
  TablesState& tables = till.start();
  tables.setStaff(QString("Ann"));
  QList<Order> day;
  static const char* active[] = {"ready", "preparing", "accepted", "received"};
  for (int i = 0; i < 300; ++i) day.push_back(Order::fromJson(dayOrder(i, active[i % 4], i % 50)));
  for (int i = 300; i < 1300; ++i) day.push_back(Order::fromJson(dayOrder(i, "delivered", 60 + i % 300)));
  await(tables.ringForReady(day));
  WaiterOrdersState orders(&tables, till.clock, till.log, WaiterOrdersTimings{.rebuildMs = 3'600'000});
  orders.setEarlierOpen(true);
  for (auto _ : state) {
    if (minuteLater) {
      state.PauseTiming();
      till.clock.advance(60'000);
      state.ResumeTiming();
    }
    orders.rebuild();
  }
  state.counters["active"] = orders.activeCards().count();
  state.counters["earlier"] = orders.earlierCards().count();
}
BENCHMARK(ordersRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

// The 60 s rebuild as the screen takes it: the orders screen shown offscreen at 800 × 1280 over the same day, the
// clock a minute on, the lists made again and the visible cards brought up to date (argument 0), and with the next
// frame laid out and drawn as well (argument 1, the offscreen software drawing included).
void visibleCardsRebuild(benchmark::State& state) {
  const bool drawn = state.range(0) == 1;
  Till till;
  TablesState& tables = till.start();
  tables.setStaff(QString("Ann"));
  QList<Order> day;
  static const char* active[] = {"ready", "preparing", "accepted", "received"};
  for (int i = 0; i < 300; ++i) day.push_back(Order::fromJson(dayOrder(i, active[i % 4], i % 50)));
  for (int i = 300; i < 1300; ++i) day.push_back(Order::fromJson(dayOrder(i, "delivered", 60 + i % 300)));
  await(tables.ringForReady(day));
  WaiterOrdersState orders(&tables, till.clock, till.log, WaiterOrdersTimings{.rebuildMs = 3'600'000});
  QQuickView view;
  view.engine()->addImportPath(QStringLiteral("qrc:/"));
  attachTestServices(*view.engine());
  QQmlPropertyMap app;
  app.insert(QStringLiteral("orders"), QVariant::fromValue<QObject*>(&orders));
  QQmlComponent component(view.engine());
  component.setData("import QtQuick\nimport Tavrin.Waiter\nWaiterOrdersScreen {}\n",
                    QUrl(QStringLiteral("qrc:/bench-waiter-orders.qml")));
  std::unique_ptr<QQuickItem> screen(
      qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"app", QVariant::fromValue<QObject*>(&app)}})));
  if (!screen) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    return;
  }
  view.resize(800, 1280);
  screen->setParentItem(view.contentItem());
  screen->setSize(QSizeF(800, 1280));
  view.show();
  QCoreApplication::processEvents();
  int cards = 0;
  for (auto _ : state) {
    state.PauseTiming();
    till.clock.advance(60'000);
    state.ResumeTiming();
    orders.rebuild();
    QCoreApplication::sendPostedEvents();
    if (drawn) benchmark::DoNotOptimize(view.grabWindow());
  }
  // The cards the list has made (those in view and its cache margin).
  std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
    if (item->objectName().startsWith(QLatin1String("waiterOrders.card."))) ++cards;
    for (QQuickItem* child : item->childItems()) count(child);
  };
  count(screen.get());
  state.counters["cards_made"] = cards;
}

int openFds() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// The open descriptors that are sockets.
int openSockets() {
  int n = 0;
  for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
    char target[256] = {};
    const QByteArray path = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
    if (::readlink(path.constData(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0) ++n;
  }
  return n;
}

void replacements(benchmark::State& state) {
  Till till;
  const TablesOptions options = [] {
    TablesOptions o;
    o.tickMs = 12000;
    o.hubTimings.beaconPort = 0;
    return o;
  }();
  long after10 = 0;
  int fdsBefore = 0;
  int fdsAfter10 = 0;
  int socketsBefore = 0;
  int socketsAfter10 = 0;
  int storesLeft = 0;
  int ordersLeft = 0;
  int ticksLeft = 0;
  for (auto _ : state) {
    fdsBefore = openFds();
    socketsBefore = openSockets();
    QList<QPointer<QObject>> stores;
    QList<QPointer<WaiterOrdersState>> screens;
    for (int n = 0; n < 100; ++n) {
      WaiterServices s{till.log, till.clock, till.prefs};
      s.makeTables = [&till, options] {
        TablesServices t{*till.session, till.prefs,  till.log,     till.clock,  till.graph.http, till.callout,
                         *till.graph.registry, *till.graph.receiptPrinter, till.addOns, &till.store, &till.graph.http,
                         &till.registry, nullptr, &till.graph.channels};
        return std::make_unique<TablesState>(t, TablesState::LanOwner{}, options);
      };
      const RoleEntry entry{"waiter", "WaiterRoleApp", "waiter_"};
      auto app = std::make_unique<WaiterRoleApp>(s, *till.session, "waiter_waiter_false_client", entry);
      app->start();
      stores << QPointer<QObject>(app->tables());
      screens << QPointer<WaiterOrdersState>(app->orders());
      waitUntil([&] { return app->tables()->loaded(); });
      app->stop();
      app.reset();
      nextTurn();
      if (n == 9) {
        after10 = bench::rssKiB();
        fdsAfter10 = openFds();
        socketsAfter10 = openSockets();
      }
    }
    for (const auto& p : stores) storesLeft += p ? 1 : 0;
    for (const auto& p : screens) {
      ordersLeft += p ? 1 : 0;
      ticksLeft += p && p->ticking() ? 1 : 0;
    }
  }
  state.counters["rss_after_10_kib"] = double(after10);
  state.counters["rss_after_100_kib"] = double(bench::rssKiB());
  state.counters["fds_before"] = fdsBefore;
  state.counters["fds_after_10"] = fdsAfter10;
  state.counters["fds_after"] = openFds();
  state.counters["sockets_before"] = socketsBefore;
  state.counters["sockets_after_10"] = socketsAfter10;
  state.counters["sockets_after"] = openSockets();
  state.counters["stores_left"] = storesLeft;
  state.counters["orders_screens_left"] = ordersLeft;
  state.counters["ticks_left"] = ticksLeft;
}
BENCHMARK(replacements)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the replacements: the screen's engine and its test services open descriptors of their own.
BENCHMARK(visibleCardsRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
