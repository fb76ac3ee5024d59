// The checkout:
//  - every figure of a 300-plate bill with a percent and an amount discount on, in the by-item, equal and
//    by-person splits (the figures the screen reads after each key);
//  - 1,000 interleaved writes and drops of the pending takings file (the order kept, the final state checked; time
//    per call);
//  - the process's resident memory over 1,000 openings and closings of a checkout and of the card-machine picker.

#include "bench_memory.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "net/http_client.h"
#include "payments/hub_takings.h"
#include "payments/payment_gateway.h"
#include "payments/pending_takings.h"
#include "payments/terminal_picker.h"
#include "payments/zettle_ledger.h"
#include "checkout/bill.h"
#include "checkout/checkout_state.h"
#include "checkout/sale_book.h"
#include "support/await.h"
#include "support/checkout_till.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

using namespace tavrin;
using namespace tavrin::checkout;
using namespace tavrin::test;

namespace {

// 100 lines of three plates each, over six seats, half of them drinks.
QList<BillLine> threeHundredPlates() {
  QList<BillLine> lines;
  for (int i = 0; i < 100; ++i) {
    BillLine l;
    l.name = (i % 2 ? QStringLiteral("Lager ") : QStringLiteral("Burger ")) + QString::number(i);
    l.qty = 3;
    l.subtotal = 3 * (4.25 + (i % 9) * 0.85);
    l.eatIn = true;
    l.seat = 1 + i % 6;
    lines << l;
  }
  return lines;
}

Bill::NamesOf drinksAndFood() {
  return [](const QString& name) {
    return name.startsWith(QLatin1String("Lager")) ? QSet<QString>{QStringLiteral("drinks")}
                                                   : QSet<QString>{QStringLiteral("food")};
  };
}

// Every figure the screen shows for the mode.
double figures(const Bill& b) {
  double sum = b.subtotal() + b.eatInSubtotal() + b.discount() + b.discountReported() + b.netDiscount() +
               b.serviceCharge() + b.serviceReported() + b.manualTotal() + b.grand() + b.vatLine() + b.paidTotal() +
               b.takenHere() + b.splittableGrand() + b.remainingBalance() + b.selPrice() + b.selShare() +
               b.padValue() + b.allowanceUsed();
  if (b.s.mode == QLatin1String("equal")) {
    sum += b.equalSvcEach() + b.equalSvcOff();
    for (int g = 0; g < b.s.people; ++g) sum += b.equalDue(g);
  }
  if (b.s.mode == QLatin1String("seat")) {
    sum += b.seatGrand();
    for (int seat : b.seatPeople()) sum += b.seatDue(seat) + b.seatService(seat) + b.seatDiscount(seat);
  }
  if (b.s.mode == QLatin1String("item")) {
    for (size_t p = 0; p < b.units().size(); ++p) sum += b.unitSub(int(p)) - b.unitOff(int(p));
    sum += b.platesPrice(b.unpaidPlates());
  }
  return sum;
}

const char* const kModes[] = {"item", "equal", "seat"};

void BM_BillFiguresThreeHundredPlates(benchmark::State& state) {
  const QString mode = QString::fromLatin1(kModes[state.range(0)]);
  BillTerms terms;
  terms.vatRegistered = true;
  Bill b(threeHundredPlates(), terms, drinksAndFood());
  b.s.orderType = QStringLiteral("eatin");
  b.s.serviceOn = true;
  b.s.serviceRate = 12.5;
  b.s.people = 6;
  b.s.percentOff = PercentOff{{QStringLiteral("drinks")}, 10, QStringLiteral("Staff")};
  b.offUnits(b.unpaidPlates(), 25.0, {QStringLiteral("food")});
  if (!b.switchMode(mode)) throw std::runtime_error("mode refused");
  if (mode == QLatin1String("item"))
    for (int p = 0; p < 40; ++p) b.s.tickedUnits.push_back(p);
  if (mode != QLatin1String("item")) b.s.guest = 1;
  double last = 0;
  for (auto _ : state) {
    last = figures(b);
    benchmark::DoNotOptimize(last);
  }
  state.counters["plates"] = double(b.units().size());
  state.counters["grand"] = b.grand();
  state.SetLabel(mode.toStdString());
}
BENCHMARK(BM_BillFiguresThreeHundredPlates)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// --- the pending takings file ------------------------------------------------------------------------------------

PendingTaking taking(int i) {
  PendingTaking t;
  t.id = QStringLiteral("sale-%1-card").arg(i);
  t.method = i % 3 ? QStringLiteral("card") : QStringLiteral("cash");
  t.amountMinor = 1000 + i;
  t.at = QDateTime(QDate(2026, 3, 2), QTime(12, 0)).addSecs(i);
  t.label = QStringLiteral("Table %1").arg(i % 20);
  t.orders = {QStringLiteral("o-%1").arg(i)};
  t.what = QStringLiteral("2× Burger, 1× Lager");
  return t;
}

// 1,000 calls asked for one after another without waiting (as the screens do): entries 0 to 599 written, and
// right after each write the entry before it dropped unless its number is a multiple of three (400 drops, the last
// at the end). The file must end with the 200 multiples of three in the order written.
void BM_PendingTakingsInterleaved(benchmark::State& state) {
  QTemporaryDir dir;
  PendingTakings pending(dir.path());
  const int writes = 600;
  int calls = 0;
  for (auto _ : state) {
    std::vector<QCoro::Task<>> steps;
    steps.reserve(1000);
    for (int i = 0; i < writes; ++i) {
      steps.push_back(pending.put(taking(i)));
      if (i > 0 && (i - 1) % 3 != 0) steps.push_back(pending.drop(taking(i - 1).id));
    }
    steps.push_back(pending.drop(taking(writes - 1).id));
    for (QCoro::Task<>& step : steps) await(std::move(step));
    calls += int(steps.size());
    state.PauseTiming();
    const QList<PendingTaking> left = await(pending.all());
    bool ordered = left.size() == writes / 3;
    for (int k = 0; ordered && k < left.size(); ++k) ordered = left[k].id == taking(3 * k).id;
    if (!ordered) state.SkipWithError("the file does not hold the multiples of three in order");
    std::vector<QCoro::Task<>> clear;
    for (const PendingTaking& t : left) clear.push_back(pending.drop(t.id));
    for (QCoro::Task<>& step : clear) await(std::move(step));
    state.ResumeTiming();
  }
  state.counters["calls"] = calls;
  state.counters["per_call"] =
      benchmark::Counter(double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PendingTakingsInterleaved)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// --- opening and closing ------------------------------------------------------------------------------------------

class QuietAsker : public CheckoutAsker {
 public:
  QCoro::Task<std::optional<QVariant>> ask(Question) override { co_return std::nullopt; }
  void show(const QString&, QObject*) override {}
  void hide(const QString&) override {}
  void dismiss(const QString&) override {}
  void dismissAll() override {}
};

struct Till {
  QTemporaryDir dir;
  CheckoutTill till{dir.path(), HubTakingsOptions{1000}, SaleBookOptions{10, 1000}};
  QuietAsker asker;
};

CheckoutInputs tableBill() {
  CheckoutInputs in;
  const QList<BillLine> all = threeHundredPlates();
  in.lines = all.mid(0, 12);
  in.currency = QStringLiteral("GBP");
  in.title = QStringLiteral("Table 4");
  in.eatIn = true;
  in.serviceAllowed = true;
  return in;
}

// 1,000 checkouts opened, a few keys pressed, a split chosen and closed without taking money; then 1,000 pickers
// opened on a remembered list and closed. Resident memory before, after the first hundred, and at the end.
void BM_OpenAndCloseThousand(benchmark::State& state) {
  Till till;
  till.till.device.f.branchSubdomain = QStringLiteral("nova");
  till.till.machines.keep(QStringLiteral("nova"), {CardMachine{QStringLiteral("T1"), {}, QStringLiteral("Front"), {}},
                                              CardMachine{QStringLiteral("T2"), {}, QStringLiteral("Bar"), {}}});
  PickerDevice pd{[] { return QStringLiteral("nova"); }, [] { return QStringLiteral("T1"); },
                  [] { return QStringLiteral("http://127.0.0.1:9"); }, [] { return HttpHeaders{}; }};
  for (auto _ : state) {
    const long before = bench::rssKiB();
    long afterHundred = 0;
    for (int n = 0; n < 1000; ++n) {
      auto checkout = std::make_unique<CheckoutState>(tableBill(), till.till.services(&till.asker));
      checkout->shown();
      checkout->press(QStringLiteral("1"));
      checkout->press(QStringLiteral("0"));
      checkout->switchMode(QStringLiteral("equal"));
      benchmark::DoNotOptimize(checkout->view());
      if (!checkout->back()) throw std::runtime_error("the checkout did not close");
      checkout.reset();

      auto picker = std::make_unique<TerminalPicker>(
          TerminalPicker::Services{till.till.http, till.till.log, till.till.machines, pd, 1000}, QStringLiteral("£10.00"));
      await(picker->open());
      benchmark::DoNotOptimize(picker->machinesForScreens());
      picker->close();
      picker.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
      if (n == 99) afterHundred = bench::rssKiB();
    }
    state.counters["rss_kib_before"] = double(before);
    state.counters["rss_kib_after_100"] = double(afterHundred);
    state.counters["rss_kib_after_1000"] = double(bench::rssKiB());
  }
}
BENCHMARK(BM_OpenAndCloseThousand)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
