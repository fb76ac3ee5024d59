// The bookings book:
//  - a refresh of a 300-booking day against a fake device API on loopback, with the Reservations tab's rows built
//    from it: the whole refresh, and the longest the UI thread was held meanwhile (a 1 ms probe timer's largest gap,
//    less the 1 ms); the day's answer is decoded and read on a worker;
//  - reading a day of 500 bookings (what the worker does) and building the tab's rows from it, on their own;
//  - the 15 s reminder check over 300 of today's bookings;
//  - a month's counts (31 days, in groups of 6) against a server that answers each day after 100 ms: the total,
//    and the most requests in flight at once.

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "roles/terminal/bookings/book_reminders.h"
#include "roles/terminal/bookings/booking_rows.h"
#include "roles/terminal/bookings/reservations_state.h"
#include "roles/terminal/bookings/reservations_view.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_probe.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tavrin;
using namespace tavrin::bookings;

namespace {

const QDateTime kEvening(QDate(2026, 3, 2), QTime(17, 0));
const char* const kStatuses[] = {"pending", "confirmed", "confirmed", "arrived", "seated", "completed", "cancelled"};

Json dayOf(int bookings) {
  Json list = Json::array();
  for (int i = 0; i < bookings; ++i) {
    const QDateTime at = kEvening.addSecs(i % 40 * 15 * 60);
    list.push_back(Json{{"_id", "bk-" + std::to_string(i)},
                        {"customerDetails", {{"name", "Guest " + std::to_string(i)}, {"phone", "07700 900123"},
                                             {"email", "guest@example.org"}}},
                        {"guestCount", 2 + i % 6},
                        {"reserveDate", at.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                        {"status", kStatuses[i % 7]},
                        {"durationMinutes", 90},
                        {"tableNumbers", Json::array({std::to_string(1 + i % 30)})},
                        {"occasion", i % 9 == 0 ? "Birthday" : ""},
                        {"allergies", i % 11 == 0 ? "Nuts" : ""},
                        {"source", i % 3 ? "web" : "walk_in"}});
  }
  return Json{{"date", "2026-03-02"}, {"reservations", list}, {"waiting", 4}, {"waitingOn", nullptr},
              {"arrivals", Json::array()}};
}

// Counts the requests under way.
class CountingHttp : public HttpClient {
 public:
  QCoro::Task<HttpResponse> send(HttpRequest request) override {
    ++inFlight;
    most = std::max(most, inFlight);
    Kept<HttpResponse> answer = co_await keepingFailure(inner.send(std::move(request)));
    --inFlight;
    answer.rethrow();
    HttpResponse out = *answer.value;
    co_return out;
  }
  NetworkHttpClient inner;
  int inFlight = 0;
  int most = 0;
};

struct Bench {
  explicit Bench(int bookings, int delayMs = 0) {
    clock.set(kEvening);
    const QByteArray body = QByteArray::fromStdString(dayOf(bookings).dump());
    server.setResponder([body, delayMs](const test::RecordedRequest&) -> std::optional<test::ScriptedResponse> {
      test::ScriptedResponse answer = test::ScriptedResponse::make(200, body, "application/json");
      if (delayMs) answer.delay(delayMs);
      return answer;
    });
    prefs = std::make_unique<Preferences>(data.prefsFile());
    log = std::make_unique<DevLog>(*prefs, clock, data.support() + "/tavrin.log");
    BookServices s{http, *prefs, clock, *log};
    s.enabled = [] { return true; };
    s.apiBase = [this] { return server.baseUrl(); };
    s.writeBase = s.apiBase;
    BookTimings t;
    t.refreshMs = t.reminderMs = t.weekCountMs = 3'600'000;
    book = std::make_unique<ReservationsState>(s, t);
    view = std::make_unique<ReservationsView>(BookingDesk{*book, *log});
  }
  ~Bench() {
    view.reset();
    book->dispose();
  }

  test::TempDataDir data;
  FakeClock clock;
  test::FakeHttpServer server;
  CountingHttp http;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<DevLog> log;
  std::unique_ptr<ReservationsState> book;
  std::unique_ptr<ReservationsView> view;
};

void BM_RefreshADayOf300(benchmark::State& state) {
  Bench bench(300);
  test::await(bench.book->refreshNow());  // the connection made, the week counted once
  std::vector<double> held;
  for (auto _ : state) {
    const test::UiProbe probe;
    test::await(bench.book->refreshNow());
    held.push_back(probe.heldMs());
    if (bench.view->rows().count() == 0) state.SkipWithError("no rows");
  }
  std::sort(held.begin(), held.end());
  state.counters["ui_held_ms_median"] = held[held.size() / 2];
  state.counters["ui_held_ms_worst"] = held.back();
  state.counters["rows"] = bench.view->rows().count();
}
BENCHMARK(BM_RefreshADayOf300)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ReadADayOf500(benchmark::State& state) {
  const QByteArray body = QByteArray::fromStdString(dayOf(500).dump());
  for (auto _ : state) {
    const DayAnswer day = readDayText(body);
    benchmark::DoNotOptimize(day.list.size());
  }
  state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_ReadADayOf500)->Unit(benchmark::kMillisecond);

void BM_BuildTheRowsOf500(benchmark::State& state) {
  const QList<Reservation> list = readDayText(QByteArray::fromStdString(dayOf(500).dump())).list;
  int flip = 0;
  BookingRowsModel model;
  for (auto _ : state) {
    // Every other time a day where a tenth of the bookings moved on a step, so rows change in place and move.
    QList<Reservation> next = list;
    if (++flip % 2)
      for (qsizetype i = 0; i < next.size(); i += 10) next[i].status = QStringLiteral("seated");
    model.apply(groupedRows(next, kEvening, QStringLiteral("2026-03-02")));
  }
  state.counters["rows"] = model.count();
}
BENCHMARK(BM_BuildTheRowsOf500)->Unit(benchmark::kMillisecond);

void BM_CheckRemindersOver300(benchmark::State& state) {
  const QList<Reservation> list = readDayText(QByteArray::fromStdString(dayOf(300).dump())).list;
  BookReminders reminders;
  reminders.takeToday(list, QStringLiteral("2026-03-02"), kEvening);
  QDateTime now = kEvening;
  for (auto _ : state) {
    now = now.addSecs(15);
    benchmark::DoNotOptimize(reminders.check(now));
  }
}
BENCHMARK(BM_CheckRemindersOver300)->Unit(benchmark::kMicrosecond);

void BM_CountAMonth(benchmark::State& state) {
  Bench bench(20, 100);
  QStringList days;
  for (int i = 0; i < 31; ++i) days << dayKeyOf(QDate(2026, 3, 1).addDays(i));
  for (auto _ : state) {
    test::await(bench.book->count(days));
    if (bench.book->counts().size() != 31) state.SkipWithError("not every day counted");
  }
  state.counters["most_in_flight"] = bench.http.most;
}
BENCHMARK(BM_CountAMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
