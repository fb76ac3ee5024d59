// The order journey and the collections shelf:
//  - the journey sheet's map of an order with 200 history entries and 80 lines (what a sheet builds when it opens);
//  - the shelf rebuilt over 300 orders in 100 groups of three (on the UI thread, whenever the store notifies);
//  - 1,000 openings and closings of a sheet with all six buttons, and of each question's flow dismissed: resident
//    memory before and after, and no timer or object left behind.

#include "bench_memory.h"
#include "journey_fakes.h"
#include "journey/collections_state.h"
#include "journey/journey_host.h"
#include "journey/journey_views.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace tavrin;
using namespace tavrin::journey;

namespace {

// As the cloud writes its times ("…Z").
const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

Order bigOrder() {
  Order o;
  o.id = QStringLiteral("o1");
  o.orderNumber = QStringLiteral("WEB-4711");
  o.orderType = QStringLiteral("collection");
  o.status = QStringLiteral("preparing");
  o.source = QStringLiteral("online");
  o.details.edit().customerName = QStringLiteral("Ann Smith");
  o.details.edit().cardName = QStringLiteral("A Smith");
  o.createdAt = kNoon;
  for (int i = 0; i < 80; ++i) {
    OrderItem item;
    item.name = QStringLiteral("Dish %1").arg(i);
    item.quantity = 1 + i % 3;
    item.subtotal = 4.5 * item.quantity;
    item.pricedOptions = {PricedOption{QStringLiteral("Extra cheese"), 0.5}};
    item.removedLabels = {QStringLiteral("Onion")};
    o.items.push_back(item);
  }
  static const char* statuses[] = {"received", "accepted", "kitchen:preparing", "bar:ready", "preparing"};
  for (int i = 0; i < 200; ++i)
    o.history.push_back(StatusStep{kNoon.addSecs(i * 17), QStringLiteral("device:Front"), QString::fromLatin1(statuses[i % 5])});
  o.total = 400;
  return o;
}

void BM_SheetView(benchmark::State& state) {
  const Order o = bigOrder();
  for (auto _ : state) benchmark::DoNotOptimize(sheetView(o, kNoon.addSecs(7200), true, false));
}
BENCHMARK(BM_SheetView)->Unit(benchmark::kMillisecond);

// A data folder, preferences and a device log, as the tests have them.
struct Bench : tavrin::test::DataTest {
  void TestBody() override {}
  using tavrin::test::DataTest::log;
};

void BM_ShelfRebuild(benchmark::State& state) {
  Bench env;
  tavrin::journey::test::FakeLinks links(env.log());
  for (int g = 0; g < 100; ++g)
    for (int k = 0; k < 3; ++k) {
      Order o = bigOrder();
      o.id = QStringLiteral("g%1-%2").arg(g).arg(k);
      o.orderNumber = QStringLiteral("POS-%1").arg(g * 3 + k);
      o.source = QStringLiteral("pos");
      o.items = o.items.mid(0, 3);
      o.history.clear();
      o.createdAt = kNoon.addSecs(-60 * (g % 40));
      if (k > 0) o.details.edit().addTo = QStringLiteral("g%1-0").arg(g);
      links.awaiting.push_back(o);
    }
  CollectionsState shelf(links);
  shelf.setTab(1);  // the shelf's "Waiting": every group is there
  for (auto _ : state) shelf.rebuild();
  state.counters["cards"] = double(shelf.cards().size());
}
BENCHMARK(BM_ShelfRebuild)->Unit(benchmark::kMillisecond);

void BM_OpenAndClose(benchmark::State& state) {
  Bench env;
  tavrin::journey::test::FakeLinks links(env.log());
  RefundGuard refunds;
  Order o = bigOrder();
  o.cardRefundable = 5;
  o.paymentStatus = QStringLiteral("paid");
  const long before = tavrin::bench::rssKiB();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      auto sheet = std::make_unique<JourneySheet>(o, links, refunds);
      for (QObject* b : sheet->buttons()) {
        auto* button = qobject_cast<JourneyButton*>(b);
        if (button->kind() != QLatin1String("print")) tavrin::test::await(button->run());  // each question dismissed
      }
      sheet.reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["rss_growth_KiB"] = double(tavrin::bench::rssKiB() - before);
  state.counters["questions"] = double(links.scripted.asked.size());
  state.counters["timers_left"] = double(QCoreApplication::instance()->findChildren<QTimer*>().size());
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
