// The stand-alone shop's Dojo card-terminal client against the fake provider over HTTPS on 127.0.0.1:
//  - provider requests per sale started, with the machine's API id in the cache and without;
//  - provider requests per status poll: a session under way, a captured one (its intent looked up too), and one
//    read from its intent when the session cannot be read;
//  - the UI loop's longest stall while 10 sales on 10 machines are followed at once through the till's card sale
//    and the shop's own device API (a 1 ms timer measures the gaps);
//  - 10,000 sales on 20 machines with a fake clock (a second apart, every third declined, amounts all different):
//    the client's tables and the process's resident memory at each thousand;
//  - the session mapping of a captured sale with a 60-line receipt.

#include "bench_memory.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "net/zone_client.h"
#include "payments/terminal_sale.h"
#include "services/api_bases.h"
#include "solin/local/dojo_client.h"
#include "solin/local/dojo_keys.h"
#include "solin/local/dojo_rules.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "support/await.h"
#include "support/fake_dojo_api.h"
#include "support/test_env.h"
#include "support/test_secrets.h"
#include "ui/staff_pin.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kAccount = QStringLiteral("acc-bench");

// The client over the fake provider, with its key.
struct Bench {
  Bench() : prefs(dir.filePath(QStringLiteral("preferences.json"))), log(prefs, clock, QString()), zone(clock) {
    await(keys.write(kAccount, QString::fromLatin1(FakeDojoApi::kKey)));
    DojoTimings t;
    t.rereadPauseMs = 1;
    client = std::make_shared<DojoClient>(
        DojoClientServices{zone, clock, keys, log, [] { return DojoIds{}; }, api.base(), t}, kAccount);
    await(client->load());
  }
  DojoAnswer sale(const QString& terminal, double amount, const QString& apiId = {}) {
    return await(client->sale(apiId, QStringLiteral("GBP"), QString(), terminal, amount));
  }
  int requests() const { return api.server.requestCount(); }
  // Follows a sale to its end.
  void status(const QString& at) {
    for (int i = 0; i < 10; ++i)
      if (jr::trueOnly(await(client->status(at)).body, {"finished"})) return;
  }

  QTemporaryDir dir;
  FakeClock clock;
  Preferences prefs;
  DevLog log;
  FakeDojoApi api;
  ZoneClient zone;
  TestSecrets secrets;
  SecureDojoKeyStore keys{secrets};
  std::shared_ptr<DojoClient> client;
};

void BM_RequestsPerSale(benchmark::State& state) {
  const bool cached = state.range(0) == 1;
  Bench b;
  b.api.standing = DojoSessionScript::endingAt(1);
  double perSale = 0;
  int n = 0;
  for (auto _ : state) {
    if (!cached) b.clock.advance(301'000);  // the cache entry is too old
    const int before = b.requests();
    const DojoAnswer a = b.sale(QStringLiteral("T100"), 5.0 + n % 50);
    perSale += b.requests() - before;
    ++n;
    state.PauseTiming();
    if (a.status == 202) b.status(jr::textOr(a.body, {"at"}));
    state.ResumeTiming();
  }
  state.counters["requests/sale"] = perSale / n;
  state.SetLabel(cached ? "machine id cached" : "machine id listed");
}

void BM_RequestsPerStatusPoll(benchmark::State& state) {
  const int kind = int(state.range(0));  // 0: under way, 1: captured, 2: session unreadable (read from its intent)
  Bench b;
  b.api.standing = DojoSessionScript::endingAt(kind == 1 ? 1 : 1'000'000);
  const DojoAnswer started = b.sale(QStringLiteral("tm_1"), 12.5);
  const QString at = jr::textOr(started.body, {"at"});
  double perPoll = 0;
  int n = 0;
  for (auto _ : state) {
    if (kind == 2) b.api.queue("GET", "/terminal-sessions/ts_1", ScriptedResponse::make(503));
    const int before = b.requests();
    const Json r = await(b.client->read(at));
    perPoll += b.requests() - before;
    ++n;
    benchmark::DoNotOptimize(r);
  }
  state.counters["requests/poll"] = perPoll / n;
  state.SetLabel(kind == 0 ? "session under way" : kind == 1 ? "session captured" : "read from the intent");
}

// Ten sales on ten machines followed at once, through the till's card sale and the shop's own device API.
void BM_UiStallWhileTenSalesPoll(benchmark::State& state) {
  Bench b;
  for (int i = 1; i <= 10; ++i)
    b.api.machines[QStringLiteral("tm_%1").arg(i)] = FakeDojoApi::Machine{QStringLiteral("T%1").arg(100 + i)};
  b.api.standing = DojoSessionScript::endingAt(30);
  Clock real;
  ShopRandom random(7);
  StaffPin pins(b.prefs, b.zone, [] { return QStringLiteral("http://127.0.0.1:9"); });
  LocalShopSetup setup;
  setup.folder = b.dir.filePath(QStringLiteral("shop"));
  setup.random = &random;
  setup.services.dojo = b.client;
  setup.services.bases = ApiBases::fixed(QStringLiteral("http://127.0.0.1:9"));
  setup.services.clock = &real;
  setup.services.log = &b.log;
  setup.services.pins = &pins;
  auto shop = LocalShop::install(b.zone, setup);
  const QString token = shop->deviceToken();
  double worst = 0;
  for (auto _ : state) {
    std::vector<QCoro::Task<TerminalResult>> sales;
    std::vector<std::unique_ptr<TerminalSale>> tills;
    TerminalSaleTimings timings;
    timings.pollEveryMs = 20;
    for (int i = 1; i <= 10; ++i) {
      TerminalDevice device;
      device.token = [token] { return std::optional<QString>(token); };
      device.terminalId = [i] { return QStringLiteral("T%1").arg(100 + i); };
      tills.push_back(std::make_unique<TerminalSale>(b.zone, b.log, real,
                                                     [] { return QStringLiteral("http://127.0.0.1:9"); }, device,
                                                     timings));
    }
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, gap.restart());
    });
    tick.start();
    for (auto& t : tills) sales.push_back(t->charge(QStringLiteral("GBP"), 9.5, {}));
    for (auto& s : sales) {
      const TerminalResult r = await(std::move(s));
      if (r.outcome != TerminalOutcome::approved) state.SkipWithError("a sale was not approved");
    }
    tick.stop();
    worst = std::max(worst, double(longest));
    b.api.sessions.clear();
  }
  state.counters["longest stall ms"] = worst;
  shop->uninstall();
}

void BM_TenThousandSalesOnTwentyMachines(benchmark::State& state) {
  for (auto _ : state) {
    Bench b;
    for (int i = 1; i <= 20; ++i)
      b.api.machines[QStringLiteral("tm_%1").arg(i)] = FakeDojoApi::Machine{QStringLiteral("T%1").arg(100 + i)};
    DojoClient::Sizes largest;
    long rssAtFirst = 0;
    long rssAtLast = 0;
    for (int n = 0; n < 10'000; ++n) {
      b.clock.advance(1'000);
      DojoSessionScript s = DojoSessionScript::endingAt(1);
      if (n % 3 == 2) s.end = QStringLiteral("Declined");
      b.api.next.push_back(s);
      const int machine = 1 + n % 20;
      const DojoAnswer a = b.sale(QStringLiteral("T%1").arg(100 + machine), 1.0 + n * 0.01,
                                  QStringLiteral("tm_%1").arg(machine));
      if (a.status == 202) await(b.client->status(jr::textOr(a.body, {"at"})));
      const DojoClient::Sizes now = b.client->sizes();
      largest.idCache = std::max(largest.idCache, now.idCache);
      largest.liveSessions = std::max(largest.liveSessions, now.liveSessions);
      largest.liveOwners = std::max(largest.liveOwners, now.liveOwners);
      largest.unpaid = std::max(largest.unpaid, now.unpaid);
      if (n % 1000 == 999) {
        // What the fake provider keeps is not the client's.
        b.api.sessions.clear();
        b.api.intents.clear();
        b.api.server.clearRequests();
        b.log.flushPending();
        const long rss = bench::rssKiB();
        if (n == 999) rssAtFirst = rss;
        rssAtLast = rss;
      }
    }
    state.counters["largest unpaid intents"] = largest.unpaid;
    state.counters["largest live sessions"] = largest.liveSessions;
    state.counters["largest live owners"] = largest.liveOwners;
    state.counters["largest id cache"] = largest.idCache;
    state.counters["RSS KiB after 1000"] = double(rssAtFirst);
    state.counters["RSS KiB after 10000"] = double(rssAtLast);
  }
}

void BM_SessionMappingOf60LineReceipt(benchmark::State& state) {
  Json lines = Json::array();
  for (int i = 0; i < 60; ++i)
    lines.push_back(i % 5 == 4 ? Json{{"lineType", "SingleLineSeperator"}}
                               : Json{{"lineType", "Text"},
                                      {"text", Json{{"value", "Line " + std::to_string(i) + "  £12.50"},
                                                    {"emphasisBold", i % 2 == 0},
                                                    {"align", "AlignCenter"}}}});
  const Json session{{"id", "ts_1"},
                     {"status", "Captured"},
                     {"details", Json{{"sessionType", "Sale"}, {"sale", Json{{"paymentIntentId", "pi_1"}}}}},
                     {"paymentDetails", Json{{"authCode", "A1"},
                                             {"amount", Json{{"value", 1250}}},
                                             {"card", Json{{"cardType", "VISA"}, {"last4PAN", "4242"}}}}},
                     {"receipt", Json{{"lines", lines}}}};
  for (auto _ : state) {
    const dojo::SessionRead r = dojo::readSession(QStringLiteral("ts_1"), session, QStringLiteral("Captured"));
    benchmark::DoNotOptimize(r);
  }
}

}  // namespace

BENCHMARK(BM_RequestsPerSale)->Arg(1)->Arg(0)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RequestsPerStatusPoll)->Arg(0)->Arg(1)->Arg(2)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiStallWhileTenSalesPoll)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandSalesOnTwentyMachines)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionMappingOf60LineReceipt)->Unit(benchmark::kMicrosecond);
