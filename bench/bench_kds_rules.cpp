// The kitchen display's rebuild: what the screen does on every feed notification, 15-second tick and each second
// of an undo.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_kds_rules
// Target: the filter, the sort, the lane layout and every card derivation over 500 orders on 3 stations in under
// 2 ms per rebuild.
#include "roles/kds/rules/kds_board.h"
#include "roles/kds/rules/kds_rules.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace tavrin;
using namespace tavrin::kds;

namespace {

// Ages, pickup times and the filter are all reckoned from this one fixed UTC moment, so each run
// works on the same data whatever the real time is.
const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
const char* const kStations[] = {"grill", "bar", "kitchen"};
const char* const kStatuses[] = {"received", "accepted", "preparing", "ready", "cancelled", "delivered"};

// Options follow i % 3: item 0 has Size, "Make it a meal" and Sauce, item 1 has Size, a "Meal
// drink" with its role, and Sauce, item 2 has Size and Sauce alone. The names run from "Menu item
// 0" to "Menu item 199", the same range the order lines draw on.
QList<MenuItem> menu() {
  QList<MenuItem> items;
  for (int i = 0; i < 200; ++i) {
    Json options = Json::array();
    options.push_back({{"name", "Size"}, {"role", "size"}});
    if (i % 3 == 0) options.push_back({{"name", "Make it a meal"}});
    if (i % 3 == 1) options.push_back({{"name", "Meal drink"}, {"role", "mealDrink"}});
    options.push_back({{"name", "Sauce"}});
    items.append(MenuItem::fromJson(Json{{"_id", "item-" + std::to_string(i)},
                                         {"name", "Menu item " + std::to_string(i)},
                                         {"options", options}}));
  }
  return items;
}

// 500 orders of 6 lines over three stations, a mix of statuses, station entries, tables, notes, removed lines,
// allergens and pickup times.
QList<Order> orders() {
  QList<Order> out;
  for (int n = 0; n < 500; ++n) {
    Order o;
    o.id = QStringLiteral("o%1").arg(n);
    o.orderNumber = QStringLiteral("WEB-%1").arg(n, 4, 10, QLatin1Char('0'));
    o.status = QString::fromUtf8(kStatuses[n % 6]);
    o.orderType = n % 4 == 0 ? QStringLiteral("table") : QStringLiteral("collection");
    o.source = n % 5 == 0 ? QStringLiteral("online") : QStringLiteral("pos");
    o.paymentStatus = n % 7 == 0 ? QStringLiteral("unpaid") : QStringLiteral("paid");
    // Set under the same n % 4 test that makes the type "table", so a table order always has a
    // number and a collection never does.
    if (n % 4 == 0) o.tableNumber = QString::number(n % 30 + 1);
    if (n % 6 == 1) o.note = QStringLiteral("ADD TO #%1").arg(n - 1);
    if (n % 9 == 0) o.details.edit().pickupAt = kNow.addSecs(1800);
    // Orders lie 37 seconds apart with the newest first; the last, n = 499, is 18,463 seconds old,
    // a little over five hours, so the cards cover a wide span of ages.
    o.createdAt = kNow.addSecs(-37 * n);
    // Both cycles meet at n % 6: the even orders give grill an entry on "received" orders, kitchen
    // on "preparing" ones and bar on "cancelled" ones. Odd orders have no station entry and leave
    // only the order's own status to go by.
    if (n % 2 == 0) o.stationStatus.insert(QString::fromUtf8(kStations[n % 3]), QStringLiteral("preparing"));
    if (n % 8 == 0) o.details.edit().removedLines.push_back(RemovedLine{"Ann", "Chips", 1, "changed mind", "grill"});
    if (n % 10 == 0) o.allergens = {QStringLiteral("Nuts")};
    for (int l = 0; l < 6; ++l) {
      OrderItem item;
      item.name = QStringLiteral("Menu item %1").arg((n + l) % 200);
      item.quantity = 1 + l % 2;
      // l / 3 is 0 for the first three lines and 1 for the last three, so an order is split
      // between two stations. Order 0 has three lines for grill and three for bar; order 1 has bar
      // and kitchen, and so nothing for grill.
      item.station = QString::fromUtf8(kStations[(n + l / 3) % 3]);
      item.optionPairs = {{"Size", "Large"}, {"Make it a meal", "None"}, {"Sauce", "Garlic"}};
      item.eatIn = l % 2 == 0;
      if (l == 0 && n % 10 == 0) item.allergens = {QStringLiteral("Nuts")};
      o.items.push_back(item);
    }
    out.push_back(o);
  }
  return out;
}

// Every value a card derives, summed into something the optimiser must keep.
qsizetype card(const Order& o, const QString& station, QuietOptions& items, const QTimeZone& zone) {
  qsizetype sink = 0;
  const QString m = mine(o, station);
  if (const auto step = next(m)) sink += step->label.size();
  sink += statusLabel(m).size() + statusColor(m);
  const qint64 minutes = mins(o, kNow);
  sink += age(minutes).size() + ageColor(minutes);
  sink += table(o).value_or(QString()).size() + title(o).size() + place(o).size() + createdTime(o, zone).size();
  sink += orderNote(o).value_or(QString()).size() + placeChip(o).value_or(QString()).size();
  sink += eatIn(o) + serviceChip(o).text.size() + pickupChip(o).value_or(QString()).size();
  sink += removedRows(removedHere(o, station)).size();
  // Only the station's own lines have their options and allergy chip derived, so a card costs more
  // or less according to how the order is split.
  for (const OrderItem& line : o.items)
    if (isLineFor(line, station)) sink += optionsLine(line, items).size() + lineAllergyChip(line).size();
  return sink;
}

// The feed, the menu lookup and the tickets are made once, before the loop: building them is not
// timed, and whatever they hold carries over from one pass to the next.
void rebuild(benchmark::State& state, bool all) {
  const QList<Order> feed = orders();
  QuietOptions items(menu());
  const QString station = QStringLiteral("grill");
  CancelledTickets tickets;
  qsizetype shownCount = 0;
  for (auto _ : state) {
    const QList<Order> shown = shownOrders(feed, ShowRules{station, all, false}, kNow, tickets);
    const KdsBoard board = KdsBoard::forWidth(0, true, 1920);
    // Fetched once a pass and handed to each card, so its cost counts once per rebuild and not
    // once per order.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    qsizetype sink = board.lanes;
    for (const Order& o : shown) sink += card(o, station, items, zone);
    benchmark::DoNotOptimize(sink);
    shownCount = shown.size();
  }
  // Read the time beside this count: a change to the filter or to the made-up orders alters how
  // many cards a pass derives.
  state.counters["shown"] = static_cast<double>(shownCount);
}

void BM_KdsRebuildLive(benchmark::State& state) { rebuild(state, false); }
void BM_KdsRebuildAll(benchmark::State& state) { rebuild(state, true); }

void BM_KdsFilterAndSort(benchmark::State& state) {
  const QList<Order> feed = orders();
  CancelledTickets tickets;
  for (auto _ : state)
    benchmark::DoNotOptimize(shownOrders(feed, ShowRules{QStringLiteral("grill"), false, false}, kNow, tickets));
}

void BM_KdsForWidth(benchmark::State& state) {
  double width = 320;
  for (auto _ : state) {
    benchmark::DoNotOptimize(KdsBoard::forWidth(static_cast<int>(width) % 6, true, width));
    // Seven more pixels a pass also moves the first argument on by one, since 7 % 6 is 1: width
    // 320 gives 2, 327 gives 3. The width climbs to 3001, then starts again at 320.
    width = width > 3000 ? 320 : width + 7;
  }
}

// Skips the filter, so all 500 orders get a card, cancelled ones and those without a grill line
// included; the figure does not depend on what shownOrders lets through.
void BM_KdsCardsOf500(benchmark::State& state) {
  const QList<Order> feed = orders();
  QuietOptions items(menu());
  const QString station = QStringLiteral("grill");
  for (auto _ : state) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    qsizetype sink = 0;
    for (const Order& o : feed) sink += card(o, station, items, zone);
    benchmark::DoNotOptimize(sink);
  }
}

}  // namespace

BENCHMARK(BM_KdsRebuildLive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KdsRebuildAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KdsFilterAndSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KdsForWidth)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_KdsCardsOf500)->Unit(benchmark::kMicrosecond);
