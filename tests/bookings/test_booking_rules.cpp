// The bookings book's plain rules as tables of cases: a booking read from its JSON, what a write came to, the day
// counts and bookable times, the day and reminder keys with the reminders' thresholds and due list, the words and
// steps of a booking, the form's body and read-back, the walk-in's tables and the pickers, the printed day list and
// the loyalty desk's card, key buffer and reference. The tests run in Europe/Berlin, so the clock changes are real.

#include "roles/terminal/bookings/book_reminders.h"
#include "roles/terminal/bookings/booking_form_rules.h"
#include "roles/terminal/bookings/booking_words.h"
#include "roles/terminal/bookings/loyalty_rules.h"
#include "roles/terminal/bookings/reservation.h"
#include "roles/terminal/bookings/reservations_slip.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tavrin;
using namespace tavrin::bookings;

namespace {

// Builds a local-time moment, so every use depends on the time zone the tests run in: at(2026, 3,
// 2, 19, 0) is 18:00 UTC in Berlin's winter time. Expected UTC texts further down are one hour
// behind these for that reason.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// Sets just the fields that the rules under test read. Everything else keeps the defaults of
// Reservation, such as the length that decides where a booking ends, so a change to those defaults
// shows up in tests that never mention them.
Reservation booking(const QString& id, const QDateTime& start, const QString& status = QStringLiteral("confirmed"),
                    QStringList tables = {}, int guests = 2) {
  Reservation r;
  r.id = id;
  r.at = start;
  r.status = status;
  r.tables = std::move(tables);
  r.guestCount = guests;
  return r;
}

Json json(const char* text) { return Json::parse(text); }

}  // namespace

// --- a booking read from its JSON --------------------------------------------------------------------------------

TEST(ReservationFromJson, FieldsAndFallbacks) {
  // Each row brings its own check because each JSON text probes different fields. A row asserts
  // only what it is about, so a new fallback can be added without touching the others.
  struct Case {
    const char* name;
    const char* json;
    std::function<void(const Reservation&)> check;
  };
  const Case cases[] = {
      {"every field", R"({"_id":"b1","customerDetails":{"name":"Ada","phone":"0123","email":"a@x"},"guestCount":4,
         "reserveDate":"2026-03-02T18:30:00.000Z","status":"confirmed","durationMinutes":120,"tableNumbers":["4","5"],
         "occasion":"Birthday","comment":"Window","staffNote":"VIP","allergies":"Nuts","source":"opentable",
         "sessionRef":"s1"})",
       [](const Reservation& r) {
         EXPECT_EQ(r.name, "Ada");
         EXPECT_EQ(r.phone, "0123");
         EXPECT_EQ(r.email, "a@x");
         EXPECT_EQ(r.guestCount, 4);
         // QDateTime compares instants, so this line would also pass for a value still held in
         // UTC. The next line is what pins the conversion to local time, which the day keys and
         // printed hours rely on.
         EXPECT_EQ(r.at, QDateTime(QDate(2026, 3, 2), QTime(18, 30), QTimeZone::utc()));
         EXPECT_EQ(r.at.timeSpec(), Qt::LocalTime);
         EXPECT_EQ(r.durationMinutes, 120);
         EXPECT_EQ(r.tables, (QStringList{"4", "5"}));
         // The end is derived from start and length: 18:30 UTC plus 120 minutes gives 20:30 UTC.
         EXPECT_EQ(r.until(), r.at.addSecs(120 * 60));
         EXPECT_EQ(r.source, "opentable");
         EXPECT_EQ(r.allergies, "Nuts");
       }},
      {"no customer details", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z"})",
       [](const Reservation& r) {
         EXPECT_EQ(r.name, "Guest");
         EXPECT_EQ(r.phone, "");
         EXPECT_EQ(r.guestCount, 1);
         EXPECT_EQ(r.durationMinutes, 90);
         EXPECT_EQ(r.source, "web");
         EXPECT_TRUE(r.tables.isEmpty());
       }},
      {"customer details not an object", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","customerDetails":"Ada"})",
       [](const Reservation& r) { EXPECT_EQ(r.name, "Guest"); }},
      {"empty name and source", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","customerDetails":{"name":""},"source":""})",
       [](const Reservation& r) {
         // An empty text counts as missing for the name and the source, so both get the same
         // fallback as an absent field.
         EXPECT_EQ(r.name, "Guest");
         EXPECT_EQ(r.source, "web");
       }},
      {"numeric id", R"({"_id":12345,"reserveDate":"2026-03-02T18:30:00Z"})",
       [](const Reservation& r) { EXPECT_EQ(r.id, "12345"); }},
      {"guest count as text", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","guestCount":"4"})",
       [](const Reservation& r) { EXPECT_EQ(r.guestCount, 1); }},
      {"duration truncated", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","durationMinutes":120.9})",
       [](const Reservation& r) { EXPECT_EQ(r.durationMinutes, 120); }},
      {"duration 1e300 clamped", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","durationMinutes":1e300})",
       [](const Reservation& r) {
         // Casting a double beyond the range of int is undefined in C++, so the value has to be
         // clamped before the cast. The clamped length must still give a valid end: the largest
         // int in minutes is about 129 billion seconds, far past 32 bits, so the sum needs 64-bit
         // arithmetic.
         EXPECT_EQ(r.durationMinutes, std::numeric_limits<int>::max());
         EXPECT_TRUE(r.until().isValid());
       }},
      {"guests -1e300 clamped", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","guestCount":-1e300})",
       [](const Reservation& r) { EXPECT_EQ(r.guestCount, std::numeric_limits<int>::min()); }},
      {"table numbers with nulls", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","tableNumbers":[null,3,"4"]})",
       [](const Reservation& r) { EXPECT_EQ(r.tables, (QStringList{"", "3", "4"})); }},
      {"empty table numbers takes tableNumber", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","tableNumbers":[],"tableNumber":7})",
       [](const Reservation& r) { EXPECT_EQ(r.tables, QStringList{"7"}); }},
      {"table numbers win over tableNumber", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","tableNumbers":["2"],"tableNumber":7})",
       [](const Reservation& r) { EXPECT_EQ(r.tables, QStringList{"2"}); }},
      {"texts kept untrimmed", R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z","comment":"  by the door "})",
       [](const Reservation& r) { EXPECT_EQ(r.comment, "  by the door "); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is optional, and the assertion must come before the dereference. A failed ASSERT
    // leaves the whole test, so rows after a rejected one are not run.
    const auto r = Reservation::fromJson(json(c.json));
    ASSERT_TRUE(r);
    c.check(*r);
  }
}

// A booking needs a non-empty id and a readable start; without either there is no fallback and no
// Reservation. The list reader leaves out such entries one by one instead of refusing the whole
// answer.
TEST(ReservationFromJson, DroppedEntries) {
  const char* dropped[] = {
      R"([1])",  // not an object: read through listOf below
      R"({"reserveDate":"2026-03-02T18:30:00Z"})",
      R"({"_id":"","reserveDate":"2026-03-02T18:30:00Z"})",
      R"({"_id":null,"reserveDate":"2026-03-02T18:30:00Z"})",
      R"({"_id":"b"})",
      R"({"_id":"b","reserveDate":null})",
      R"({"_id":"b","reserveDate":"tonight"})",
      R"("a booking")",
  };
  for (const char* text : dropped) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Reservation::fromJson(json(text)));
  }
  // Six entries go in and two come out, in their original order: a number, a null, a text and the
  // object with an empty id are skipped. One bad entry must not cost the day its other bookings.
  const auto list = Reservation::listOf(json(R"([1, null, "x", {"_id":"a","reserveDate":"2026-03-02T18:30:00Z"},
      {"_id":"","reserveDate":"2026-03-02T18:30:00Z"}, {"_id":"b","reserveDate":"2026-03-02T19:30:00Z"}])"));
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].id, "a");
  EXPECT_EQ(list[1].id, "b");
  // A single booking object is not taken as a list of one; a value that is no array gives an empty
  // list.
  EXPECT_TRUE(Reservation::listOf(json(R"({"_id":"a"})")).isEmpty());
}

TEST(ReservationFromJson, AFullDayAndAnAnswerOfTheWrongShape) {
  Json many = Json::array();
  // All 5000 entries are confirmed with two guests, so the day count must come to 5000 bookings
  // and 10000 guests. The size also shows that the reader does not cut a long day short.
  for (int i = 0; i < 5000; ++i)
    many.push_back(Json{{"_id", "b" + std::to_string(i)}, {"reserveDate", "2026-03-02T18:30:00Z"}, {"status", "confirmed"},
                        {"guestCount", 2}});
  // The side fields are read leniently: 3.9 waiting is truncated to 3, and arrivals of the wrong
  // type become an empty list. Neither spoils the bookings beside them.
  const DayAnswer day = readDay(Json{{"date", "2026-03-02"}, {"reservations", many}, {"waiting", 3.9}, {"arrivals", "x"}});
  EXPECT_EQ(day.list.size(), 5000);
  ASSERT_TRUE(day.count);
  EXPECT_EQ(*day.count, (DayCount{5000, 10000}));
  EXPECT_EQ(day.waiting, 3);
  EXPECT_TRUE(day.arrivals.isEmpty());

  // An object in place of the reservations array leaves hasList false and the count absent, not
  // zero. That lets a caller tell an answer without a list from a day without bookings. The text
  // "7" is not converted, so waiting falls back to 0.
  const DayAnswer odd = readDay(json(R"({"reservations":{"a":1},"waiting":"7","waitingOn":null})"));
  EXPECT_TRUE(odd.object);
  EXPECT_FALSE(odd.hasList);
  EXPECT_FALSE(odd.count);
  EXPECT_EQ(odd.waiting, 0);
  EXPECT_FALSE(odd.waitingOn);
  // Two failures are kept apart: text that does not parse leaves json unset, while a parsed array
  // has json but is not an object.
  EXPECT_FALSE(readDayText("not json").json);
  EXPECT_FALSE(readDayText("[1,2]").object);
}

// --- writes, counts and times ------------------------------------------------------------------------------------

TEST(BookResultOf, EveryKindOfAnswer) {
  // One row is an HTTP status with its body, followed by what the write came to. An absent message
  // means nothing has to be reported, which holds for the 200 and 201 rows even when the body
  // contains no booking.
  struct Case {
    int status;
    const char* body;  // nullptr: no body
    std::optional<QString> message;
    std::optional<QString> code;
    bool canForce;
    bool booking;
  };
  // Taken from the function itself, so the 404 rows check which message is chosen without
  // repeating its wording here.
  const QString unsupported = BookResult::unsupported().message.value();
  // Forcing depends on the code as well as on the 409: table_taken, full and closed can be forced,
  // too_late cannot. A 404 with no message, a null one or the plain "Not found." reads as an
  // unsupported feature, while a specific text such as "No such booking." is passed on. Numbers in
  // message and code are turned into text, and a failure without a usable message falls back to
  // one naming the status.
  const Case cases[] = {
      {200, R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z"})", std::nullopt, std::nullopt, false, true},
      {201, R"({"_id":"b","reserveDate":"2026-03-02T18:30:00Z"})", std::nullopt, std::nullopt, false, true},
      {200, R"({"ok":true})", std::nullopt, std::nullopt, false, false},
      {200, nullptr, std::nullopt, std::nullopt, false, false},
      {409, R"({"message":"Table 4 is taken.","code":"table_taken"})", "Table 4 is taken.", "table_taken", true, false},
      {409, R"({"message":"We are full.","code":"full"})", "We are full.", "full", true, false},
      {409, R"({"message":"Closed.","code":"closed"})", "Closed.", "closed", true, false},
      {409, R"({"message":"Too late.","code":"too_late"})", "Too late.", "too_late", false, false},
      {422, R"({"message":42,"code":7})", "42", "7", false, false},
      {404, nullptr, unsupported, std::nullopt, false, false},
      {404, R"({"message":"Not found."})", unsupported, std::nullopt, false, false},
      {404, R"({"message":null})", unsupported, std::nullopt, false, false},
      {404, R"({"message":"No such booking."})", "No such booking.", std::nullopt, false, false},
      {500, nullptr, "Not saved (500).", std::nullopt, false, false},
      {500, R"(["a"])", "Not saved (500).", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + (c.body ? c.body : "(none)"));
    // A missing body is passed as nullopt, which is different from a body holding JSON null. The
    // message and code columns are optional too, so an empty text would not match an absent one.
    const BookResult r = writeResult(c.status, c.body ? std::optional<Json>(json(c.body)) : std::nullopt);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.canForce(), c.canForce);
    EXPECT_EQ(r.reservation.has_value(), c.booking);
  }
  EXPECT_EQ(BookResult::offline().message, "Not saved: the till cannot reach the internet. Try again when it is back.");
  EXPECT_EQ(BookResult::offline().code, "offline");
  EXPECT_FALSE(BookResult::offline().canForce());
}

TEST(DayCountOf, CountsWhatHoldsAndWhatFinished) {
  // All bookings share one start, so only the status decides. Pending, confirmed, arrived, seated
  // and completed count, giving 2 + 3 + 4 + 5 + 6 = 20 guests in 5 bookings; cancelled, no_show
  // and an empty status do not. The guest numbers all differ, so a wrongly counted status changes
  // the sum.
  const QDateTime t = at(2026, 3, 2, 19, 0);
  const QList<Reservation> list{booking("a", t, "pending", {}, 2),   booking("b", t, "confirmed", {}, 3),
                                booking("c", t, "arrived", {}, 4),   booking("d", t, "seated", {}, 5),
                                booking("e", t, "completed", {}, 6), booking("f", t, "cancelled", {}, 7),
                                booking("g", t, "no_show", {}, 8),   booking("h", t, "", {}, 9)};
  EXPECT_EQ(DayCount::of(list), (DayCount{5, 20}));
  EXPECT_EQ(DayCount::of({}), (DayCount{0, 0}));
  // Two bookings at the largest int would overflow a plain int sum, which is undefined for signed
  // numbers. The total has to stop at the maximum.
  const QList<Reservation> huge{booking("a", t, "seated", {}, std::numeric_limits<int>::max()),
                                booking("b", t, "seated", {}, std::numeric_limits<int>::max())};
  EXPECT_EQ(DayCount::of(huge).guests, std::numeric_limits<int>::max());
}

TEST(BookSlots, Answers) {
  // Missing or null slots mean an answer with no times, which is an empty list. Slots of another
  // type, or an answer that is no object, give no list at all, so the caller can tell nothing
  // bookable from an unreadable answer.
  EXPECT_EQ(slotsOf(json(R"({})")), QList<BookSlot>());
  EXPECT_EQ(slotsOf(json(R"({"slots":null})")), QList<BookSlot>());
  EXPECT_FALSE(slotsOf(json(R"({"slots":"soon"})")));
  EXPECT_FALSE(slotsOf(json(R"([1])")));
  // Of six entries three survive: those whose time cannot be read are dropped. An availability
  // that is not a real boolean, like "yes", or that is absent does not count as available, but the
  // slot itself stays in the list.
  const auto times = slotsOf(json(R"({"slots":[{"time":"2026-03-02T18:00:00Z","available":true},
      {"time":"2026-03-02T18:30:00Z","available":"yes"}, {"time":"later"}, 5, {"available":true},
      {"time":"2026-03-02T19:00:00+01:00"}]})"));
  ASSERT_TRUE(times);
  ASSERT_EQ(times->size(), 3);
  EXPECT_EQ((*times)[0], (BookSlot{at(2026, 3, 2, 19, 0), true}));
  EXPECT_EQ((*times)[1], (BookSlot{at(2026, 3, 2, 19, 30), false}));
  // 19:00+01:00 is the same instant as 18:00Z in the first entry. Offsets in the text are
  // honoured, and two slots with equal times are both kept.
  EXPECT_EQ((*times)[2].time, at(2026, 3, 2, 19, 0));
}

// --- keys, thresholds and reminders ------------------------------------------------------------------------------

TEST(DayKeys, ShapeAndDate) {
  EXPECT_EQ(dayOf(at(2024, 3, 7, 23, 59)), "2024-03-07");
  EXPECT_EQ(dayOf(QDateTime(QDate(2024, 3, 7), QTime(23, 30), QTimeZone::utc())), "2024-03-08");  // 00:30 in Berlin
  struct Case {
    const char* text;
    bool key;
  };
  // A key must have the exact padded shape and also name a real date. 2023-02-29 has the right
  // shape but fails because 2023 is no leap year, and 2024-3-7 fails for its missing zeros.
  const Case cases[] = {{"2024-03-07", true}, {"2024-02-29", true}, {"2023-02-29", false}, {"2024-3-7", false},
                        {"2024-03-07x", false}, {"../../x", false}, {"", false}, {"2024-13-01", false}};
  for (const Case& c : cases) EXPECT_EQ(isDayKey(QString::fromLatin1(c.text)), c.key) << c.text;
}

TEST(Reminders, ThresholdsAndKeys) {
  const QDateTime now = at(2026, 3, 2, 18, 0);
  struct Case {
    int minutesAway;
    QList<int> lead;
    std::optional<int> threshold;
  };
  // The threshold is the smallest lead that still covers the minutes left. With 30 and 15, a
  // booking 20 minutes away is in the 30 window and one 10 minutes away in the 15 window; the edge
  // belongs to the window, so exactly 15 gives 15. A lead of 0 is switched off, and a booking
  // already past its start has no threshold.
  const Case cases[] = {
      {20, {30, 15}, 30}, {10, {30, 15}, 15}, {40, {30, 15}, std::nullopt}, {-1, {30, 15}, std::nullopt},
      {15, {30, 15}, 15}, {0, {30, 15}, 15},  {20, {0, 0}, std::nullopt},   {20, {0, 30}, 30},
      {10, {15, 15}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutesAway);
    EXPECT_EQ(threshold(booking("b", now.addSecs(c.minutesAway * 60)), now, c.lead), c.threshold);
  }
  // The key joins the id and the start in milliseconds, so the same booking at another time gets
  // another key. The slash in the id passes through unchanged.
  const Reservation r = booking("b/1", QDateTime::fromMSecsSinceEpoch(1'700'000'000'123));
  EXPECT_EQ(reminderKey(r), "b/1@1700000000123");
}

// Follows one reminder book through a changing day. Each step builds on the state left by the
// earlier ones, so the calls cannot be reordered.
TEST(Reminders, RingOnceForEachWindow) {
  QDateTime now = at(2026, 3, 2, 18, 0);
  BookReminders book;
  // At the first take of the day a booking 20 minutes away fires its 30-minute reminder at once.
  book.takeToday({booking("a", now.addSecs(20 * 60))}, "2026-03-02", now);
  EXPECT_TRUE(book.check(now));
  // The same moment asked again must stay silent, because the window has already rung. Without
  // that memory a repeated check would ring each time.
  EXPECT_FALSE(book.check(now));
  ASSERT_EQ(book.due(now).size(), 1);
  // Marking the reminders as seen empties the due list but does not end the booking's reminders:
  // the next window below still rings.
  book.seen();
  EXPECT_TRUE(book.due(now).isEmpty());
  now = now.addSecs(5 * 60);  // 15 minutes to go
  EXPECT_TRUE(book.check(now));
  // At 18:06 there are 14 minutes left, still inside the 15 window that rang at 18:05.
  EXPECT_FALSE(book.check(now.addSecs(60)));
  // A booking that appears during the day 20 minutes ahead skips the 30-minute window.
  book.takeToday({booking("a", at(2026, 3, 2, 18, 20)), booking("b", now.addSecs(20 * 60))}, "2026-03-02", now);
  EXPECT_FALSE(book.check(now));
  // At 18:10 booking b, which starts at 18:25, is 15 minutes away and enters its second window.
  // Booking a has already rung for both of its own, so this ring comes from b.
  EXPECT_TRUE(book.check(now.addSecs(5 * 60)));
  // Its start moved later: a new key, so it reminds again.
  const QDateTime later = now.addSecs(5 * 60);
  // The booking is now 25 minutes ahead and rings for the 30 window. The newcomer above stayed
  // silent at 20 minutes, so a known booking that moves is treated differently from one that has
  // just appeared.
  book.takeToday({booking("b", later.addSecs(25 * 60))}, "2026-03-02", later);
  EXPECT_TRUE(book.check(later));
  // A new day starts afresh: its first take fires again.
  const QDateTime tomorrow = at(2026, 3, 3, 12, 0);
  book.takeToday({booking("c", tomorrow.addSecs(10 * 60))}, "2026-03-03", tomorrow);
  EXPECT_TRUE(book.check(tomorrow));
}

TEST(Reminders, DueListLeavesWithTimeAndStatus) {
  const QDateTime now = at(2026, 3, 2, 18, 0);
  BookReminders book;
  // Booking s is seated and so never enters the due list, although it starts first. The pending
  // booking p is reminded of just like a confirmed one.
  book.takeToday({booking("a", now.addSecs(10 * 60)), booking("p", now.addSecs(12 * 60), "pending"),
                  booking("s", now.addSecs(5 * 60), "seated")},
                 "2026-03-02", now);
  book.check(now);
  // Reads the due list as ids at a chosen moment, so one book can be asked about several times
  // without being changed by takeToday or check in between.
  const auto ids = [&](const QDateTime& when) {
    QStringList out;
    for (const Reservation& r : book.due(when)) out << r.id;
    return out;
  };
  EXPECT_EQ(ids(now), (QStringList{"a", "p"}));
  // A booking stays due for ten minutes after its start. Booking a starts at 18:10, so it is still
  // listed at 18:19:59 and gone at 18:20:00, while p from 18:12 remains.
  EXPECT_EQ(ids(now.addSecs(10 * 60 + 599)), (QStringList{"a", "p"}));
  EXPECT_EQ(ids(now.addSecs(10 * 60 + 600)), QStringList{"p"});
  // A replaced booking is judged by its new status at once: arrived needs no reminder, so p leaves
  // the list without a new take of the day.
  book.replace(booking("p", now.addSecs(12 * 60), "arrived"));
  EXPECT_EQ(ids(now), QStringList{"a"});
  book.replace(booking("zz", now, "pending"));  // not in today's list: not added
  EXPECT_EQ(ids(now), QStringList{"a"});

  // With both leads off the sample still needs a distance and uses 30 minutes. Once a lead is set,
  // as with 20 below, the sample starts that far ahead.
  book.lead = {0, 0};
  book.showSample(now);
  ASSERT_TRUE(book.sample());
  EXPECT_EQ(book.sample()->at, now.addSecs(30 * 60));
  // The sample heads the due list, and seen() below clears it together with the real reminders.
  EXPECT_EQ(ids(now).first(), "sample");
  book.lead = {0, 20};
  book.showSample(now);
  EXPECT_EQ(book.sample()->at, now.addSecs(20 * 60));
  book.seen();
  EXPECT_TRUE(ids(now).isEmpty());
}

// --- words and steps ---------------------------------------------------------------------------------------------

TEST(BookingWords, StatusSourceAndTimes) {
  struct Status {
    const char* status;
    const char* words;
    std::uint32_t colour;
  };
  // The last row is a status the code does not know: its own text is shown in grey, so a new
  // status stays visible instead of turning blank.
  const Status statuses[] = {{"pending", "Waiting for you", colour::amber}, {"confirmed", "Confirmed", colour::blue},
                             {"arrived", "Here, not seated", colour::violet}, {"seated", "Seated", colour::green},
                             {"completed", "Finished", colour::grey}, {"cancelled", "Cancelled", colour::red},
                             {"no_show", "Did not come", colour::red}, {"odd", "odd", colour::grey}};
  for (const Status& s : statuses) {
    EXPECT_EQ(statusWords(QString::fromLatin1(s.status)), QString::fromLatin1(s.words));
    EXPECT_EQ(statusColor(QString::fromLatin1(s.status)), s.colour) << s.status;
  }
  struct Source {
    const char* source;
    const char* label;
  };
  // A phone booking has no label of its own, and an unknown source reads as online. The printed
  // day list leaves the source out of a line when the label is empty.
  const Source sources[] = {{"opentable", "OpenTable"}, {"walk_in", "Walk-in"}, {"phone", ""}, {"web", "Online"}, {"x", "Online"}};
  for (const Source& s : sources) EXPECT_EQ(sourceLabel(QString::fromLatin1(s.source)), QString::fromLatin1(s.label));

  EXPECT_EQ(dayWords(QDate(2024, 12, 1)), "Sun 1 Dec");
  EXPECT_EQ(guestWords(1), "1 guest");
  EXPECT_EQ(guestWords(0), "0 guests");
  EXPECT_EQ(bookingWords(1), "1 booking");
  EXPECT_EQ(tablesWords({}), "No table yet");
  EXPECT_EQ(tablesWords({"2", "3"}), "Table 2 + 3");

  const QDateTime now = at(2026, 3, 2, 18, 0);
  struct In {
    int seconds;
    const char* words;
  };
  // Seconds are rounded up to whole minutes, so 59 seconds still reads as 1 minute and 61 as 2.
  // Zero and anything in the past read as "now", never as a negative time.
  const In ins[] = {{0, "now"}, {59, "in 1 minute"}, {60, "in 1 minute"}, {61, "in 2 minutes"}, {-300, "now"},
                    {15 * 60, "in 15 minutes"}};
  for (const In& i : ins) EXPECT_EQ(startsIn(now.addSecs(i.seconds), now), QString::fromLatin1(i.words)) << i.seconds;
  EXPECT_EQ(reminderTitle(1, now.addSecs(300), now), "Reservation in 5 minutes");
  EXPECT_EQ(reminderTitle(3, now.addSecs(300), now), "3 reservations, the first in 5 minutes");
}

TEST(BookingWords, LeadTimesShortAndOnOffer) {
  struct Case {
    QList<int> lead;
    const char* words;
  };
  // The two leads are put in descending order, equal ones are merged, and a zero drops out; two
  // zeros read as "off".
  const Case cases[] = {{{15, 30}, "30 and 15 min"}, {{15, 15}, "15 min"}, {{0, 0}, "off"}, {{0, 45}, "45 min"}};
  for (const Case& c : cases) EXPECT_EQ(reminderShort(c.lead), QString::fromLatin1(c.words));
  // The value in use is fitted into the fixed choices in order when it is not among them, so a
  // picker can show 25 as selected. A value already on offer, like 30, is not added twice.
  EXPECT_EQ(reminderChoices(25), (QList<int>{0, 5, 10, 15, 20, 25, 30, 45, 60, 90, 120}));
  EXPECT_EQ(reminderChoices(30), (QList<int>{0, 5, 10, 15, 20, 30, 45, 60, 90, 120}));
  EXPECT_EQ(reminderChoiceWords(0), "Off");
  EXPECT_EQ(reminderChoiceWords(25), "25 minutes before");
}

TEST(BookingSteps, NextStepAndLateness) {
  const QDateTime now = at(2026, 3, 2, 18, 0);
  struct Case {
    const char* status;
    int dayOffset;
    const char* label;  // "" for none
  };
  // A pending booking can be confirmed on any day, but a confirmed one offers "They are here" only
  // on its own day, so the step is gone with an offset of 1. Seated and finished statuses offer no
  // next step.
  const Case cases[] = {{"pending", 0, "Confirm"},       {"pending", 3, "Confirm"},  {"confirmed", 0, "They are here"},
                        {"confirmed", 1, ""},             {"arrived", 0, "Seat"},     {"seated", 0, ""},
                        {"completed", 0, ""},             {"cancelled", 0, ""},       {"no_show", 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " +" + std::to_string(c.dayOffset));
    const auto step = nextStep(booking("b", now.addDays(c.dayOffset), QString::fromLatin1(c.status)), "2026-03-02");
    EXPECT_EQ(step ? step->label : QString(), QString::fromLatin1(c.label));
  }
  EXPECT_EQ(nextStep(booking("b", now, "arrived"), "2026-03-02")->action, StepAction::seat);
  EXPECT_EQ(nextStep(booking("b", now, "pending"), "2026-03-02")->status, "confirmed");
  // Lateness begins after more than ten minutes, so exactly ten is still on time. It concerns
  // guests who are awaited: the same delay with status arrived is not late.
  EXPECT_FALSE(isLate(booking("b", now.addSecs(-10 * 60)), now));
  EXPECT_TRUE(isLate(booking("b", now.addSecs(-11 * 60)), now));
  EXPECT_FALSE(isLate(booking("b", now.addSecs(-11 * 60), "arrived"), now));
}

TEST(BookingSteps, TheDetailsButtonsPerStatus) {
  struct Case {
    const char* status;
    QStringList labels;
  };
  // The lists are compared in order, so the position of each button is part of the rule. A status
  // the code does not know gets no buttons at all.
  const Case cases[] = {
      {"pending", {"Seat now", "Table", "Edit", "Decline"}},
      {"confirmed", {"Seat now", "Table", "Edit", "Did not come", "Cancel booking"}},
      {"arrived", {"Table", "Edit", "Not here yet", "Did not come", "Cancel booking"}},
      {"seated", {"They have left", "Table", "Edit", "Not seated"}},
      {"completed", {"Still here"}},
      {"cancelled", {"Put it back"}},
      {"no_show", {"Seat now", "Put it back"}},
      {"odd", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    QStringList labels;
    for (const DetailKey& k : detailKeys(QString::fromLatin1(c.status))) labels << k.label;
    EXPECT_EQ(labels, c.labels);
  }
  // Looks the button up by label, not by position. The table above already requires this label for
  // confirmed, so the checks inside cannot be skipped unnoticed.
  for (const DetailKey& k : detailKeys("confirmed")) {
    if (k.label == "Cancel booking") {
      EXPECT_TRUE(k.danger);
      EXPECT_EQ(k.action, StepAction::sure);
      EXPECT_EQ(k.status, "cancelled");
    }
  }
  EXPECT_TRUE(detailKeys("seated").first().wide);
}

// --- the form ----------------------------------------------------------------------------------------------------

TEST(BookingForm, TheBodySent) {
  // The base for the variants below, which change one thing each, so a difference between bodies
  // comes from that change. The name is padded to show trimming, and 19:30 in Berlin must go out
  // as 18:30 UTC.
  FormValues fresh;
  fresh.guests = 4;
  fresh.name = "  Ada ";
  fresh.phone = "0123";
  fresh.at = at(2026, 3, 2, 19, 30);
  fresh.tables = {"5", "4"};
  fresh.clientRef = "till-1-a";

  Reservation saved = booking("b1", at(2026, 3, 2, 19, 30), "confirmed", {"4", "5"});
  FormValues reordered = fresh;
  // Setting edit turns the values into a change of a saved booking. The body then leaves out
  // clientRef, and it names tables only if they differ from the saved ones.
  reordered.edit = saved;
  FormValues cleared = reordered;
  // Clearing is a real change, so an empty list is sent. Leaving the field out would look the same
  // as tables left alone.
  cleared.tables = {};

  FormValues walkIn;
  walkIn.walkIn = true;
  walkIn.guests = 2;
  // A chosen seat makes the walk-in body say seat true and name table 7. Without one, as in the
  // listed variant, seat is false and no tables are sent. Both leave out the start, and a missing
  // name is omitted, not sent as an empty text.
  walkIn.seat = "7";
  walkIn.clientRef = "till-2-b";
  FormValues listed = walkIn;
  listed.seat.reset();

  struct Case {
    const char* name;
    const FormValues* values;
    const char* body;
  };
  const Case cases[] = {
      {"new", &fresh,
       R"({"guestCount":4,"name":"Ada","phone":"0123","occasion":"","allergies":"","staffNote":"",)"
       R"("reserveDate":"2026-03-02T18:30:00.000Z","tableNumbers":["5","4"],"clientRef":"till-1-a"})"},
      {"change, tables reordered", &reordered,
       R"({"guestCount":4,"name":"Ada","phone":"0123","occasion":"","allergies":"","staffNote":"",)"
       R"("reserveDate":"2026-03-02T18:30:00.000Z"})"},
      {"change, tables cleared", &cleared,
       R"({"guestCount":4,"name":"Ada","phone":"0123","occasion":"","allergies":"","staffNote":"",)"
       R"("reserveDate":"2026-03-02T18:30:00.000Z","tableNumbers":[]})"},
      {"walk-in seated, no name", &walkIn,
       R"({"guestCount":2,"phone":"","occasion":"","allergies":"","staffNote":"","source":"walk_in","seat":true,)"
       R"("tableNumbers":["7"],"clientRef":"till-2-b"})"},
      {"walk-in on the list", &listed,
       R"({"guestCount":2,"phone":"","occasion":"","allergies":"","staffNote":"","source":"walk_in","seat":false,)"
       R"("clientRef":"till-2-b"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsing and dumping the expected text removes differences in spacing, so what remains to
    // compare is the content and the order of the keys.
    EXPECT_EQ(formBody(*c.values).dump(), Json::parse(c.body).dump());  // key order counts
  }
  // Tables are compared without regard to order. The last case has the same number of tables but
  // another member, so comparing sizes is not enough.
  EXPECT_FALSE(tablesChanged({"5", "4"}, {"4", "5"}));
  EXPECT_TRUE(tablesChanged({"4"}, {"4", "5"}));
  EXPECT_TRUE(tablesChanged({"4", "6"}, {"4", "5"}));
}

TEST(BookingForm, ChecksReadBackAndWords) {
  FormValues v;
  // The time is asked for before the name, so an empty form reports one problem at a time. A name
  // of blanks counts as missing, in line with the trimming in the body.
  EXPECT_EQ(formProblem(v), "Choose a time.");
  v.at = at(2026, 3, 2, 19, 30);
  EXPECT_EQ(formProblem(v), "Write the name.");
  v.name = "   ";
  EXPECT_EQ(formProblem(v), "Write the name.");
  v.name = "Ada";
  EXPECT_FALSE(formProblem(v));
  v.tables = {"2", "3"};
  EXPECT_EQ(readBack(v), "Mon 2 Mar, 19:30 · 2 guests · Ada · Table 2 + 3");
  FormValues w;
  w.walkIn = true;
  // A walk-in is valid without a time or a name, and its read-back shows neither. Where no seat is
  // chosen it says that the party goes on the list.
  EXPECT_FALSE(formProblem(w));
  EXPECT_EQ(readBack(w), "2 guests · On the list");
  w.seat = "4";
  EXPECT_EQ(readBack(w), "2 guests · Table 4");

  EXPECT_EQ(formTitle(true, false), "Walk-in");
  EXPECT_EQ(formTitle(false, true), "Change booking");
  EXPECT_EQ(formTitle(false, false), "New booking");
  EXPECT_EQ(saveWords(false, false, std::nullopt), "Save booking");
  EXPECT_EQ(saveWords(true, false, QString("4")), "Seat at 4");
  EXPECT_EQ(saveWords(true, false, std::nullopt), "Add to the list");
  EXPECT_EQ(saveWords(true, true, std::nullopt), "Saving");
  // The second number is written in base 36, where 35 is the digit z.
  EXPECT_EQ(clientRefOf(1700000000000123, 35), "till-1700000000000123-z");
  // The second number is limited to 30 bits, so the largest 32-bit value comes out as 2 to the
  // power of 30, minus 1.
  EXPECT_EQ(clientRefOf(1, 0xFFFFFFFFu), "till-1-" + QString::number((1u << 30) - 1, 36));
  // A day in the past or an unreadable text falls back to today, while a later day is kept.
  EXPECT_EQ(bookDay("2026-03-01", QDate(2026, 3, 2)), QDate(2026, 3, 2));
  EXPECT_EQ(bookDay("2026-03-05", QDate(2026, 3, 2)), QDate(2026, 3, 5));
  EXPECT_EQ(bookDay("soon", QDate(2026, 3, 2)), QDate(2026, 3, 2));
}

TEST(BookingForm, TheSpringForwardNightSendsWhatItShows) {
  // 29 March 2026: Berlin's clocks go from 02:00 to 03:00, so a picked 02:30 reads 03:30 and is sent as 01:30 UTC.
  const QDateTime picked = localMoment(QDate(2026, 3, 29), 2, 30);
  // 02:30 does not exist on this night, so the moment must be moved to a valid one and not left
  // invalid. Read-back and body are then both built from that one value and cannot disagree.
  ASSERT_TRUE(picked.isValid());
  FormValues v;
  v.name = "Ada";
  v.at = picked;
  v.clientRef = "r";
  EXPECT_EQ(readBack(v), "Sun 29 Mar, 03:30 · 2 guests · Ada");
  EXPECT_EQ(formBody(v)["reserveDate"], "2026-03-29T01:30:00.000Z");
  // On the autumn night a booking keeps its instant through the hour that repeats.
  const auto r = Reservation::fromJson(json(R"({"_id":"b","reserveDate":"2026-10-25T00:30:00.000Z"})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(hhmm(r->at), "02:30");
  FormValues back;
  back.name = "Ada";
  back.at = r->at;
  EXPECT_EQ(formBody(back)["reserveDate"], "2026-10-25T00:30:00.000Z");
  EXPECT_EQ(localMoment(QDate(2026, 3, 2), 19, 30), at(2026, 3, 2, 19, 30));
}

TEST(WalkIn, FreeAndKeptTables) {
  const QDateTime now = at(2026, 3, 2, 19, 0);
  // Table 3 has no seat number, so its tile has an empty line below it when nothing is kept.
  const QList<TableDef> defs{{"1", "1", "", 2}, {"2", "2", "", 4}, {"3", "3", "", std::nullopt}, {"b4", "b4", "", 6}};
  struct Case {
    const char* name;
    QList<Reservation> book;
    QStringList subs;  // of tables 2, 3, B4 (table 1 has a tab)
  };
  // A table is kept from 30 minutes after a booking's start to 90 minutes before it, counted in
  // whole minutes. A start 30 minutes 59 seconds ago is 18:29:01, counts as 30 and keeps the
  // table; 31 minutes does not. Table numbers match regardless of case, and a seated booking keeps
  // nothing.
  const Case cases[] = {
      {"nothing kept", {}, {"4 seats", "", "6 seats"}},
      {"30 min 59 s ago is kept", {booking("a", now.addSecs(-(30 * 60 + 59)), "confirmed", {"2"})}, {"Kept 18:29", "", "6 seats"}},
      {"31 min ago is not", {booking("a", now.addSecs(-31 * 60), "confirmed", {"2"})}, {"4 seats", "", "6 seats"}},
      {"90 min ahead, upper case", {booking("a", now.addSecs(90 * 60), "pending", {"B4"})}, {"4 seats", "", "Kept 20:30"}},
      {"91 min ahead is not", {booking("a", now.addSecs(91 * 60), "pending", {"3"})}, {"4 seats", "", "6 seats"}},
      {"seated keeps nothing", {booking("a", now, "seated", {"3"})}, {"4 seats", "", "6 seats"}},
      {"the later booking's mark wins",
       {booking("a", now.addSecs(10 * 60), "confirmed", {"3"}), booking("b", now.addSecs(40 * 60), "arrived", {"3"})},
       {"4 seats", "Kept 19:40", "6 seats"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<WalkInTile> tiles = walkInTiles(defs, {"1"}, c.book, now);
    // The size is asserted because the last tile is read by index below. That tile keeps the
    // spelling of the table plan, b4, even when the booking wrote B4.
    ASSERT_EQ(tiles.size(), 3);
    QStringList subs;
    for (const WalkInTile& t : tiles) subs << t.sub;
    EXPECT_EQ(subs, c.subs);
    EXPECT_EQ(tiles[2].number, "b4");
  }
}

// --- the pickers -------------------------------------------------------------------------------------------------

TEST(BookingPickers, ClockAndTables) {
  struct Clock {
    std::optional<QDateTime> at;
    int hour, minute;
  };
  // Minutes are rounded down to steps of five, so 19:58 opens at 19:55 and does not run into the
  // next hour. With no time chosen the clock opens at 12:00.
  const Clock clocks[] = {{at(2026, 3, 2, 19, 58), 19, 55}, {at(2026, 3, 2, 0, 4), 0, 0}, {std::nullopt, 12, 0}};
  for (const Clock& c : clocks) {
    const ClockChoice chosen = clockStart(c.at);
    EXPECT_EQ(chosen.hour, c.hour);
    EXPECT_EQ(chosen.minute, c.minute);
  }
  // The hours run from 6 through 23 and then on from midnight to 5, so the late hours of an
  // evening come after it and not before the morning.
  EXPECT_EQ(clockHours().first(), 6);
  EXPECT_EQ(clockHours()[17], 23);
  EXPECT_EQ(clockHours().last(), 5);

  const QDateTime t = at(2026, 3, 2, 19, 0);
  const QList<Reservation> book{booking("a", t, "confirmed", {"1"}),                       // 19:00-20:30
                                booking("b", t.addSecs(-90 * 60), "seated", {"2"}),        // 17:30-19:00, touches
                                booking("c", t.addSecs(60 * 60), "cancelled", {"3"}),      // gives up its place
                                booking("own", t, "confirmed", {"4"}),
                                booking("d", t.addSecs(89 * 60), "pending", {"5", "6"})};  // 20:29-
  // Asks for 19:00 to 20:30. Spans that merely touch do not clash, so table 2, free at 19:00, is
  // left out, while d from 20:29 overlaps by one minute and keeps both its tables. The booking
  // being edited is passed by id so that it does not block its own table.
  EXPECT_EQ(keptTables(book, t, t.addSecs(90 * 60), QString("own")), (QSet<QString>{"1", "5", "6"}));
  EXPECT_EQ(keptTables(book, t, t.addSecs(90 * 60), std::nullopt), (QSet<QString>{"1", "4", "5", "6"}));
  // Without a chosen start there is no span to compare, so no table is marked as kept.
  EXPECT_TRUE(keptTables(book, std::nullopt, t, std::nullopt).isEmpty());
}

TEST(BookingPickers, MonthAndStrip) {
  struct Month {
    QDate day;
    int leading;
    int days;
    int cells;
  };
  // Weeks start on Monday. The cells are the leading blanks plus the days, rounded up to whole
  // weeks: 6 + 31 = 37 becomes 42, 3 + 29 = 32 becomes 35, and 0 + 28 stays 28.
  const Month months[] = {
      {QDate(2026, 3, 15), 6, 31, 42},  // 1 March 2026 is a Sunday
      {QDate(2024, 2, 10), 3, 29, 35},  // leap February, from a Thursday
      {QDate(2027, 2, 1), 0, 28, 28},   // starts on a Monday, four whole weeks
  };
  for (const Month& m : months) {
    SCOPED_TRACE(m.day.toString(Qt::ISODate).toStdString());
    const auto grid = monthGrid(m.day);
    EXPECT_EQ(grid.size(), m.cells);
    for (int i = 0; i < m.leading; ++i) EXPECT_FALSE(grid[i]);
    ASSERT_TRUE(grid[m.leading]);
    EXPECT_EQ(grid[m.leading]->day(), 1);
    // Qt numbers Monday as 1, so the weekday of the first is one more than the blanks before it.
    EXPECT_EQ(grid[m.leading]->dayOfWeek(), m.leading + 1);
    EXPECT_EQ(monthDays(m.day).size(), m.days);
  }
  const QDate today(2026, 3, 2);
  // The strip covers seven days from today, and a chosen day inside them adds nothing. One
  // outside, nine days ahead here, is put in front as an eighth entry so that the selection stays
  // visible.
  EXPECT_EQ(stripDays(today, today).size(), 7);
  EXPECT_EQ(stripDays(today, today.addDays(6)).size(), 7);
  EXPECT_EQ(stripDays(today, today.addDays(9)).first(), today.addDays(9));
  EXPECT_EQ(stripDays(today, today.addDays(9)).size(), 8);
  EXPECT_EQ(stripWords(today, today), "Today");
  EXPECT_EQ(stripWords(today.addDays(1), today), "Tomorrow");
  EXPECT_EQ(stripWords(today.addDays(2), today), "Wed");
  EXPECT_EQ(stripSub(today), "2 Mar");
}

// --- the printed day list ----------------------------------------------------------------------------------------

TEST(DayListSlip, Lines) {
  const QDate day(2026, 3, 2);
  const QDateTime printed = at(2026, 3, 2, 17, 5);
  Reservation online = booking("a", at(2026, 3, 2, 19, 0), "confirmed", {"4"}, 2);
  online.name = "Ada";
  online.phone = "0123";
  online.allergies = "Nuts";
  online.staffNote = "VIP";
  Reservation walkIn = booking("b", at(2026, 3, 2, 18, 0), "seated", {"2", "3"}, 5);
  walkIn.name = "Bo";
  walkIn.source = "walk_in";
  Reservation waiting = booking("c", at(2026, 3, 2, 20, 0), "pending", {}, 3);
  waiting.name = "Cy";
  waiting.source = "phone";
  // A cancelled booking with the earliest start and eight guests: if it slipped through, it would
  // change the first line and both totals.
  const Reservation gone = booking("d", at(2026, 3, 2, 17, 0), "cancelled", {"9"}, 8);

  // Flattens a receipt to plain texts: dividers and empty lines are skipped, and a right-hand
  // column is joined with a bar. Layout can change without breaking the test, but the wording and
  // order of lines cannot.
  const auto texts = [](const Receipt& slip) {
    QStringList out;
    for (const ReceiptLine& l : slip.lines())
      if (!l.divider && !l.text.isEmpty()) out << (l.right ? l.text + " | " + *l.right : l.text);
    return out;
  };
  // The bookings are passed out of order and must print by start. The status is printed for the
  // seated and the pending booking but not for the confirmed one, and allergies and notes get
  // lines of their own. The totals leave out the cancelled party: 2 + 3 + 5 = 10 guests.
  EXPECT_EQ(texts(reservationsSlip({online, gone, waiting, walkIn}, day, "The Crown", printed)),
            (QStringList{"The Crown", "RESERVATIONS", "Mon 2 Mar", "18:00  Bo | 5 guests", "Table 2 + 3 - Walk-in - Seated",
                         "19:00  Ada | 2 guests", "Table 4 - 0123 - Online", "ALLERGY: Nuts", "Note: VIP",
                         "20:00  Cy | 3 guests", "No table yet - Waiting for you", "3 bookings | 10 guests",
                         "Printed Mon 2 Mar, 17:05"}));
  // A day with nothing but cancelled bookings prints "No bookings." in place of the list and the
  // totals.
  EXPECT_EQ(texts(reservationsSlip({gone}, day, "", printed)),
            (QStringList{"RESERVATIONS", "Mon 2 Mar", "No bookings.", "Printed Mon 2 Mar, 17:05"}));
}

// --- the loyalty desk ----------------------------------------------------------------------------------------------

TEST(LoyaltyRules, CardAnswers) {
  struct Case {
    const char* member;
    LoyaltyCard card;
  };
  // The target is held between 1 and 100, so 0 becomes 1 and 250 becomes 100; one that is not a
  // number becomes 10. Stamps are truncated but not limited, which is why -4 stays. Only a real
  // true makes the reward ready, and an answer that is no object gives the default card.
  const Case cases[] = {
      {R"({"name":"Ada","currentStamps":4,"target":10,"reward":"A coffee","rewardReady":false})", {"Ada", 4, 10, "A coffee", false}},
      {R"({"currentStamps":3.7,"target":0,"rewardReady":true})", {"Guest", 3, 1, "", true}},
      {R"({"target":250,"rewardReady":"yes"})", {"Guest", 0, 100, "", false}},
      {R"({"target":"12","currentStamps":-4})", {"Guest", -4, 10, "", false}},
      {R"("Ada")", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    EXPECT_EQ(LoyaltyCard::fromJson(json(c.member)), c.card);
  }
  EXPECT_EQ(stampedWords({"Ada", 4, 10, "", false}, false), "Stamp added — 4 / 10");
  EXPECT_EQ(stampedWords({"Ada", 4, 10, "", false}, true), "Already stamped — 4 / 10");
  // A refusal can carry the member along, so the desk can still show the card with its 2 stamps.
  // Without a body there is no card, and the message names the status instead.
  const LoyaltyRefusal refused = loyaltyRefusal(409, json(R"({"message":"Not enough stamps.","member":{"name":"Ada","currentStamps":2}})"));
  EXPECT_EQ(refused.message, "Not enough stamps.");
  ASSERT_TRUE(refused.card);
  EXPECT_EQ(refused.card->currentStamps, 2);
  EXPECT_EQ(loyaltyRefusal(500, Json()).message, "The card could not be read (500).");
  EXPECT_FALSE(loyaltyRefusal(500, Json()).card);
}

TEST(LoyaltyRules, KeyBufferRefAndBody) {
  KeyBuffer keys;
  keys.type("x");
  keys.type(QString(QChar(0x1b)));  // a control key types nothing
  keys.type("y");
  // Taking the text also empties the buffer, so one scan cannot run into the next.
  EXPECT_EQ(keys.take(), "xy");
  EXPECT_TRUE(keys.isEmpty());
  // More keys than the buffer holds must leave it at exactly kMax. Since every key is the same
  // letter, this fixes the length but not which keys are kept.
  for (int i = 0; i < 10'000; ++i) keys.type("A");
  EXPECT_EQ(keys.text().size(), KeyBuffer::kMax);

  // The reference uses the last six characters of the device name and then the number; a name
  // shorter than six is used whole.
  EXPECT_EQ(loyaltyRef("device-abcdef123456", 1700000000000001), "123456-1700000000000001");
  EXPECT_EQ(loyaltyRef("ab", 5), "ab-5");
  // The dump is compared with a literal text, so the order of the keys is fixed here too. An
  // absent reference and an empty staff name are left out of the body, not sent as empty texts.
  EXPECT_EQ(loyaltyBody("xx1", QString("r1"), "Ada").dump(), R"({"scan":"xx1","ref":"r1","staff":"Ada"})");
  EXPECT_EQ(loyaltyBody("xx1", std::nullopt, "").dump(), R"({"scan":"xx1"})");
}
