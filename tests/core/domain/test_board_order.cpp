// The order-status board's slim order record.
#include "core/domain/board_order.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

BoardOrder board(const char* text) { return BoardOrder::fromJson(Json::parse(text)); }
// The closing Z makes Qt read the text as UTC, so the expected times do not depend on the time
// zone of the machine.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

}  // namespace

TEST(BoardOrderRead, NumberAndStatus) {
  // A null orderNumber gives way to the next key that holds a number. The call number is the part
  // after the last dash, so "kiosk-1700-42" is called as 42, and a number without a dash is called
  // whole. Statuses are trimmed and put in lower case, and a numeric one is kept as text.
  struct Case {
    const char* json;
    const char* number;
    const char* call;
    const char* status;
    bool ready;
    bool preparing;
  } cases[] = {
      {R"({"callout": 517, "status": " READY "})", "517", "517", "ready", true, false},
      {R"({"orderNumber": null, "orderNum": " kiosk-1700-42 ", "status": "Preparing"})", "kiosk-1700-42", "42",
       "preparing", false, true},
      {R"({"number": "A1", "status": "received"})", "A1", "A1", "received", false, true},
      {R"({"code": "X", "status": "accepted"})", "X", "X", "accepted", false, true},
      {R"({"orderNumber": "7", "status": "delivered"})", "7", "7", "delivered", false, false},
      {R"({"status": "cancelled"})", "", "", "cancelled", false, false},
      {R"({"status": 5})", "", "", "5", false, false},
      {R"({})", "", "", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const BoardOrder b = board(c.json);
    EXPECT_EQ(b.orderNumber, QString::fromLatin1(c.number));
    EXPECT_EQ(b.callNumber(), QString::fromLatin1(c.call));
    EXPECT_EQ(b.status, QString::fromLatin1(c.status));
    EXPECT_EQ(b.isReady(), c.ready);
    // Received, accepted and preparing all count as preparing. Delivered, cancelled, unknown and
    // empty statuses are neither preparing nor ready, so one flag cannot be derived from the
    // other.
    EXPECT_EQ(b.isPreparing(), c.preparing);
  }
}

TEST(BoardOrderRead, Times) {
  struct Case {
    const char* json;
    std::optional<QDateTime> created;
    std::optional<QDateTime> ready;
  } cases[] = {
      {R"({"readyAt": "2026-01-15T12:30:00Z", "createdAt": "2026-01-15T12:00:00Z"})", utc("2026-01-15T12:00:00Z"),
       utc("2026-01-15T12:30:00Z")},
      // The latest "ready" entry; entries without a readable time or of another status are skipped.
      {R"({"statusHistory": [{"status": "ready", "at": "2026-01-15T12:20:00Z"},
          {"status": "ready", "at": "2026-01-15T12:10:00Z"}, {"status": "ready", "at": "soon"},
          {"status": "delivered", "at": "2026-01-15T13:00:00Z"}, "x"]})",
       std::nullopt, utc("2026-01-15T12:20:00Z")},
      {R"({"readyAt": "bad", "statusHistory": [{"status": "ready", "at": "2026-01-15T12:20:00Z"}]})", std::nullopt,
       utc("2026-01-15T12:20:00Z")},
      {R"({"statusHistory": {"ready": "2026-01-15T12:20:00Z"}})", std::nullopt, std::nullopt},
      {R"({"createdAt": "not a time", "at": "2026-01-15T12:00:00Z"})", std::nullopt, std::nullopt},
      {R"({"createdAt": null, "at": "2026-01-15T12:00:00Z"})", utc("2026-01-15T12:00:00Z"), std::nullopt},
      {R"({"createdAt": 1700000000})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const BoardOrder b = board(c.json);
    // "at" stands in for createdAt only when that is null or absent: an unreadable createdAt gives
    // no time even beside a good "at". A bare number is not taken as an epoch time.
    EXPECT_EQ(b.createdAt, c.created);
    // A readable readyAt settles the time, and an unreadable one falls back to the history. The
    // history has to be a list; an object in its place is ignored.
    EXPECT_EQ(b.readyAt, c.ready);
  }
}

TEST(BoardOrderRead, ReadyOrderFallsBackToCreatedThenToTheEarliestTime) {
  const BoardOrder ready = board(R"({"readyAt": "2026-01-15T12:30:00Z", "createdAt": "2026-01-15T12:00:00Z"})");
  const BoardOrder created = board(R"({"createdAt": "2026-01-15T12:00:00Z"})");
  const BoardOrder none = board(R"({"orderNumber": "1"})");
  EXPECT_EQ(ready.readyOrder(), utc("2026-01-15T12:30:00Z"));
  EXPECT_EQ(created.readyOrder(), utc("2026-01-15T12:00:00Z"));
  // An order without times still gets a valid time, one before the year 1, so that sorting by
  // readyOrder needs no special case and puts it ahead of orders with present-day times.
  ASSERT_TRUE(none.readyOrder().isValid());
  EXPECT_LT(none.readyOrder(), utc("0001-01-01T00:00:00Z"));
  EXPECT_LT(none.readyOrder(), created.readyOrder());
}
