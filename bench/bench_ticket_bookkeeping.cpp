// The UI thread's part of a printed kitchen ticket's bookkeeping with a 300 KB preferences file: the mark that the
// ticket is being printed, its end, the printed-order registry, and the turn of the event loop that stores them,
// each iteration as the feed does it for one ticket. Time spent waiting for the file to reach the disk off the UI
// thread is not counted; the next ticket starts once it is there.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_ticket_bookkeeping

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "feed/feed_memory.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <type_traits>

using namespace tavrin;

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point t0) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

// A busy till's file of about 300 KB: the device log's tail (400 lines), a thousand orders in the kitchen memory and
// the printed-order registry.
void fill(Preferences& prefs, DevLog& log, FeedMemory& memory, PrintedRegistry& registry) {
  const QString detail = QStringLiteral("kitchen ticket, 12 lines, 192.168.1.40:9100, sent in 38 ms, paper ok, cutter ok; ")
                             .repeated(7);
  for (int i = 0; log.lines().size() < std::size_t(DevLog::kPrefsLines); ++i)
    log.add(QStringLiteral("print"), QStringLiteral("Order ticket printed for #%1 on Kitchen 1").arg(i), detail);
  log.flushPending();
  QStringList printed;
  for (int i = 0; i < 1000; ++i) {
    memory.see({QStringLiteral("pos-%1").arg(i), QStringLiteral("CROW-%1").arg(i)});
    printed << QStringLiteral("pos-%1").arg(i);
  }
  registry.addAll(printed);
  QCoreApplication::processEvents();
  prefs.flush();
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// One ticket's bookkeeping; the UI thread's wall time of it (the event loop's turns it needs included, the waits
// for the disk off the UI thread left out). Written for either form of the print mark: a call that returns once
// the file is written (all on this thread), or a task that ends once a writer on a worker has written it.
template <typename Prefs, typename Memory>
double oneTicket(Prefs& prefs, Memory& memory, PrintedRegistry& registry, const QString& key, const QString& number) {
  constexpr bool writesHere = std::is_void_v<decltype(memory.beginPrint(key))>;
  auto turns = [&] {
    if constexpr (writesHere) {
      while (prefs.dirty()) QCoreApplication::processEvents();  // every write is this thread's work
    } else {
      QCoreApplication::processEvents();
      while (prefs.dirty() && !prefs.writing()) QCoreApplication::processEvents();  // until the writer has it
    }
  };
  double held = 0;
  // The mark, on disk before the first byte goes to the printer.
  auto t0 = Steady::now();
  if constexpr (writesHere) {
    memory.beginPrint(key);
    turns();
    held += msSince(t0);
  } else {
    auto marked = memory.beginPrint(key);
    turns();
    held += msSince(t0);
    test::waitUntil([&] { return !prefs.dirty(); }, 10000);
  }
  // The ticket printed: its end and the registry, and the turns that store them.
  t0 = Steady::now();
  memory.printDone(key);
  registry.addAll({key, number});
  turns();
  held += msSince(t0);
  test::waitUntil([&] { return !prefs.dirty(); }, 10000);
  return held;
}

void TicketBookkeeping(benchmark::State& state) {
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, {});
  log.load();
  FeedMemory memory(prefs, log, clock);
  memory.load();
  PrintedRegistry registry(prefs, log);
  fill(prefs, log, memory, registry);
  state.counters["file_kb"] = double(QFileInfo(data.prefsFile()).size()) / 1024.0;

  int n = 0;
  double cpu = 0;
  for (auto _ : state) {
    const QString key = QStringLiteral("pos-new-%1").arg(n);
    const QString number = QStringLiteral("CROW-N%1").arg(n++);
    const double cpu0 = threadCpuMs();
    const double held = oneTicket(prefs, memory, registry, key, number);
    cpu += threadCpuMs() - cpu0;
    state.SetIterationTime(held / 1000.0);
  }
  state.counters["ui_cpu_ms"] = n > 0 ? cpu / n : 0;
}
BENCHMARK(TicketBookkeeping)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5);

}  // namespace
