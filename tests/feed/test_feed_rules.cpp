// The feed's rules without state: board size sentences, status ranks and words, the status queue's answer table,
// a status change applied to a hub row, LAN rows kept on the board, ticket kinds, the ruler, refusal texts and the
// card machine's words.

#include "payments/terminal_sale.h"
#include "feed/feed_rows.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

std::shared_ptr<Json> rowOf(const char* text) { return std::make_shared<Json>(Json::parse(text)); }

TEST(FeedRules, BoardSizeSentences) {
  struct Case {
    int before, n;
    const char* message;  // nullptr: nothing logged
  } cases[] = {
      {-1, 1, "Order board loaded — 1 live order"},
      {-1, 0, "Order board loaded — 0 live orders"},
      {-1, 7, "Order board loaded — 7 live orders"},
      {5, 6, "1 new order came in — 6 live now"},
      {2, 6, "4 new orders came in — 6 live now"},
      {5, 3, "2 orders closed — 3 live now"},
      {5, 4, "1 order closed — 4 live now"},
      {5, 5, nullptr},
  };
  for (const auto& c : cases) {
    const auto m = feed::boardCountMessage(c.before, c.n);
    if (!c.message)
      EXPECT_FALSE(m) << c.before << "→" << c.n;
    else
      EXPECT_EQ(m.value_or("none").toStdString(), c.message) << c.before << "→" << c.n;
  }
}

TEST(FeedRules, StatusRanksAndWords) {
  struct Case {
    const char* status;
    int rank;
    const char* words;
  } cases[] = {
      {"received", 1, "taken"},          {"accepted", 2, "accepted"},
      {"preparing", 3, "being cooked"},  {"ready", 4, "ready to serve"},
      {"out_for_delivery", 5, "out for delivery"}, {"delivered", 6, "served or handed over"},
      {"cancelled", 6, "cancelled"},     {"refunded", 6, "refunded"},
      {"pending_payment", 0, "pending_payment"},   {"", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(feed::statusRank(c.status), c.rank) << c.status;
    EXPECT_EQ(feed::plainStatus(c.status).toStdString(), c.words) << c.status;
  }
}

TEST(FeedRules, StatusQueueAnswers) {
  using V = feed::QueueVerdict;
  struct Case {
    int status;
    V verdict;
  } cases[] = {
      {200, V::taken}, {201, V::taken}, {204, V::taken}, {404, V::taken}, {409, V::taken},
      {401, V::wait},  {403, V::wait},  {429, V::wait},  {502, V::wait},  {503, V::wait},  {504, V::wait},
      {400, V::refused}, {410, V::refused}, {422, V::refused}, {499, V::refused},
      {500, V::retry}, {501, V::retry}, {505, V::retry}, {302, V::retry}, {100, V::retry}, {0, V::retry},
  };
  for (const auto& c : cases) EXPECT_EQ(feed::queueVerdict(c.status), c.verdict) << c.status;
}

TEST(FeedRules, AStatusChangeOnAHubRowFollowsItsStations) {
  const char* twoStations =
      R"({"_id":"o1","status":"preparing","items":[{"station":"Grill"},{"station":"bar"},{"name":"x"},"odd",
          {"station":"none"},{"station":""}]})";
  struct Case {
    const char* row;
    const char* status;
    const char* station;
    const char* expected;  // status, then stationStatus as JSON
  } cases[] = {
      // One station of two made ready: the order waits for the other ("kitchen" counts as received).
      {twoStations, "ready", "grill", R"("preparing" {"grill":"ready"})"},
      {R"({"_id":"o1","status":"preparing","items":[{"station":"grill"},{"station":"bar"}],
           "stationStatus":{"bar":"ready"}})",
       "ready", "Grill", R"("ready" {"bar":"ready","grill":"ready"})"},
      // A single station counts as the row's status when it has no entry.
      {R"({"_id":"o1","status":"ready","items":[{"station":"grill"}]})", "delivered", "bar",
       R"("delivered" {"bar":"delivered"})"},
      {R"({"_id":"o1","status":"preparing","items":[]})", "ready", "grill", R"("ready" {"grill":"ready"})"},
      // The whole order: every station of a multi-station row follows.
      {R"({"_id":"o1","status":"preparing","items":[{"station":"grill"},{"station":"bar"}]})", "ready", "",
       R"("ready" {"grill":"ready","bar":"ready"})"},
      {R"({"_id":"o1","status":"preparing","items":[{"station":"grill"}]})", "ready", "", R"("ready" null)"},
  };
  for (const auto& c : cases) {
    const Json out = feed::withStatus(Json::parse(c.row), c.status, c.station);
    const std::string got =
        out["status"].dump() + " " + (out.contains("stationStatus") ? out["stationStatus"].dump() : "null");
    // The expected texts are written with blanks in the objects' separators removed.
    std::string expected = c.expected;
    EXPECT_EQ(got, expected) << c.row << " " << c.status << "@" << c.station;
  }
}

TEST(FeedRules, LanRowsStayOnlyWhileTheCloudLacksThemAndTheQueueHoldsThem) {
  const std::vector<BoardRow> old{
      {rowOf(R"({"_id":"lan-a","clientOrderId":"a"})"), std::nullopt},
      {rowOf(R"({"_id":"lan-b","clientOrderId":"b"})"), std::nullopt},
      {rowOf(R"({"_id":"lan-c","clientOrderId":"c"})"), std::nullopt},
      {rowOf(R"({"_id":"x1","clientOrderId":"d"})"), std::nullopt},
  };
  const std::vector<BoardRow> fresh{{rowOf(R"({"_id":"c-a","clientOrderId":"a"})"), std::nullopt},
                                    {rowOf(R"({"_id":"c-z","clientOrderId":""})"), std::nullopt}};
  const auto kept = feed::keptLanRows(old, fresh, {"a", "b", "d"});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ((*kept[0].row)["_id"], "lan-b");  // "a" is in the cloud now, "c" left the queue, "x1" is not a LAN row
}

TEST(FeedRules, TicketKinds) {
  struct Case {
    const char* prints;
    bool kitchen, printerOn;
    const char* kind;
  } cases[] = {
      {"kitchen", false, true, "kitchen"}, {"collection", false, true, "collection"},
      {"none", true, true, "kitchen"},     {"none", true, false, "none"},
      {"none", false, true, "none"},       {"", false, true, "kitchen"},
      {"odd", false, true, "odd"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(feed::ticketKindOf(c.prints, c.kitchen, c.printerOn).toStdString(), c.kind) << c.prints;
}

TEST(FeedRules, RulerSegments) {
  EXPECT_EQ(feed::rulerSegments(100), "|0      |1      |2      ");
  EXPECT_EQ(feed::rulerSegments(96), "|0      |1      ");
  EXPECT_EQ(feed::rulerSegments(576).count('|'), 12);
  EXPECT_TRUE(feed::rulerSegments(576).startsWith("|0      |1"));
  EXPECT_TRUE(feed::rulerSegments(576).endsWith("|1      "));  // the digit wraps after 9
}

TEST(FeedRules, RefusalTexts) {
  auto answer = [](int status, const char* body) {
    HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
  };
  EXPECT_EQ(feed::messageOf(answer(400, R"({"message":"Table is closed"})"), "HTTP 400"), "Table is closed");
  EXPECT_EQ(feed::messageOf(answer(400, R"({"message":12})"), "HTTP 400"), "HTTP 400");
  EXPECT_EQ(feed::messageOf(answer(500, "<html>"), "HTTP 500"), "HTTP 500");
  EXPECT_EQ(feed::messageOf(answer(500, ""), "Payment failed (500)"), "Payment failed (500)");
  EXPECT_EQ(feed::messageOf(answer(500, R"(["message"])"), "x"), "x");
}

TEST(FeedRules, OrderTests) {
  Order o;
  o.status = "received";
  o.orderType = "collection";
  o.source = "online";
  o.paymentStatus = "unpaid";
  EXPECT_TRUE(o.needsConfirming());
  EXPECT_FALSE(feed::isKitchens(o, false, false));
  EXPECT_TRUE(feed::isKitchens(o, true, false));
  EXPECT_TRUE(feed::isKitchens(o, false, true));
  o.status = "accepted";
  EXPECT_TRUE(feed::isKitchens(o, false, false));
  o.status = "ready";
  EXPECT_FALSE(feed::isKitchens(o, true, true));

  Order refunded;
  refunded.status = "refunded";
  EXPECT_TRUE(feed::stoppable(refunded));
  refunded.history = {StatusStep{QDateTime(QDate(2026, 3, 2), QTime(11, 0)), std::nullopt, "delivered"}};
  EXPECT_FALSE(feed::stoppable(refunded));

  Order cancelled;
  cancelled.status = "cancelled";
  const QDateTime floor(QDate(2026, 3, 2), QTime(12, 0));
  EXPECT_TRUE(feed::killedSince(cancelled, floor));  // no step: counts as since
  cancelled.history = {StatusStep{floor.addSecs(-120), std::nullopt, "cancelled"}};
  EXPECT_FALSE(feed::killedSince(cancelled, floor));
  cancelled.history.push_back(StatusStep{floor.addSecs(5), std::nullopt, "refunded"});
  EXPECT_TRUE(feed::killedSince(cancelled, floor));

  Order keyed;
  keyed.id = "c1";
  keyed.orderNumber = "42";
  keyed.clientOrderId = "pos-1";
  EXPECT_EQ(feed::keysOf(keyed), (QStringList{"c1", "pos-1"}));  // a short callout is no key
  keyed.orderNumber = "CROW-42";
  EXPECT_EQ(feed::keysOf(keyed), (QStringList{"c1", "CROW-42", "pos-1"}));
  EXPECT_EQ(feed::copyKeyOf(keyed), "pos-1");
  keyed.clientOrderId.reset();
  EXPECT_EQ(feed::copyKeyOf(keyed), "c1");
}

TEST(CardMachineWords, PromptsStatusesAndOfflineRefusals) {
  EXPECT_EQ(terminal_sale::machineSays("PRESENT_CARD"), "Present the card on the machine");
  EXPECT_EQ(terminal_sale::machineSays("CONNECTING"), "Please wait…");
  EXPECT_EQ(terminal_sale::machineSays(""), "Waiting for the card machine…");
  EXPECT_EQ(terminal_sale::machineSays("SOMETHING_NEW"), "something new");
  EXPECT_EQ(terminal_sale::sessionStatusLabel("Initiated"), "In progress");
  EXPECT_EQ(terminal_sale::sessionStatusLabel("Odd"), "Odd");
  EXPECT_EQ(terminal_sale::tillLine("PRESENT_CARD", ""), "Present the card on the machine");
  EXPECT_EQ(terminal_sale::tillLine("PIN_ENTRY", "Initiated"),
            "Customer is entering their PIN\nMachine status: In progress");
  for (const char* text : {"Terminal UNAVAILABLE", "not available now", "offline", "No terminal found"})
    EXPECT_TRUE(terminal_sale::looksOffline(text)) << text;
  EXPECT_FALSE(terminal_sale::looksOffline("declined"));

  TerminalResult r;
  r.outcome = TerminalOutcome::offline;
  r.tpi = "T1";
  EXPECT_EQ(r.message(), "Card machine T1 is off the network — check the machine itself");
  r.tpi = "";
  EXPECT_EQ(r.message(), "Card machine is off the network — check the machine itself");
  r.outcome = TerminalOutcome::wouldNotStart;
  r.detail = "HTTP 500";
  EXPECT_EQ(r.message(), "The card machine would not start — HTTP 500");
}

}  // namespace

// A read of what changed names every order on the board: an id that stands where the held board has that order is
// the held order's own text, any other is read as it is written.
TEST(FeedRules, ARereadBoardsIdsAreTheHeldOrdersOwn) {
  QList<Order> held;
  for (const char* id : {"a", "b", "ä", "5"}) held.push_back(Order::fromJson(Json{{"_id", id}}));
  const QByteArray body = R"({"version":7,"full":false,"ids":["a","x","ä",5,"extra"],"orders":[]})";
  const BoardRead read = feed::readBoard(body, false, held);
  ASSERT_EQ(read.ids, (QStringList{"a", "x", "ä", "5", "extra"}));
  EXPECT_EQ(read.ids[0].constData(), held[0].id.constData());
  EXPECT_NE(read.ids[1].constData(), held[1].id.constData());

  // The same ids in the same order: no list of them, and the held board itself, shared.
  const BoardRead same = feed::readBoard(R"({"version":8,"full":false,"ids":["a","b","ä","5"],"orders":[]})", false, held);
  EXPECT_TRUE(same.idsAsHeld);
  EXPECT_TRUE(same.ids.isEmpty());
  EXPECT_TRUE(feed::mergedBoard(held, same, {}).isSharedWith(held));
  // Without a held board the ids are read as written.
  EXPECT_EQ(feed::readBoard(body, false).ids, read.ids);
}

// The board after a read of what changed, whether its ids are the held board's (no list of them made) or not: the
// orders it names in its order, each as the read brought it, else as held.
TEST(FeedRules, ABoardReadAgainIsTheHeldBoardWithWhatChanged) {
  auto order = [](const char* id, const char* status) {
    return Order::fromJson(Json{{"_id", id}, {"status", status}, {"orderType", "collection"}});
  };
  const QList<Order> held{order("a", "received"), order("b", "received"), order("c", "received")};
  struct Case {
    const char* name;
    const char* ids;     // the read's list of ids
    const char* orders;  // the orders it brings
    bool asHeld;         // no list of ids is made
    QStringList board;   // id:status of the board after it
  };
  const std::vector<Case> cases{
      {"nothing changed", R"(["a","b","c"])", "[]", true, {"a:received", "b:received", "c:received"}},
      {"one order changed", R"(["a","b","c"])", R"([{"_id":"b","status":"ready"}])", true,
       {"a:received", "b:ready", "c:received"}},
      {"the last order left", R"(["a","b"])", "[]", false, {"a:received", "b:received"}},
      {"the first order left", R"(["b","c"])", "[]", false, {"b:received", "c:received"}},
      {"one came in", R"(["n","a","b","c"])", R"([{"_id":"n","status":"received"}])", false,
       {"n:received", "a:received", "b:received", "c:received"}},
      {"one came in last", R"(["a","b","c","n"])", R"([{"_id":"n","status":"accepted"}])", false,
       {"a:received", "b:received", "c:received", "n:accepted"}},
      {"one changed, one left", R"(["a","c"])", R"([{"_id":"c","status":"ready"}])", false,
       {"a:received", "c:ready"}},
      {"in another order", R"(["c","a","b"])", "[]", false, {"c:received", "a:received", "b:received"}},
      {"an unreadable id", R"(["a",7,"c"])", "[]", false, {"a:received", "c:received"}},
  };
  for (const Case& c : cases) {
    const QByteArray body =
        QByteArray(R"({"version":9,"full":false,"ids":)") + c.ids + R"(,"orders":)" + c.orders + "}";
    const BoardRead read = feed::readBoard(body, false, held);
    ASSERT_TRUE(read.partial) << c.name;
    EXPECT_EQ(read.idsAsHeld, c.asHeld) << c.name;
    EXPECT_EQ(read.ids.isEmpty(), c.asHeld) << c.name;
    QList<Order> changed;
    for (const BoardRow& r : read.rows)
      if (r.order) changed.push_back(*r.order);
    const QList<Order> board = feed::mergedBoard(held, read, changed);
    QStringList got;
    for (const Order& o : board) got << o.id + ":" + o.status;
    EXPECT_EQ(got, c.board) << c.name;
    // Nothing changed: the held board itself.
    EXPECT_EQ(board.isSharedWith(held), std::string(c.name) == "nothing changed") << c.name;
  }
}
