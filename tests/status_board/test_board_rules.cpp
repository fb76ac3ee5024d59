// The board's rules as tables: ranks and call numbers, the merge, what drops out of the table, the two lists and
// their order, the fresh numbers, the on-screen text, failed answers' texts and the readers of bad input.

#include "roles/status_board/board_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::board;

namespace {

// Ages in the tables count back from this fixed instant, so no result depends on the machine's
// clock.
const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0));

// Both times are ages in seconds before kNow. A negative age lies ahead of it (-30 gives
// 12:00:30), and nullopt leaves the field unset, which the drop and sort rules treat differently
// from an old time.
BoardOrder order(const QString& number, const QString& status, std::optional<qint64> createdSecsAgo = 60,
                 std::optional<qint64> readySecsAgo = std::nullopt) {
  BoardOrder o;
  o.orderNumber = number;
  o.status = status;
  if (createdSecsAgo) o.createdAt = kNow.addSecs(-*createdSecsAgo);
  if (readySecsAgo) o.readyAt = kNow.addSecs(-*readySecsAgo);
  return o;
}

// Keeps the list's order and compares call numbers only, so A-12 and B-12 both come out as "12".
QStringList numbersOf(const std::vector<BoardOrder>& list) {
  QStringList out;
  for (const BoardOrder& o : list) out << o.callNumber();
  return out;
}

// Follows keys(), so a comparison also checks each number's place in the table, and the status
// tells which of two merged rows won.
QStringList tableOf(const OrderTable& t) {
  QStringList out;
  for (const QString& k : t.keys()) out << k + QLatin1Char(':') + t.at(k).status;
  return out;
}

TEST(BoardRules, RanksAndCallNumbers) {
  // The three endings share the top rank. Statuses outside the ladder get 0, and so does "READY",
  // because the match is case-sensitive.
  const std::pair<const char*, int> ranks[] = {{"received", 1},  {"accepted", 2},         {"preparing", 3},
                                               {"ready", 4},     {"delivered", 5},        {"cancelled", 5},
                                               {"refunded", 5},  {"out_for_delivery", 0}, {"pending_payment", 0},
                                               {"", 0},          {"READY", 0}};
  for (const auto& [status, rank] : ranks) EXPECT_EQ(rankOf(QString::fromLatin1(status)), rank) << status;

  // The call number is what follows the last hyphen: "CROW-A-7" gives "7", not "A-7". Without a
  // hyphen it is the whole number, and a trailing hyphen leaves it empty.
  const std::pair<const char*, const char*> numbers[] = {
      {"A-12", "12"}, {"12", "12"}, {"CROW-A-7", "7"}, {"A-", ""}, {"", ""}};
  for (const auto& [number, call] : numbers) {
    BoardOrder o;
    o.orderNumber = QString::fromLatin1(number);
    EXPECT_EQ(o.callNumber(), QString::fromLatin1(call)) << number;
  }
}

TEST(BoardRules, MergeKeepsReadyNumbersAndRemovesFinishedOnes) {
  // `first` and `second` stand for two successive answers merged into one table; `table` is what
  // must be left after both.
  struct Case {
    const char* name;
    std::vector<BoardOrder> first;
    std::vector<BoardOrder> second;
    QStringList table;
  };
  // Rank alone does not decide. A ready row gives way only to a finished status, so rank 0
  // "out_for_delivery" is skipped over it, yet the same status replaces "preparing" (3). Rows
  // sharing a call number count as one order even within one list: B-12 arrives as a step back for
  // "12" and the ready A-12 stays.
  const Case cases[] = {
      {"ready then preparing stays ready", {order("A-1", "ready")}, {order("A-1", "preparing")}, {"1:ready"}},
      {"ready then delivered goes", {order("A-1", "ready")}, {order("A-1", "delivered")}, {}},
      {"preparing then cancelled goes", {order("A-1", "preparing")}, {order("A-1", "cancelled")}, {}},
      {"ready then refunded goes", {order("A-1", "ready")}, {order("A-1", "refunded")}, {}},
      {"ready then out for delivery is skipped", {order("A-1", "ready")}, {order("A-1", "out_for_delivery")},
       {"1:ready"}},
      {"preparing then out for delivery is stored", {order("A-1", "preparing")}, {order("A-1", "out_for_delivery")},
       {"1:out_for_delivery"}},
      {"received then ready", {order("A-1", "received")}, {order("A-1", "ready")}, {"1:ready"}},
      {"two numbers share a call number, the later merged after", {},
       {order("A-12", "ready"), order("B-12", "preparing")}, {"12:ready"}},
      {"an empty call number is passed over", {}, {order("A-", "preparing"), order("", "ready")}, {}},
      {"replacing keeps the place", {order("A-1", "received"), order("A-2", "received")}, {order("A-1", "accepted")},
       {"1:accepted", "2:received"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderTable t;
    QSet<QString> seen;
    merge(t, c.first, seen);
    // Without this, numbers left from the first merge could satisfy the check on the second one
    // below.
    seen.clear();
    merge(t, c.second, seen);
    EXPECT_EQ(tableOf(t), c.table);
    // Every call number of the list is seen, skipped or not.
    for (const BoardOrder& o : c.second)
      if (!o.callNumber().isEmpty()) {
        // dropAbsent goes by this set: a ready number whose lower status was skipped would, if
        // missing here, be dropped as absent once its order is 45 s old.
        EXPECT_TRUE(seen.contains(o.callNumber()));
      }
  }
}

TEST(BoardRules, AbsentAndOldOrdersDrop) {
  struct Case {
    const char* name;
    BoardOrder held;
    bool seen;
    bool keptAbsent;  // after the 45 s rule
    bool keptOld;     // after the 4 h rule
  };
  // The limits close on different sides: an absent order goes at exactly 45 s, while one of
  // exactly 4 h (14,400 s) stays and goes a second later. Without a creation time an absent order
  // gets no grace at all, but the 4 h rule never removes it. A future time gives a negative age,
  // under both limits.
  const Case cases[] = {
      {"absent, created 44 s ago", order("1", "preparing", 44), false, true, true},
      {"absent, created 45 s ago", order("1", "preparing", 45), false, false, true},
      {"absent, no creation time", order("1", "preparing", std::nullopt), false, false, true},
      {"seen, no creation time", order("1", "preparing", std::nullopt), true, true, true},
      {"seen, created 4 h ago", order("1", "ready", 14'400), true, true, true},
      {"seen, created 4 h 1 s ago", order("1", "ready", 14'401), true, true, false},
      {"created in the future", order("1", "ready", -30), false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderTable t;
    t.put(c.held.callNumber(), c.held);
    QSet<QString> seen;
    if (c.seen) seen.insert(c.held.callNumber());
    // Each rule works on its own copy, so a row removed by one cannot hide what the other does.
    OrderTable absent = t;
    dropAbsent(absent, seen, kNow);
    EXPECT_EQ(absent.size(), c.keptAbsent ? 1 : 0);
    OrderTable old = t;
    pruneOld(old, kNow);
    EXPECT_EQ(old.size(), c.keptOld ? 1 : 0);
  }
}

TEST(BoardRules, ListsAndTheirOrder) {
  OrderTable t;
  const BoardOrder all[] = {order("1", "preparing", 100),           order("2", "received", std::nullopt),
                            order("3", "accepted", 300),            order("4", "ready", 500, 10),
                            order("5", "ready", 400, std::nullopt), order("6", "ready", std::nullopt, std::nullopt),
                            order("7", "ready", 50, 60),            order("8", "out_for_delivery", 10),
                            order("9", "pending_payment", 10)};
  for (const BoardOrder& o : all) t.put(o.callNumber(), o);
  const Groups g = group(t);
  // In progress oldest first, a missing creation time first; ready by ready time (else creation), latest first,
  // without either last; other statuses in neither list.
  EXPECT_EQ(numbersOf(g.preparing), (QStringList{"2", "3", "1"}));
  // Ready times put 4 (10 s ago) before 7 (60 s ago); 5 has none and falls back to its creation
  // 400 s ago; 6 has neither. By creation alone 4, made 500 s ago, would come after 7 and 5.
  EXPECT_EQ(numbersOf(g.ready), (QStringList{"4", "7", "5", "6"}));
  // Grouping only reads the table: 8 and 9 are in neither list but are still held.
  EXPECT_EQ(t.size(), 9);
}

TEST(BoardRules, FreshNumbersAndTheScreenText) {
  const std::vector<BoardOrder> ready = {order("4", "ready"), order("7", "ready")};
  // No earlier numbers are given, so only the false flag keeps 4 and 7 from counting as new.
  EXPECT_EQ(freshlyReady(ready, {}, false), QStringList()) << "the first regroup marks nothing";
  EXPECT_EQ(freshlyReady(ready, {"7"}, true), QStringList{"4"});
  EXPECT_EQ(freshlyReady(ready, {"4", "7"}, true), QStringList());

  const std::vector<BoardOrder> preparing = {order("10", "received"), order("9", "preparing")};
  // The parts are preparing, ready and fresh. The two lists keep their order, while the fresh
  // numbers are sorted as text ("10" before "4"), so the same set in another order gives the same
  // text.
  EXPECT_EQ(onScreen(preparing, ready, {"7", "10", "4"}), QStringLiteral("10,9|4,7|10,4,7"));
  // The bars stay when the parts are empty, so a number moving between columns still changes the
  // text.
  EXPECT_EQ(onScreen({}, {}, {}), QStringLiteral("||"));
}

TEST(BoardRules, FailedAnswersText) {
  struct Case {
    const char* name;
    QByteArray body;
    const char* text;
  };
  // Only a text "message" inside an object is used; any other body, even an empty one, gives the
  // caller's fallback without throwing.
  const Case cases[] = {
      {"a message", R"({"message":"x"})", "x"},
      {"not JSON", "<html><body>Bad gateway</body></html>", "HTTP 503"},
      {"a message that is not text", R"({"message":5})", "HTTP 503"},
      {"a null message", R"({"message":null})", "HTTP 503"},
      {"a list", R"(["x"])", "HTTP 503"},
      {"empty", "", "HTTP 503"},
  };
  for (const Case& c : cases) EXPECT_EQ(messageOf(c.body, QStringLiteral("HTTP 503")), QString::fromUtf8(c.text)) << c.name;
}

TEST(BoardRules, TheListAnswerReadsOnlyAListOfOrders) {
  struct Case {
    const char* name;
    QByteArray body;
    std::optional<QStringList> numbers;  // none: refused
  };
  // One element that is not an object refuses the whole list, but wrong fields inside an object do
  // not: the number 7 reads as "7". A row whose orderNumber is null is left out, or numbersOf
  // would show an empty entry before "3".
  const Case cases[] = {
      {"a list", R"([{"orderNumber":"A-1","status":"ready"},{"orderNumber":"A-2"}])", QStringList{"1", "2"}},
      {"empty", "[]", QStringList{}},
      {"an object", R"({"orders":[]})", std::nullopt},
      {"HTML", "<html>Service Unavailable</html>", std::nullopt},
      {"null", "null", std::nullopt},
      {"an element that is not an object", R"([{"orderNumber":"1"}, 5])", std::nullopt},
      {"a null element", R"([null])", std::nullopt},
      {"fields of the wrong kind", R"([{"orderNumber":7,"status":["x"],"createdAt":12,"readyAt":{}}])",
       QStringList{"7"}},
      {"null fields", R"([{"orderNumber":null},{"orderNumber":"B-3","status":null,"createdAt":null}])",
       QStringList{"3"}},
      {"too deep", QByteArray(200, '[') + QByteArray(200, ']'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.numbers) {
      // A refusal throws, which keeps a bad answer apart from "[]", a valid answer with no orders.
      EXPECT_THROW(readList(c.body), JsonError);
      continue;
    }
    EXPECT_EQ(numbersOf(readList(c.body)), *c.numbers);
  }
  // A body larger than the board reads is refused before it is decoded.
  QByteArray huge = "[";
  // Spaces between brackets are a valid empty list, so at kMaxListBytes + 2 bytes only the size
  // can be the reason for refusing it.
  huge += QByteArray(qsizetype(kMaxListBytes), ' ');
  huge += "]";
  try {
    readList(huge);
    ADD_FAILURE() << "a huge body was read";
  } catch (const JsonError& e) {
    // Unreadable JSON throws the same type, so the message is what shows that the size limit
    // refused the body.
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("the order list is larger than this device reads")) << e.what();
  }
}

TEST(BoardRules, HubFramesWithBadOrderLists) {
  struct Case {
    const char* name;
    const char* frame;
    std::optional<QStringList> numbers;  // none: not an order list
  };
  // Here a refusal is an empty optional, not an exception, and an empty list is still a value.
  // Both the "orders" type and a proper list are needed: a type of 5 is refused even with a valid
  // list.
  const Case cases[] = {
      {"orders", R"({"type":"orders","orders":[{"orderNumber":"A-1","status":"ready"}]})", QStringList{"1"}},
      {"empty", R"({"type":"orders","orders":[]})", QStringList{}},
      {"another type", R"({"type":"beat"})", std::nullopt},
      {"no list", R"({"type":"orders"})", std::nullopt},
      {"a null list", R"({"type":"orders","orders":null})", std::nullopt},
      {"a list that is a map", R"({"type":"orders","orders":{"a":1}})", std::nullopt},
      {"a list that is text", R"({"type":"orders","orders":"[]"})", std::nullopt},
      {"an element that is not an object", R"({"type":"orders","orders":[{"orderNumber":"1"},"2"]})", std::nullopt},
      {"a type that is not text", R"({"type":5,"orders":[]})", std::nullopt},
      {"not an object", R"([1,2])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = readHubOrders(Json::parse(c.frame));
    // Stops the test on a mismatch, so `c.numbers` is known to hold a value when it is
    // dereferenced below.
    ASSERT_EQ(read.has_value(), c.numbers.has_value());
    if (read) {
      EXPECT_EQ(numbersOf(*read), *c.numbers);
    }
  }
}

}  // namespace
