// The bookings book against a fake device API on 127.0.0.1 with a fake clock and a counting bell: the start (today,
// then the coming week in two groups, not again within three minutes), the headers, the day's answer kept for an
// offline start, days opened while an answer is on its way, the writes and their refusals, the arrivals (rung for
// once) and the reminders (each window once), the lead times kept in the preferences, and nothing after dispose.

#include "roles/terminal/bookings/reservations_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tavrin;
using namespace tavrin::bookings;
using namespace tavrin::test;

namespace {

const QString kPath = QStringLiteral("/api/device/reservations");

Json entry(const char* id, const QDateTime& at, const char* status = "confirmed", int guests = 2) {
  return Json{{"_id", id},
              {"customerDetails", {{"name", std::string("Guest ") + id}}},
              {"guestCount", guests},
              {"reserveDate", at.toUTC().toString(Qt::ISODateWithMs).toStdString()},
              {"status", status}};
}

Json day(const QString& key, Json list, Json arrivals = Json::array(), int waiting = 0, Json waitingOn = nullptr) {
  return Json{{"date", key.toStdString()}, {"reservations", std::move(list)}, {"waiting", waiting},
              {"waitingOn", std::move(waitingOn)}, {"arrivals", std::move(arrivals)}};
}

class BookFlow : public DataTest {
 protected:
  BookFlow() {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(18, 0)));
    // Each day answers from `days` (an empty day otherwise); writes answer as scripted.
    server.setResponder([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method != "GET" || r.path != kPath) return std::nullopt;
      const QString key = r.query.value(QStringLiteral("date"));
      if (!dayStatus.contains(key) && dayStatus.value(QString(), 200) != 200)
        return ScriptedResponse::make(dayStatus.value(QString()));
      if (dayStatus.value(key, 200) != 200) return ScriptedResponse::make(dayStatus.value(key));
      ScriptedResponse answer = ScriptedResponse::json(days.contains(key) ? days.value(key) : day(key, Json::array()));
      if (const int ms = delays.value(key, 0)) answer.delay(ms);
      return answer;
    });
  }
  ~BookFlow() override {
    if (book) book->dispose();
    book.reset();
  }

  ReservationsState& make() {
    BookServices s{http, prefs(), clock, log()};
    s.enabled = [this] { return enabled; };
    s.headers = [] { return HttpHeaders{{"x-device-token", "tok"}, {"x-branch", "b1"}}; };
    s.staffName = [this] { return staff; };
    s.apiBase = [this] { return server.baseUrl(); };
    s.writeBase = [this] { return writeBase; };
    s.ring = [this](int times) { rings << times; };
    BookTimings t;
    t.refreshMs = 3'600'000;  // the tests refresh and check themselves
    t.reminderMs = 3'600'000;
    t.requestTimeoutMs = 5'000;
    book = std::make_unique<ReservationsState>(s, t);
    return *book;
  }
  ReservationsState& started() {
    make();
    await(book->startNow());
    waitForCounts();
    return *book;
  }
  QList<RecordedRequest> dayGets() const { return server.requestsTo("GET", kPath); }
  // The week's counts of the last refresh have all come back.
  void waitForCounts() {
    ASSERT_TRUE(waitUntil([&] { return book->counts().size() >= 7 || !book->countedAt(); }));
    ASSERT_TRUE(nextTurn());
  }
  QStringList ids(const QList<Reservation>& list) const {
    QStringList out;
    for (const Reservation& r : list) out << r.id;
    return out;
  }

  FakeHttpServer server;
  NetworkHttpClient http;
  QString writeBase = server.baseUrl();
  bool enabled = true;
  QString staff = QStringLiteral("Ada");
  QList<int> rings;
  QHash<QString, Json> days;
  QHash<QString, int> dayStatus;  // "" for every day without its own
  QHash<QString, int> delays;
  std::unique_ptr<ReservationsState> book;
  const QString today = QStringLiteral("2026-03-02");
};

TEST_F(BookFlow, StartReadsTodayThenTheWeekInTwoGroupsAndNotAgainWithinThreeMinutes) {
  days[today] = day(today, Json::array({entry("a", clock.now().addSecs(3600), "confirmed", 3),
                                        entry("b", clock.now().addSecs(7200), "cancelled", 5)}),
                    Json::array(), 2, "2026-03-04");
  started();
  const auto gets = dayGets();
  ASSERT_EQ(gets.size(), 8);
  EXPECT_EQ(gets[0].rawQuery, "date=2026-03-02");
  EXPECT_EQ(gets[0].header("x-device-token"), "tok");
  EXPECT_EQ(gets[0].header("x-branch"), "b1");
  // The first six go out at once (in any order on the wire), the seventh after them.
  QStringList counted;
  for (int i = 1; i < 7; ++i) counted << gets[i].query.value("date");
  counted.sort();
  EXPECT_EQ(counted, (QStringList{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07"}));
  EXPECT_EQ(gets[7].query.value("date"), "2026-03-08");
  EXPECT_EQ(ids(book->list()), (QStringList{"a", "b"}));
  EXPECT_EQ(book->waiting(), 2);
  EXPECT_EQ(book->waitingOn(), "2026-03-04");
  EXPECT_EQ(book->counts().value(today), (DayCount{1, 3}));
  EXPECT_FALSE(book->offline());
  EXPECT_FALSE(book->loading());
  EXPECT_EQ(book->updatedAt(), clock.now());

  clock.advance(179'000);
  await(book->refreshNow());
  EXPECT_EQ(dayGets().size(), 9);  // the day only
  clock.advance(1'000);
  await(book->refreshNow());
  ASSERT_TRUE(waitUntil([&] { return dayGets().size() == 17; }));
  // A cloud change counts the week again at once.
  await(book->changedNow());
  ASSERT_TRUE(waitUntil([&] { return dayGets().size() == 25; }));
}

TEST_F(BookFlow, TheWeekIsCountedSixAtATime) {
  make();
  QList<QString> held;
  server.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    held << r.query.value("date");
    ScriptedResponse answer = ScriptedResponse::eventStream(200);
    answer.body = QByteArray::fromStdString(day(r.query.value("date"), Json::array()).dump());
    return answer;
  });
  const QStringList keys{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"};
  book->countDays(keys);
  ASSERT_TRUE(server.waitForStreams(6));
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(server.requestCount(), 6);
  server.closeStreams();
  ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 7; }));
  ASSERT_TRUE(server.waitForStreams(1));
  server.closeStreams();
  ASSERT_TRUE(waitUntil([&] { return book->counts().size() == 7; }));
}

TEST_F(BookFlow, AnOfflineStartShowsTheKeptDayAndItsReminders) {
  const QDateTime start = clock.now().addSecs(20 * 60);
  days[today] = day(today, Json::array({entry("a", start)}), Json::array({entry("w", start, "pending")}), 1);
  started();
  EXPECT_EQ(prefs().getString(ReservationsState::kDayKey), QString::fromStdString(days[today].dump()));
  EXPECT_FALSE(logged("Guest a"));  // the kept day is never logged
  book->dispose();
  book.reset();
  rings.clear();

  dayStatus[QString()] = 503;
  make();
  await(book->startNow());
  EXPECT_EQ(ids(book->list()), QStringList{"a"});
  EXPECT_TRUE(book->offline());
  EXPECT_FALSE(book->unsupported());
  EXPECT_EQ(book->waiting(), 0);           // the kept answer gives the list only
  EXPECT_TRUE(book->arrivals().isEmpty());
  EXPECT_EQ(ids(book->reminders()), QStringList{"a"});
  EXPECT_EQ(rings, QList<int>{2});  // the reminder; no arrival rang

  // A kept answer of another day is left alone; a 404 marks the server as taking no bookings.
  book->dispose();
  book.reset();
  clock.advance(24 * 3600 * 1000);
  dayStatus[QString()] = 404;
  make();
  await(book->startNow());
  EXPECT_TRUE(book->list().isEmpty());
  EXPECT_TRUE(book->offline());
  EXPECT_TRUE(book->unsupported());
}

TEST_F(BookFlow, ALateAnswerNeverReplacesADayOpenedMeanwhile) {
  days["2026-03-05"] = day("2026-03-05", Json::array({entry("old", QDateTime(QDate(2026, 3, 5), QTime(19, 0)))}));
  days["2026-03-06"] = day("2026-03-06", Json::array({entry("new", QDateTime(QDate(2026, 3, 6), QTime(19, 0)))}));
  delays["2026-03-05"] = 400;
  started();
  bool opened = false;
  QObject::connect(book.get(), &ReservationsState::updated, [&] { opened = opened || book->day() == "2026-03-05"; });
  book->open("2026-03-05");
  EXPECT_TRUE(opened);  // told before the answer comes
  EXPECT_TRUE(book->list().isEmpty());
  EXPECT_FALSE(book->followsToday());
  await(book->openNow("2026-03-06"));
  EXPECT_EQ(ids(book->list()), QStringList{"new"});
  ASSERT_TRUE(waitUntil([&] { return book->counts().contains("2026-03-05"); }));
  EXPECT_EQ(ids(book->list()), QStringList{"new"});
  EXPECT_EQ(book->day(), "2026-03-06");
  // Opening the open day asks for nothing.
  const int before = server.requestCount();
  await(book->openNow("2026-03-06"));
  EXPECT_EQ(server.requestCount(), before);
  // A day key of the wrong shape travels percent-encoded.
  await(book->openNow("2026-03-07&x=1"));
  EXPECT_EQ(dayGets()[dayGets().size() - 2].rawQuery, "date=2026-03-07%26x%3D1");
}

TEST_F(BookFlow, AWaitingDayThatIsNoDayCountsAsNoneAndIsLoggedOnce) {
  days[today] = day(today, Json::array(), Json::array(), 3, "tomorrow");
  started();
  EXPECT_EQ(book->waiting(), 3);
  EXPECT_FALSE(book->waitingOn());
  await(book->refreshNow());
  EXPECT_EQ(logCount("the bookings' waiting day is not a day and is left out"), 1);
}

TEST_F(BookFlow, WritesAndTheirAnswers) {
  const QDateTime t = clock.now().addSecs(3600);
  days[today] = day(today, Json::array({entry("b", t.addSecs(1800)), entry("a/b", t.addSecs(3600))}));
  started();
  struct Case {
    const char* name;
    ScriptedResponse answer;
    std::optional<QString> message;
    std::optional<QString> code;
    bool canForce;
  };
  const QString unsupported = BookResult::unsupported().message.value();
  const Case cases[] = {
      {"saved", ScriptedResponse::json(entry("n", t), 201), std::nullopt, std::nullopt, false},
      {"taken", ScriptedResponse::json(Json{{"message", "Table 4 is taken."}, {"code", "table_taken"}}, 409),
       "Table 4 is taken.", "table_taken", true},
      {"404 empty", ScriptedResponse::make(404), unsupported, std::nullopt, false},
      {"404 not found", ScriptedResponse::json(Json{{"message", "Not found."}}, 404), unsupported, std::nullopt, false},
      {"500 empty", ScriptedResponse::make(500), "Not saved (500).", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.queue("POST", kPath, c.answer);
    Json body{{"guestCount", 2}, {"clientRef", "till-1-a"}};
    const BookResult r = await(book->create(std::move(body)));
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.canForce(), c.canForce);
    const RecordedRequest sent = server.requestsTo("POST", kPath).last();
    EXPECT_EQ(QByteArray::fromStdString(sent.json().dump()), R"({"guestCount":2,"clientRef":"till-1-a","staffName":"Ada"})");
    EXPECT_EQ(sent.header("x-device-token"), "tok");
    if (c.message) continue;
    // The saved booking went into the open day in start order (before the refresh the write set off answers).
    EXPECT_EQ(ids(book->list()), (QStringList{"n", "b", "a/b"}));
    days[today] = day(today, Json::array({entry("n", t), entry("b", t.addSecs(1800)), entry("a/b", t.addSecs(3600))}));
  }

  // A change travels to the booking's own path; moved to another day, it leaves the open day's list.
  server.queue("PATCH", kPath + "/a%2Fb",
               ScriptedResponse::json(entry("a/b", QDateTime(QDate(2026, 3, 3), QTime(19, 0)))));
  staff.clear();
  Json status{{"status", "confirmed"}};
  const BookResult moved = await(book->change("a/b", std::move(status)));
  EXPECT_TRUE(moved.ok());
  EXPECT_EQ(server.requestsTo("PATCH", kPath + "/a%2Fb").last().body, R"({"status":"confirmed"})");
  EXPECT_EQ(ids(book->list()), (QStringList{"n", "b"}));

  // A refused write changes nothing in the book.
  server.queue("PATCH", kPath + "/b", ScriptedResponse::make(500));
  Json cancel{{"status", "cancelled"}};
  await(book->change("b", std::move(cancel)));
  EXPECT_EQ(book->find("b")->status, "confirmed");
}

// A write's answer is owed to whoever asked, whatever becomes of the book while it is on its way; the book takes
// nothing in once it is disposed of or gone.
TEST_F(BookFlow, AWriteUnderWayWhenTheBookGoesStillAnswersItsCaller) {
  const QDateTime t = clock.now().addSecs(3600);
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "the book is gone" : "the book is disposed of");
    started();
    const qsizetype gets = dayGets().size();
    int told = 0;
    QObject::connect(book.get(), &ReservationsState::updated, [&] { ++told; });
    ScriptedResponse saved = ScriptedResponse::json(entry("n", t), 201);
    saved.delay(200);
    server.queue("POST", kPath, saved);
    Json body{{"guestCount", 2}};
    QCoro::Task<BookResult> writing = book->create(std::move(body));
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("POST", kPath).isEmpty(); }));
    book->dispose();
    if (destroyed) book.reset();
    const BookResult r = await(std::move(writing));
    EXPECT_TRUE(r.ok());
    ASSERT_TRUE(r.reservation);
    EXPECT_EQ(r.reservation->id, "n");
    ASSERT_TRUE(nextTurn());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(dayGets().size(), gets);  // no refresh set off
    if (book) {
      EXPECT_TRUE(ids(book->list()).isEmpty());
    }
    server.clearRequests();
    book.reset();
  }
}

TEST_F(BookFlow, AWriteWithoutAConnectionIsOffline) {
  started();
  writeBase = QStringLiteral("http://127.0.0.1:1");
  Json body{{"guestCount", 2}};
  const BookResult r = await(book->create(std::move(body)));
  EXPECT_EQ(r.message, BookResult::offline().message);
  EXPECT_EQ(r.code, "offline");
  // The bookable times: any failure is none.
  EXPECT_FALSE(await(book->slotsFor(today, 2)));
  server.respond("GET", kPath + "/slots", ScriptedResponse::json(Json{{"slots", Json::array({{{"time", "2026-03-02T18:00:00Z"}, {"available", true}}})}}));
  const auto times = await(book->slotsFor(today, 4));
  ASSERT_TRUE(times);
  EXPECT_EQ(times->size(), 1);
  EXPECT_EQ(server.requestsTo("GET", kPath + "/slots").last().rawQuery, "date=2026-03-02&guests=4");
  server.respond("GET", kPath + "/slots", ScriptedResponse::json(Json{{"slots", "soon"}}));
  EXPECT_FALSE(await(book->slotsFor(today, 4)));
}

TEST_F(BookFlow, ArrivalsRingOnceAndStayPutOff) {
  const QDateTime t = clock.now().addSecs(7200);
  days[today] = day(today, Json::array(), Json::array({entry("w1", t, "pending"), entry("w2", t, "pending")}));
  started();
  EXPECT_EQ(rings, QList<int>{2});  // two arrivals, one ring of two
  EXPECT_EQ(ids(book->arrivals()), (QStringList{"w1", "w2"}));
  await(book->refreshNow());
  EXPECT_EQ(rings, QList<int>{2});  // still listed: no ring
  book->later("w1");
  EXPECT_EQ(ids(book->arrivals()), QStringList{"w2"});
  days[today] = day(today, Json::array(), Json::array({entry("w1", t, "pending"), entry("w3", t, "pending")}));
  await(book->refreshNow());
  EXPECT_EQ(rings, (QList<int>{2, 2}));
  EXPECT_EQ(ids(book->arrivals()), QStringList{"w3"});
  // Switched off, the popup empties.
  enabled = false;
  await(book->refreshNow());
  EXPECT_TRUE(book->arrivals().isEmpty());
  EXPECT_EQ(book->waiting(), 0);
}

TEST_F(BookFlow, RemindersRingOnceForEachWindowOfTheDay) {
  const QDateTime start = clock.now().addSecs(20 * 60);
  days[today] = day(today, Json::array({entry("a", start)}));
  started();
  EXPECT_EQ(rings, QList<int>{2});  // 30 min, at the first take
  EXPECT_EQ(ids(book->reminders()), QStringList{"a"});
  book->remindersSeen();
  EXPECT_TRUE(book->reminders().isEmpty());

  // "b" appears during the day 20 minutes ahead: only its 15-minute reminder rings.
  days[today] = day(today, Json::array({entry("a", start), entry("b", clock.now().addSecs(20 * 60))}));
  await(book->refreshNow());
  EXPECT_EQ(rings, QList<int>{2});
  clock.advance(5 * 60 * 1000);
  book->checkReminders();
  EXPECT_EQ(rings, (QList<int>{2, 2}));
  EXPECT_EQ(ids(book->reminders()), (QStringList{"a", "b"}));
  book->checkReminders();
  EXPECT_EQ(rings.size(), 2);

  // "a" moved ten minutes later reminds again; 600 s after its start it leaves unseen.
  book->remindersSeen();
  days[today] = day(today, Json::array({entry("a", start.addSecs(600)), entry("b", start)}));
  await(book->refreshNow());
  EXPECT_EQ(rings.size(), 3);
  EXPECT_EQ(ids(book->reminders()), QStringList{"a"});
  clock.set(start.addSecs(600 + 599));
  EXPECT_EQ(ids(book->reminders()), QStringList{"a"});
  clock.set(start.addSecs(1200));
  EXPECT_TRUE(book->reminders().isEmpty());
}

TEST_F(BookFlow, LeadTimesAreKeptAndTheSampleRings) {
  prefs().setInt(ReservationsState::kRemind1Key, 0);
  prefs().setInt(ReservationsState::kRemind2Key, 25);
  started();
  EXPECT_EQ(book->remindMinutes(), (QList<int>{0, 25}));
  EXPECT_EQ(book->remindShort(), "25 min");
  book->setRemind(0, 45);
  EXPECT_EQ(prefs().getInt(ReservationsState::kRemind1Key), 45);
  book->showSample();
  ASSERT_EQ(book->reminders().size(), 1);
  EXPECT_EQ(book->reminders()[0].name, "Example guest");
  EXPECT_EQ(book->reminders()[0].at, clock.now().addSecs(45 * 60));
  EXPECT_EQ(rings, QList<int>{2});
  book->remindersSeen();
  EXPECT_TRUE(book->reminders().isEmpty());

  // A stored value that is no whole number stops the reading there.
  book->dispose();
  book.reset();
  prefs().setString(ReservationsState::kRemind1Key, "soon");
  make();
  await(book->startNow());
  EXPECT_EQ(book->remindMinutes(), (QList<int>{30, 15}));
}

TEST_F(BookFlow, NothingHappensAfterDispose) {
  delays[today] = 300;
  make();
  book->start();
  ASSERT_TRUE(server.waitForRequests(1));
  int told = 0;
  QObject::connect(book.get(), &ReservationsState::updated, [&] { ++told; });
  book->dispose();
  // The answer still comes back to the client, and nothing takes it.
  ASSERT_TRUE(waitUntil([&] { return http.underWay() == 0; }));
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(book->updatedAt());
  EXPECT_EQ(server.requestCount(), 1);
  Json body{{"guestCount", 2}};
  EXPECT_EQ(await(book->create(std::move(body))).code, "offline");
  EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
