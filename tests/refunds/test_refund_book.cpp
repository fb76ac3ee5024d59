// The refunds kept for the hub: the hub books a refund sent again once (by its refund id), a refund made while no
// link was up waits on disk across a restart and is booked once a link is up, refunds a restart left on the card
// machine are settled by the machine's last word, and one the hub never shows is given up with a word in the log.

#include "refunds_env.h"

#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class RefundBookTest : public RefundTest {
 protected:
  void SetUp() override {
    RefundTest::SetUp();
    startHub();
    linkToHub();
    hubTook(dojoPayment("pay-1", 20));
  }
  refunds::RefundNote note(const char* refundId, double amount = 5) {
    return refunds::RefundNote{refundId, "pay-1", "tx-pay-1", "", amount, "", "Front till"};
  }
  // A new book, as a restarted till makes it over the preferences it kept on disk.
  void reopenBook(refunds::RefundBookOptions options = {.retryMs = 100}) {
    book.reset();
    ASSERT_TRUE(await(prefs().written()));
    QFile file(data.prefsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<Json> onDisk = jr::parse(file.readAll().toStdString());
    ASSERT_TRUE(onDisk && onDisk->is_object());
    prefs().setJson(refunds::RefundBook::kPrefsKey, onDisk->value(refunds::RefundBook::kPrefsKey, Json::array()));
    refundBook(options);
  }
};

TEST_F(RefundBookTest, TheHubBooksARefundSentAgainOnce) {
  for (int i = 0; i < 3; ++i) link->send(refunds::takingRefundedMessage(note("refund-a")));
  link->send(refunds::takingRefundedMessage(note("refund-b", 2)));
  // A message of an older till without a refund id is booked each time, as before.
  Json old = refunds::takingRefundedMessage(note(""));
  old.erase("refundId");
  link->send(old);
  ASSERT_TRUE(waitUntil([&] { return hubRefunds("pay-1").size() == 3; }));
  link->send(refunds::takingRefundedMessage(note("refund-a")));
  link->send(Json{{"type", "takingsGet"}});
  QStringList ids;
  ASSERT_TRUE(waitUntil([&] {
    ids.clear();
    for (const Json& r : hubRefunds("pay-1")) ids << jr::textOr(r, {"refundId"});
    return ids.size() == 3;
  }));
  EXPECT_EQ(ids, QStringList({"refund-a", "refund-b", ""}));
}

TEST_F(RefundBookTest, ARefundMadeWithNoLinkWaitsOnDiskAcrossARestart) {
  await(link->stop());
  std::optional<QString> id = await(refundBook().start(note(""), "o1", QDateTime(QDate(2026, 3, 2), QTime(11, 5))));
  ASSERT_TRUE(id);
  EXPECT_TRUE(refundBook().busy());
  await(refundBook().made(*id));
  EXPECT_FALSE(refundBook().busy());
  EXPECT_EQ(refundBook().waiting(), 1);
  reopenBook();
  EXPECT_EQ(refundBook().waiting(), 1);
  EXPECT_DOUBLE_EQ(refundBook().unshownFor("pay-1", "", {}), 5);
  await(link->start(QStringLiteral("ws://127.0.0.1:%1").arg(hubPort), std::nullopt, false));
  ASSERT_TRUE(waitUntil([&] { return refundBook().waiting() == 0; }, 15000));
  ASSERT_EQ(hubRefunds("pay-1").size(), 1u);
  EXPECT_EQ(jr::textOr(hubRefunds("pay-1")[0], {"refundId"}), *id);
  // The hub was asked for the payment's day to see it booked.
  EXPECT_TRUE(prefs().getJson(refunds::RefundBook::kPrefsKey)->empty());
}

TEST_F(RefundBookTest, RefundsARestartLeftOnTheMachineAreSettledByItsLastWord) {
  Json kept = Json::array();
  for (const char* order : {"o-made", "o-not", "o-unknown"}) {
    kept.push_back(Json{{"refundId", std::string("refund-") + order}, {"state", "started"}, {"paymentId", "pay-1"},
                        {"providerRef", "tx-pay-1"}, {"zettleRef", ""}, {"amount", 4}, {"reason", ""},
                        {"by", "Front till"}, {"orderId", order}, {"day", "2026-03-02"}, {"atMs", clock.nowMs()}});
  }
  kept.push_back(Json{{"refundId", ""}, {"state", "started"}});  // unreadable: left out
  prefs().setJson(refunds::RefundBook::kPrefsKey, kept);
  reopenBook();
  EXPECT_EQ(refundBook().waiting(), 3);
  EXPECT_DOUBLE_EQ(refundBook().unshownFor("pay-1", "", {}), 12);  // counted against the payment meanwhile
  QStringList asked;
  await(refundBook().recover([&](QString orderId) -> QCoro::Task<std::optional<bool>> {
    asked << orderId;
    if (orderId == "o-made") co_return true;
    if (orderId == "o-not") co_return false;
    co_return std::nullopt;
  }));
  EXPECT_EQ(asked, QStringList({"o-made", "o-not", "o-unknown"}));
  EXPECT_TRUE(logged("a card refund a restart interrupted could not be confirmed — check the card machine"));
  ASSERT_TRUE(waitUntil([&] { return refundBook().waiting() == 0; }, 15000));
  ASSERT_EQ(hubRefunds("pay-1").size(), 1u);
  EXPECT_EQ(jr::textOr(hubRefunds("pay-1")[0], {"refundId"}), "refund-o-made");
}

TEST_F(RefundBookTest, TheMachinesLastWordIsAskedUntilItIsFinal) {
  machine->standing.pollsBeforeEnd = 2;
  // A refund started by a till that went before it heard the end.
  EXPECT_EQ(await(feed->refundCardById("o1", "#41", [] { return false; }, nullptr, nullptr, 5)).outcome,
            TerminalOutcome::approved);
  machine->refunds.back().finished = false;
  machine->refunds.back().polls = 0;
  refunds::FollowUpServices follow{http, clock, [this] { return cloud.baseUrl(); },
                                   [] { return HttpHeaders{}; }, 5, 2000, 10000};
  EXPECT_EQ(await(refunds::followCardRefund(follow, "o1")), std::optional<bool>(true));
  EXPECT_EQ(await(refunds::followCardRefund(follow, "never-refunded")), std::nullopt);
  machine->standing.ok = false;
  machine->standing.result = "DECLINED";
  EXPECT_EQ(await(feed->refundCardById("o2", "#42", [] { return false; }, nullptr, nullptr, 5)).outcome,
            TerminalOutcome::declined);
  EXPECT_EQ(await(refunds::followCardRefund(follow, "o2")), std::optional<bool>(false));
}

TEST_F(RefundBookTest, KeptRefundsThatWouldOfferMoneyAgainAreRefusedAtRead) {
  const auto kept = [&](const char* refundId, double amount, const char* state = "made") {
    return Json{{"refundId", refundId}, {"state", state}, {"paymentId", "pay-1"}, {"providerRef", "tx-pay-1"},
                {"zettleRef", ""}, {"amount", amount}, {"reason", ""}, {"by", "Front till"}, {"orderId", "o1"},
                {"day", "2026-03-02"}, {"atMs", clock.nowMs()}};
  };
  struct Case {
    const char* name;
    Json stored;
    int waiting;
    double unshown;  // what still counts against the payment
    int refused;     // the number the log names; 0: nothing logged
  } cases[] = {
      {"two refunds", Json::array({kept("refund-a", 4), kept("refund-b", 2)}), 2, 6, 0},
      {"an amount below nothing", Json::array({kept("refund-a", 4), kept("refund-b", -3)}), 1, 4, 1},
      {"a refund id twice", Json::array({kept("refund-a", 4), kept("refund-a", 4, "started"), kept("refund-b", 2)}), 2,
       6, 1},
      {"both, and an unreadable one",
       Json::array({kept("refund-a", -0.01), kept("refund-b", 2), kept("refund-b", 2), Json{{"refundId", ""}}}), 1, 2,
       3},
      {"nothing below nothing", Json::array({kept("refund-a", 0)}), 1, 0, 0},
  };
  const QString line = QStringLiteral("kept refunds for the hub that could not be read were left out");
  await(link->stop());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = logCount(line);
    prefs().setJson(refunds::RefundBook::kPrefsKey, c.stored);
    book.reset();
    refundBook();
    EXPECT_EQ(refundBook().waiting(), c.waiting);
    EXPECT_DOUBLE_EQ(refundBook().unshownFor("pay-1", "", {}), c.unshown);
    EXPECT_EQ(logCount(line), before + (c.refused > 0 ? 1 : 0)) << "logged once";
    if (c.refused > 0) {
      EXPECT_EQ(logLine(line)->detail, QString::number(c.refused));
    }
    for (const refunds::RefundBook::Entry& e : refundBook().kept()) EXPECT_GE(e.note.amount, 0);
  }
}

TEST_F(RefundBookTest, ARefundTheHubNeverShowsIsGivenUpWithAWord) {
  await(link->stop());
  reopenBook({.retryMs = 100, .keepMs = 60000});
  await(refundBook().add(note(""), std::nullopt));
  EXPECT_EQ(refundBook().waiting(), 1);
  clock.advance(61000);
  refundBook().flush();
  EXPECT_EQ(refundBook().waiting(), 0);
  EXPECT_TRUE(logged("the hub never showed a card refund; it is no longer offered"));
}

}  // namespace
