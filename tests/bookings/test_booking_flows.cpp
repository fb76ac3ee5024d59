// The booking elements' flows with scripted questions and a fake table store, against a fake device API on
// 127.0.0.1: a booking's steps (the force question, a harmful step asked first), seating (the floor plan asked
// for a table, offline, refused, the table that cannot be opened), a seated walk-in finding its table's later tab;
// and the loyalty desk with a wedge scanner (the card, stamps and their reference kept over a time-out, a duplicate,
// redemptions, codes that are no card) and the camera page with a scripted scanner.

#include "core/domain/scan_codes.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/terminal/bookings/arrival_card.h"
#include "roles/terminal/bookings/booking_keys.h"
#include "roles/terminal/bookings/camera_scan.h"
#include "roles/terminal/bookings/loyalty_desk.h"
#include "core/platform/secure_store.h"
#include "printing/station_printer.h"
#include "printing/station_printers.h"
#include "roles/terminal/bookings/reservations_view.h"
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrin;
using namespace tavrin::bookings;
using namespace tavrin::test;

namespace {

// A single booking's path is this plus "/" and its id, in the scripted answers and in patches()
// alike.
const QString kPath = QStringLiteral("/api/device/reservations");

// The name Ada, the party of 4 and the nut allergy come back in the texts the tests expect, so
// changing one here breaks them. The time goes out in UTC, while expected texts such as "at 18:30"
// are local time. Without `tables` the booking has no table yet.
Json entry(const char* id, const QDateTime& at, const char* status, Json tables = Json::array()) {
  return Json{{"_id", id},
              {"customerDetails", {{"name", "Ada"}}},
              {"guestCount", 4},
              {"reserveDate", at.toUTC().toString(Qt::ISODateWithMs).toStdString()},
              {"status", status},
              {"tableNumbers", std::move(tables)},
              {"allergies", "Nuts"}};
}

// The till's tables as seating sees them: tabs opened in memory, or a failure to open one.
class FakeTables : public BookingTables {
 public:
  QList<BookingTab> tabs() override { return open; }
  QList<TableDef> tableDefs() override { return {{"4", "4", "", 4}, {"5", "5", "", 2}}; }
  // The number is noted before the refusal is thrown, so `opened` holds failed tries as well. The
  // throw happens inside the coroutine and reaches the caller when it awaits the task. The number
  // is not checked against tableDefs(), which is why a test can ask for table 7.
  QCoro::Task<BookingTab> openTable(QString tableNumber) override {
    opened << tableNumber;
    if (!refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());
    // Ids count on from the tabs already open: with none open the new tab is "tab-1" with session
    // "s-1", with three it would be "tab-4". Tests that expect "tab-1" must start from an empty
    // `open`.
    BookingTab tab{QStringLiteral("tab-%1").arg(open.size() + 1), QStringLiteral("s-%1").arg(open.size() + 1),
                   tableNumber};
    open << tab;
    co_return tab;
  }
  QCoro::Task<std::optional<QString>> pickTable(QString hint, QString title) override {
    asked << hint + " | " + title;
    std::optional<QString> out = picked;
    co_return out;
  }

  QList<BookingTab> open;
  QStringList opened;
  QStringList asked;
  // Empty stands for staff leaving the floor plan without choosing a table.
  std::optional<QString> picked;
  // When not empty, openTable() fails with this text. The tests put "Exception: " in front to see
  // that the notice staff read comes without it.
  QString refusal;
};

class Bills : public TableBillOpener {
 public:
  void openBill(const QString& tabId) override { shown << tabId; }
  QStringList shown;
};

// The screen's questions answered as scripted, every one recorded.
class ScriptedAsks : public BookingAsks {
 public:
  QCoro::Task<bool> askAnyway(QString message) override {
    asked << "anyway: " + message;
    co_return anyway;
  }
  QCoro::Task<bool> sure(QString question, QString text, QString confirm) override {
    asked << "sure: " + question + " | " + text + " | " + confirm;
    co_return sureAnswer;
  }
  QCoro::Task<std::optional<QStringList>> pickTables(TablesOffer offer) override {
    asked << "tables: " + offer.title;
    std::optional<QStringList> out = tables;
    co_return out;
  }
  // Answers that no time was chosen, and leaves no entry in `asked`.
  QCoro::Task<std::optional<ClockChoice>> pickClock(ClockChoice) override { co_return std::nullopt; }
  QCoro::Task<bool> giveReward(QString text) override {
    asked << "reward: " + text;
    co_return reward;
  }
  // Errors get "red: " in front, so one comparison of `notices` checks both the words and whether
  // they were shown as an error.
  void notice(QString text, bool error, int) override { notices << (error ? "red: " : "") + text; }

  // The force question and the harmful-step question are answered "no" unless a test says
  // otherwise, so neither step goes through by accident. Giving a reward is answered "yes".
  bool anyway = false;
  bool sureAnswer = false;
  bool reward = true;
  std::optional<QStringList> tables;
  QStringList asked;
  QStringList notices;
};

// A bookings screen without its window: the real book and view talk to the fake device API over
// HTTP, while tables, bills and questions are fakes that record what they were asked. A test
// normally calls on() to load a day, presses a key, then compares the fakes' records and
// patches().
class Desk : public DataTest {
 protected:
  Desk() {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(18, 0)));
    BookServices s{http, prefs(), clock, log()};
    s.enabled = [] { return true; };
    s.apiBase = [this] { return server.baseUrl(); };
    // Read afresh through the fixture's field, apart from the address for reading. A test can
    // therefore cut off the writes alone and still load the day.
    s.writeBase = [this] { return writeBase; };
    BookTimings t;
    // An hour between reads keeps the periodic refresh and the reminders from adding requests in
    // the middle of a test.
    t.refreshMs = t.reminderMs = 3'600'000;
    t.requestTimeoutMs = 5'000;
    book = std::make_unique<ReservationsState>(s, t);
    view = std::make_unique<ReservationsView>(BookingDesk{*book, log(), &tables, &bills});
    view->attachAsks(&asks);
  }
  // The order matters: the keys hold a plain pointer to the view, and the view a reference to the
  // book. Each goes before what it points to, and the book is disposed while the server and the
  // HTTP client still exist.
  ~Desk() override {
    keys.reset();
    view.reset();
    book->dispose();
  }
  // The open day holds `list`; the keys stand on booking `id`.
  BookingKeysState& on(const char* id, Json list) {
    // The scripted day has to be in place before refreshNow() reads it, and the book has to hold
    // the booking before the keys are set on its id. New keys for each call mean that no message
    // or busy state is carried over from an earlier case.
    server.respond("GET", kPath, ScriptedResponse::json(Json{{"date", "2026-03-02"}, {"reservations", std::move(list)}}));
    await(book->refreshNow());
    keys = std::make_unique<BookingKeysState>();
    keys->setView(view.get());
    keys->setBookingId(QString::fromLatin1(id));
    return *keys;
  }
  // The bodies sent for one booking in the order the server received them, so index 0 is the first
  // try and index 1 what followed it.
  QList<Json> patches(const QString& id) const {
    QList<Json> out;
    for (const RecordedRequest& r : server.requestsTo("PATCH", kPath + "/" + id)) out << r.json();
    return out;
  }

  FakeHttpServer server;
  NetworkHttpClient http;
  // Initialised from `server`, so it has to stay declared after it: members are set up in the
  // order of their declaration.
  QString writeBase = server.baseUrl();
  FakeTables tables;
  Bills bills;
  ScriptedAsks asks;
  std::unique_ptr<ReservationsState> book;
  std::unique_ptr<ReservationsView> view;
  std::unique_ptr<BookingKeysState> keys;
  // Half an hour after the time the fixture's clock is set to.
  const QDateTime soon = QDateTime(QDate(2026, 3, 2), QTime(18, 30));
};

// The whole path of seating: no table on the booking, so the floor plan is asked; the answer is
// saved with the status; then the tab is opened, its bill shown, and the tab's session sent in a
// second PATCH.
TEST_F(Desk, SeatingWithoutATableAsksTheFloorPlanThenOpensTheBill) {
  BookingKeysState& k = on("b1", Json::array({entry("b1", soon, "arrived")}));
  tables.picked = QStringLiteral("5");
  server.respond("PATCH", kPath + "/b1", ScriptedResponse::json(entry("b1", soon, "seated", Json::array({"5"}))));
  ASSERT_EQ(k.stepLabel(), "Seat");
  await(k.stepNow());
  EXPECT_EQ(tables.asked, QStringList{"4 guests. Allergy: Nuts | Where is Ada sitting?"});
  EXPECT_EQ(tables.opened, QStringList{"5"});
  EXPECT_EQ(bills.shown, QStringList{"tab-1"});
  // The session reference is a request of its own and may still be under way when stepNow() is
  // done, hence the wait before the bodies are compared.
  ASSERT_TRUE(waitUntil([&] { return patches("b1").size() == 2; }));
  EXPECT_EQ(patches("b1")[0].dump(), R"({"status":"seated","tableNumbers":["5"]})");
  EXPECT_EQ(patches("b1")[1].dump(), R"({"sessionRef":"s-1"})");
  EXPECT_FALSE(k.busy());
  EXPECT_TRUE(k.messageText().isEmpty());
}

TEST_F(Desk, SeatingCases) {
  struct Case {
    const char* name;
    const char* status;
    std::optional<QString> picked;  // the floor plan's answer; the booking has table 4 when none is asked
    bool hasTable;
    // What the server says to the PATCH. It plays no part in the rows where the floor plan is left
    // or the write address is dead.
    ScriptedResponse answer;
    bool offline;
    QString refusal;  // the table store's
    QStringList opened;
    QStringList bills;
    QStringList notices;
    QString message;
  };
  // A loopback port where no server is expected, so the write fails as it would without a network.
  const QString unreachable = QStringLiteral("http://127.0.0.1:1");
  // The rows tell apart how far seating gets. Lost internet still opens the tab, since guests have
  // to be served, and both the notice and the message say that the booking was not marked. A
  // refusal by the server stops before the table store is touched. When the booking is saved but
  // the table fails, `opened` still shows the try for table 4, no bill appears, and the reason is
  // a red notice while the keys' own message stays empty.
  const Case cases[] = {
      {"the floor plan left", "confirmed", std::nullopt, false, ScriptedResponse::make(500), false, {}, {}, {}, {}, {}},
      {"offline opens the tab with a notice", "confirmed", {}, true, ScriptedResponse::make(500), true, {}, {"4"},
       {"tab-1"}, {"The table is open. The booking was not marked: no internet."}, BookResult::offline().message.value()},
      {"refused opens nothing", "confirmed", {}, true,
       ScriptedResponse::json(Json{{"message", "Too late."}, {"code", "too_late"}}, 422), false, {}, {}, {}, {}, "Too late."},
      {"the table cannot be opened", "no_show", {}, true,
       ScriptedResponse::json(entry("b1", QDateTime(QDate(2026, 3, 2), QTime(18, 30)), "seated", Json::array({"4"}))),
       false, "Exception: Table 4 is being paid.", {"4"}, {}, {"red: Table 4 is being paid."}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the fakes are emptied each time. A tab left open on table 4
    // by the offline row would also shift the ids and could be found by a later row.
    tables.open.clear();
    tables.opened.clear();
    tables.refusal = c.refusal;
    tables.picked = c.picked;
    bills.shown.clear();
    asks.notices.clear();
    writeBase = server.baseUrl();
    // Drops answers no request took. The offline row never reaches the server, so its queued 500
    // would otherwise answer the PATCH of the row after it.
    server.clearScripts();
    BookingKeysState& k =
        on("b1", Json::array({entry("b1", soon, c.status, c.hasTable ? Json::array({"4"}) : Json::array())}));
    server.queue("PATCH", kPath + "/b1", c.answer);
    if (c.offline) writeBase = unreachable;
    // keyNow() takes a position, and the keys offered depend on the status, so "Seat now" is
    // looked up by its label instead of by a fixed number.
    const QList<DetailKey> all = detailKeys(QString::fromLatin1(c.status));
    const auto seat = std::find_if(all.begin(), all.end(), [](const DetailKey& d) { return d.label == "Seat now"; });
    ASSERT_NE(seat, all.end());
    await(k.keyNow(int(seat - all.begin())));
    EXPECT_EQ(tables.opened, c.opened);
    EXPECT_EQ(bills.shown, c.bills);
    EXPECT_EQ(asks.notices, c.notices);
    EXPECT_EQ(k.messageText(), c.message);
    EXPECT_FALSE(k.busy());
  }
}

// A 409 with the code "full" is one staff may override. The server's words become the question,
// and only a "yes" sends the change again.
TEST_F(Desk, ARefusalTheTillMayOverrideIsAskedAndResentWithForceLast) {
  struct Case {
    bool anyway;
    int patches;
    QString message;
  };
  // After "no" there is the one PATCH, and the refusal stays on the keys. After "yes" there are
  // two and the message is empty.
  const Case cases[] = {{false, 1, "We are full."}, {true, 2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anyway);
    server.clearRequests();
    asks.asked.clear();
    asks.anyway = c.anyway;
    BookingKeysState& k = on("b1", Json::array({entry("b1", soon, "pending")}));
    server.queue("PATCH", kPath + "/b1", ScriptedResponse::json(Json{{"message", "We are full."}, {"code", "full"}}, 409));
    server.queue("PATCH", kPath + "/b1", ScriptedResponse::json(entry("b1", soon, "confirmed")));
    await(k.stepNow());
    EXPECT_EQ(asks.asked, QStringList{"anyway: We are full."});
    ASSERT_EQ(patches("b1").size(), c.patches);
    if (c.patches == 2) {
      // The comparison is of text, so the order of the fields counts: "force" has to come after
      // the status it goes with.
      EXPECT_EQ(patches("b1")[1].dump(), R"({"status":"confirmed","force":true})");
    }
    EXPECT_EQ(k.messageText(), c.message);
    // After a "no" the second queued answer is still there. Left in place, it would confirm the
    // next round's first PATCH and the question would never come up.
    server.clearScripts();
  }
}

// Declining is asked about before anything is sent, so a "no" leaves the server without a PATCH.
// The key reads "Decline", but the status sent is "cancelled".
TEST_F(Desk, AHarmfulStepIsAskedFirst) {
  for (bool sure : {false, true}) {
    SCOPED_TRACE(sure);
    server.clearRequests();
    asks.asked.clear();
    asks.sureAnswer = sure;
    BookingKeysState& k = on("b1", Json::array({entry("b1", soon, "pending")}));
    server.respond("PATCH", kPath + "/b1", ScriptedResponse::json(entry("b1", soon, "cancelled")));
    const QList<DetailKey> all = detailKeys("pending");
    await(k.keyNow(int(all.size() - 1)));  // "Decline"
    EXPECT_EQ(asks.asked, QStringList{"sure: Decline this booking? | Ada, 4 guests at 18:30. | Decline"});
    EXPECT_EQ(patches("b1").size(), sure ? 1 : 0);
    if (sure) {
      EXPECT_EQ(patches("b1")[0].dump(), R"({"status":"cancelled"})");
    }
  }
}

TEST_F(Desk, ASeatedWalkInOpensItsTablesLaterTabOrSaysWhyNot) {
  // Table 4 has two tabs, with another table's tab after them. Taking the first match would show
  // tab-a, and taking the last tab of the list would show tab-c; only the later tab of the right
  // table gives tab-b and its session.
  tables.open = {{"tab-a", std::nullopt, "4"}, {"tab-b", QStringLiteral("s-b"), "4"}, {"tab-c", std::nullopt, "5"}};
  BookResult saved;
  saved.reservation = Reservation::fromJson(entry("w1", soon, "seated", Json::array({"4"})));
  // Stands for the screen that opened the walk-in form.
  QObject opener;
  server.respond("PATCH", kPath + "/w1", ScriptedResponse::json(entry("w1", soon, "seated", Json::array({"4"}))));
  await(view->seatWalkIn(saved, "4", &opener));
  EXPECT_TRUE(tables.opened.isEmpty());
  EXPECT_EQ(bills.shown, QStringList{"tab-b"});
  ASSERT_TRUE(waitUntil([&] { return patches("w1").size() == 1; }));
  EXPECT_EQ(patches("w1")[0].dump(), R"({"sessionRef":"s-b"})");

  // The table cannot be opened: the walk-in stays saved, and staff are told why.
  tables.refusal = QStringLiteral("Exception: Table 7 is closed.");
  // Table 7 has no open tab, so this time one must be opened. The bill from the first half is
  // cleared so that an empty list proves no bill was shown after the failure.
  bills.shown.clear();
  await(view->seatWalkIn(saved, "7", &opener));
  EXPECT_EQ(tables.opened, QStringList{"7"});
  EXPECT_TRUE(bills.shown.isEmpty());
  EXPECT_EQ(asks.notices, QStringList{"red: Table 7 is closed."});

  // The screen that opened the form has gone: nothing more happens.
  tables.refusal.clear();
  tables.opened.clear();
  // A QPointer that was never set is null, just like one whose object has been destroyed.
  QPointer<QObject> gone;
  await(view->seatWalkIn(saved, "5", gone));
  EXPECT_TRUE(tables.opened.isEmpty());
}

// The cancelled booking is left out of the summary, so two entries of 4 guests each count as 1
// booking and 4 guests.
TEST_F(Desk, TheWaitingDayAndTheSummary) {
  server.respond("GET", kPath, ScriptedResponse::json(Json{{"date", "2026-03-02"},
                                                           {"reservations", Json::array({entry("b1", soon, "confirmed"),
                                                                                         entry("b2", soon, "cancelled")})},
                                                           {"waiting", 2},
                                                           {"waitingOn", "2026-03-09"}}));
  await(book->refreshNow());
  EXPECT_EQ(view->bookings(), 1);
  EXPECT_EQ(view->guests(), 4);
  EXPECT_TRUE(view->offersWaitingDay());
  view->openWaitingDay();
  EXPECT_EQ(book->day(), "2026-03-09");
  ASSERT_TRUE(waitUntil([&] { return !book->loading(); }));
  QStringList asked;
  for (const RecordedRequest& r : server.requestsTo("GET", kPath)) asked << r.rawQuery;
  // Today's date may already have been asked for by the first refreshNow(), so only the requests
  // after the waiting day's own read are searched. The check that the index is not -1 matters, as
  // otherwise the search would begin at the very first request and could find that earlier read.
  const qsizetype opened = asked.indexOf("date=2026-03-09");
  ASSERT_GE(opened, 0);
  EXPECT_TRUE(asked.mid(opened + 1).contains("date=2026-03-02"));  // today's list for the reminders
}

// The label follows the status: a pending arrival is offered "Confirm", an already confirmed one
// only "Got it".
TEST_F(Desk, LaterShowsTheNextArrivalAndEachIsInertAtFirst) {
  server.respond("GET", kPath, ScriptedResponse::json(Json{{"date", "2026-03-02"},
                                                           {"reservations", Json::array()},
                                                           {"arrivals", Json::array({entry("w1", soon, "pending"),
                                                                                     entry("w2", soon, "confirmed")})}}));
  await(book->refreshNow());
  ArrivalCardState card;
  card.setBook(book.get());
  ASSERT_EQ(card.shownId(), "w1");
  EXPECT_EQ(card.answerLabel(), "Confirm");
  card.putOff();  // inert while arming
  EXPECT_EQ(card.shownId(), "w1");
  ASSERT_TRUE(waitUntil([&] { return !card.arming(); }));
  card.putOff();
  EXPECT_EQ(card.shownId(), "w2");
  // The next arrival arms anew, so a second quick tap meant for the first card cannot put off one
  // nobody has read.
  EXPECT_TRUE(card.arming());
  EXPECT_EQ(card.answerLabel(), "Got it");
  // The book keeps which arrivals were put off, not the card.
  EXPECT_EQ(book->putOff(), QSet<QString>{"w1"});
}

// The day list goes to the counter printer: "Printed" only when a printer took it.
class DeskPrinting : public Desk {
 protected:
  DeskPrinting() {
    PrinterTimeouts t;
    t.connectMs = 1000;
    t.writeMs = 1000;
    graph.makeServices(t);
    // Takes the place of the base fixture's view, now with printers and the venue's name. The new
    // view starts without the scripted questions, so they are attached again.
    view = std::make_unique<ReservationsView>(BookingDesk{*book, log(), &tables, &bills, graph.printers.get(),
                                                          [] { return QStringLiteral("The Crown"); }});
    view->attachAsks(&asks);
  }
  // The view has a plain pointer to the printers, so it goes before the services. Left to the base
  // destructor, it would outlive the graph, which is a member of this class.
  ~DeskPrinting() override {
    view.reset();
    graph.dropServices();
  }
  MemorySecureStore secrets;
  // Holds references to `secrets`, which therefore has to be declared before it.
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}};
};

// The same list is printed twice, first with no printer set up and then with a fake one on a local
// port. The first try has to end in a red notice, not in "Printed".
TEST_F(DeskPrinting, PrintedOnlyWhenAPrinterTookTheList) {
  server.respond("GET", kPath, ScriptedResponse::json(Json{{"date", "2026-03-02"},
                                                           {"reservations", Json::array({entry("b1", soon, "confirmed")})}}));
  await(book->refreshNow());
  await(view->printNow());
  EXPECT_EQ(asks.notices, QStringList{"red: The list did not print — no printer took it."});
  FakeTcpPrinter counter;
  graph.printers->add(StationPrinter("counter", "127.0.0.1", false, StationPrinterOptions{.port = counter.port()}));
  await(view->printNow());
  EXPECT_EQ(asks.notices.back(), "Printed");
  ASSERT_TRUE(waitUntil([&] { return !counter.jobs().isEmpty(); }));
}

// --- the loyalty desk ----------------------------------------------------------------------------------------------

Json member(int stamps, bool ready = false) {
  return Json{{"name", "Ada"}, {"currentStamps", stamps}, {"target", 10}, {"reward", "A coffee"}, {"rewardReady", ready}};
}

// The loyalty desk over a real link and HTTP client, with the fake server behind it. Codes come in
// through typeCode() as from a scanner or straight through lookUp(), and the reward question is
// answered by the scripted asks.
class Loyalty : public DataTest {
 protected:
  Loyalty() {
    LoyaltyServices s{http, log(), clock};
    s.writeBase = [this] { return server.baseUrl(); };
    s.deviceToken = [] { return QStringLiteral("tok"); };
    // The stamp references begin with the last six characters of this id, "abcdef".
    s.deviceId = [] { return QStringLiteral("device-00abcdef"); };
    s.staffName = [] { return QStringLiteral("Bo"); };
    // Kept well below the 3 s delay that the stamp test scripts, so that request times out here
    // while the server has already received it.
    s.timeoutMs = 1'000;
    link = std::make_unique<LoyaltyLink>(s);
    desk.setLink(link.get());
    desk.attachAsks(&asks);
  }
  // Acts like a wedge scanner, which types as a keyboard does: one key for each character, then
  // Return to end the code. Return only starts the lookup, so callers wait for its outcome.
  void typeCode(const QString& code) {
    for (const QChar c : code) desk.key(0, QString(c));
    desk.key(Qt::Key_Return, QString());
  }
  QList<RecordedRequest> posts(const char* call) const {
    return server.requestsTo("POST", QStringLiteral("/api/device/loyalty/") + call);
  }

  FakeHttpServer server;
  NetworkHttpClient http;
  std::unique_ptr<LoyaltyLink> link;
  LoyaltyDeskState desk;
  ScriptedAsks asks;
  const QString card = QStringLiteral("xx0123456789ABCDEF01234567");
};

TEST_F(Loyalty, AScannedCardIsReadWithOnlyTheContentTypeAndToken) {
  server.respond("POST", "/api/device/loyalty/card", ScriptedResponse::json(Json{{"member", member(4)}}));
  typeCode(card);
  ASSERT_TRUE(waitUntil([&] { return desk.view() == "card"; }));
  const RecordedRequest sent = posts("card").last();
  const std::optional<QString> scan = loyaltyScanOf(card);
  ASSERT_TRUE(scan);
  // The scan sent is what loyaltyScanOf() makes of the typed code, and the body is compared byte
  // for byte, so an added or reordered field fails here.
  EXPECT_EQ(sent.body, QByteArray(R"({"scan":")") + scan->toUtf8() + R"(","staff":"Bo"})");
  QList<QByteArray> names;
  for (const auto& h : sent.headerList) names << h.first;
  EXPECT_TRUE(names.contains("content-type"));
  EXPECT_EQ(sent.header("x-device-token"), "tok");
  EXPECT_FALSE(sent.hasHeader("authorization"));
  EXPECT_EQ(desk.memberName(), "Ada");
  EXPECT_EQ(desk.stamps(), 4);
  // The typed characters are gone after Return, so the next card does not get appended to this
  // one.
  EXPECT_TRUE(desk.typed().isEmpty());
}

// Neither a short word nor 10,000 characters is taken for a card. Both are turned down on the till
// itself, which the request count of 0 proves.
TEST_F(Loyalty, CodesThatAreNoCardAskNothing) {
  for (const QString& code : {QStringLiteral("hello"), QString(10'000, QLatin1Char('x'))}) {
    typeCode(code);
    ASSERT_TRUE(waitUntil([&] { return !desk.errorText().isEmpty(); }));
    EXPECT_EQ(desk.errorText(), "That is not a loyalty card.");
    EXPECT_EQ(server.requestCount(), 0);
    desk.clear();
  }
  // A code longer than 200 characters is cut to them as it is typed.
  for (int i = 0; i < 10'000; ++i) desk.key(0, QStringLiteral("A"));
  EXPECT_EQ(desk.typed().size(), 200);
}

TEST_F(Loyalty, AnswersThatAreNoCard) {
  struct Case {
    const char* name;
    ScriptedResponse answer;
    QString error;
  };
  // A 200 without a member, or one that is not JSON, reads the same to staff as a lost connection.
  // A refusal shows the server's own words, or the status number when it has none. None of them
  // leaves the waiting view.
  const Case cases[] = {
      {"no member", ScriptedResponse::json(Json{{"ok", true}}), "No connection. Try again."},
      {"not JSON", ScriptedResponse::make(200, "<html>", "text/html"), "No connection. Try again."},
      {"refused", ScriptedResponse::json(Json{{"message", "Unknown card."}}, 404), "Unknown card."},
      {"refused without words", ScriptedResponse::make(502, "<html>"), "The card could not be read (502)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.clear();
    server.queue("POST", "/api/device/loyalty/card", c.answer);
    await(desk.lookUp(card));
    EXPECT_EQ(desk.errorText(), c.error);
    EXPECT_EQ(desk.view(), "waiting");
  }
  // A member with hardly any fields still gives a card: without a name it reads "Guest", and a
  // target of 250 is drawn as 20 circles at most.
  server.queue("POST", "/api/device/loyalty/card", ScriptedResponse::json(Json{{"member", Json{{"target", 250}}}}));
  await(desk.lookUp(card));
  EXPECT_EQ(desk.memberName(), "Guest");
  EXPECT_EQ(desk.circles(), 20);
}

// After a time-out the till cannot know whether the stamp was counted. It keeps the reference for
// the next press, so the server can recognise the repeat and answer "duplicate" instead of adding
// a second stamp.
TEST_F(Loyalty, AStampKeepsItsReferenceUntilItLands) {
  server.respond("POST", "/api/device/loyalty/card", ScriptedResponse::json(Json{{"member", member(3)}}));
  await(desk.lookUp(card));
  server.queue("POST", "/api/device/loyalty/stamp", ScriptedResponse::json(Json{{"member", member(4)}}).delay(3'000));
  server.queue("POST", "/api/device/loyalty/stamp", ScriptedResponse::json(Json{{"member", member(4)}, {"duplicate", true}}));
  await(desk.stampNow());
  EXPECT_EQ(desk.errorText(), "No connection. Press again to retry.");
  await(desk.stampNow());
  ASSERT_EQ(posts("stamp").size(), 2);
  const Json first = posts("stamp")[0].json();
  EXPECT_EQ(first["ref"], posts("stamp")[1].json()["ref"]);
  EXPECT_TRUE(QString::fromStdString(first["ref"].get<std::string>()).startsWith("abcdef-"));
  EXPECT_EQ(desk.successText(), "Already stamped — 4 / 10");
  // Once the server has answered, the reference is dropped. Kept, it would make the guest's next
  // real stamp look like a repeat.
  EXPECT_FALSE(desk.stampRef());
  // The next stamp is a new one.
  server.queue("POST", "/api/device/loyalty/stamp", ScriptedResponse::json(Json{{"member", member(5)}}));
  // The clock moves by 1 ms, so a reference made from the time cannot come out the same as the one
  // before.
  clock.advance(1);
  await(desk.stampNow());
  EXPECT_NE(posts("stamp")[2].json()["ref"], first["ref"]);
  EXPECT_EQ(desk.successText(), "Stamp added — 5 / 10");
  EXPECT_TRUE(logged("a stamp was added"));
}

// Both refusals carry a member, but only the redemption's is taken over: the refused stamp leaves
// 10 on the card in spite of the 2 sent, while the refused redemption changes it to 7.
TEST_F(Loyalty, RefusalsAndTheCardTheyCarry) {
  server.respond("POST", "/api/device/loyalty/card", ScriptedResponse::json(Json{{"member", member(10, true)}}));
  await(desk.lookUp(card));
  // A refused stamp leaves the card as it was.
  server.queue("POST", "/api/device/loyalty/stamp",
               ScriptedResponse::json(Json{{"message", "The card is full."}, {"member", member(2)}}, 409));
  await(desk.stampNow());
  EXPECT_EQ(desk.errorText(), "The card is full.");
  EXPECT_EQ(desk.stamps(), 10);
  // A refused redemption that carries the member shows the card the server holds.
  server.queue("POST", "/api/device/loyalty/redeem",
               ScriptedResponse::json(Json{{"message", "Not enough stamps."}, {"member", member(7)}}, 409));
  await(desk.redeemNow());
  EXPECT_EQ(asks.asked, QStringList{"reward: Ada gets A coffee.\n10 stamps come off the card."});
  EXPECT_EQ(desk.errorText(), "Not enough stamps.");
  EXPECT_EQ(desk.stamps(), 7);
  // Cancelled, nothing is sent; given, the reward of the card before is handed over.
  asks.reward = false;
  await(desk.redeemNow());
  EXPECT_EQ(posts("redeem").size(), 1);
  // The card now shows 7 of 10, yet the redemption is still sent: whether it is allowed is the
  // server's decision, not the desk's.
  asks.reward = true;
  server.queue("POST", "/api/device/loyalty/redeem", ScriptedResponse::json(Json{{"member", member(0)}}));
  await(desk.redeemNow());
  EXPECT_EQ(desk.successText(), "Reward given — hand over A coffee");
  EXPECT_EQ(posts("redeem").size(), 2);
}

TEST_F(Loyalty, AnAnswerAfterThePageHasGoneIsDropped) {
  server.respond("POST", "/api/device/loyalty/card", ScriptedResponse::json(Json{{"member", member(3)}}).delay(200));
  // Made apart from the fixture's desk so that it can be destroyed while its lookup is under way.
  auto page = std::make_unique<LoyaltyDeskState>();
  page->setLink(link.get());
  int told = 0;
  QObject::connect(page.get(), &LoyaltyDeskState::changed, [&] { ++told; });
  QString failure;
  runDetached(page->lookUp(card), [&](const QString& f) { failure = f; });
  // The page must go after the request has reached the server and before the delayed answer, or
  // the test would not cover an answer that comes too late.
  ASSERT_TRUE(server.waitForRequests(1));
  const int before = told;
  page.reset();
  ASSERT_TRUE(waitUntil([&] { return http.underWay() == 0; }));
  // One more turn of the event loop lets anything queued by the finished request run before the
  // counts are compared.
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(told, before);
  EXPECT_TRUE(failure.isEmpty());  // the page going is no failure
}

// --- the camera page -----------------------------------------------------------------------------------------------

class ScriptedScanner : public CodeScanner {
 public:
  bool start() override { return true; }
  void stop() override { ++stops; }
  void switchCamera() override {}
  int stops = 0;
};

// Codes are tried in the order detected: the empty one and "hello" are passed over, and the first
// card ends the page. The second card is ignored both in the same list and in a later detection.
TEST(CameraScan, TheFirstRecognisedCodeEndsThePage) {
  // Only looks at the scanner; the unique_ptr handed over by the factory owns it. It is still used
  // after the page is done, so it must not be gone before release().
  ScriptedScanner* scanner = nullptr;
  CodeScanners scanners([&] {
    auto made = std::make_unique<ScriptedScanner>();
    scanner = made.get();
    return made;
  });
  CameraScanState page;
  page.setScanners(&scanners);
  QStringList recognised;
  QObject::connect(&page, &CameraScanState::recognised, [&](const QString& t) { recognised << t; });
  page.begin();
  ASSERT_TRUE(scanner);
  EXPECT_FALSE(page.failed());
  Q_EMIT scanner->detected({"", "hello", "xx0123456789ABCDEF01234567", "xx76543210FEDCBA9876543210"});
  Q_EMIT scanner->detected({"xx76543210FEDCBA9876543210"});
  EXPECT_EQ(recognised, QStringList{"xx0123456789ABCDEF01234567"});
  EXPECT_TRUE(page.done());
  page.release();

  // Without a factory there is no camera to start, and begin() has to report that at once instead
  // of leaving the page waiting.
  CodeScanners none;
  CameraScanState without;
  without.setScanners(&none);
  without.begin();
  EXPECT_TRUE(without.failed());
}

}  // namespace
