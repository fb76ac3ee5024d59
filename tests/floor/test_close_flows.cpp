// The table close screen's flows on a real table store over a fake cloud on 127.0.0.1 and a counter printer on
// loopback: closing settled or still owing from the ledger the records give, voiding a payment (and a void the
// records refuse), a ledger that cannot be read, and the printed bill at the counter's printer or failing there.

#include "floor_flow.h"

#include "printing/escpos.h"
#include "printing/station_printer.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

// A payment of the ledger, on order o1.
Json payment(const char* id, const char* method, double amount, const char* person = nullptr) {
  Json p{{"id", id}, {"orderId", "o1"}, {"method", method}, {"amount", amount}, {"at", "2026-03-02T12:05:00"},
         {"takenBy", "Ann"}};
  if (person) p["person"] = person;
  return p;
}

class CloseFlow : public FloorFlow {
 protected:
  // The cloud takes every write to a tab and answers the ledger and voids as the test holds them now.
  // The cloud takes every write to a tab and answers the ledger and voids as the test holds them now.
  void cloudWithLedger() {
    cloudTakesTableWrites([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method == "GET" && r.path.startsWith("/api/device/tables/") && r.path.endsWith("/payments"))
        return ledgerStatus == 200 ? ScriptedResponse::json(ledger) : ScriptedResponse::make(ledgerStatus);
      if (r.method == "POST" && r.path.startsWith("/api/device/orders/") && r.path.endsWith("/void"))
        return ScriptedResponse::json(Json{{"message", "Refunds are closed for today"}}, voidStatus);
      return std::nullopt;
    });
  }
  // Table 5 with a 30.00 steak and a 10.00 part payment by card.
  TableTab partPaidFive() {
    startTill();
    cloudWithLedger();
    tables->setStaff(QStringLiteral("Ann"));
    const TableTab five = seat("5", {{"Steak", 30, 1}});
    await(tables->payPartial(five, "card", std::nullopt, 10, 0));
    return *tabAt("5");
  }
  std::unique_ptr<TableCloseScreenState> closeScreen(const TableTab& tab) {
    auto screen = std::make_unique<TableCloseScreenState>(services(), tab);
    hear(screen.get());
    screen->connect(screen.get(), &TableCloseScreenState::leave, screen.get(), [this](const QVariant& a) { left = a; });
    EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }));
    return screen;
  }
  bool closeSent(const QByteArray& bodyHas) const {
    for (const RecordedRequest& r : cloud.requests())
      if (r.method == "POST" && r.path.endsWith("/close") && r.body.contains(bodyHas)) return true;
    return false;
  }

  Json ledger = Json::object();
  int ledgerStatus = 200;
  int voidStatus = 200;
  std::optional<QVariant> left;
};

// The close button decides by what the ledger says is still owed.
struct CloseCase {
  const char* name;
  Json payments;
  double paid;
  QString closeText;
  bool reasonAsked;
  QByteArray recorded;  // in what the records are told of the close
};

class CloseFromLedger : public CloseFlow, public ::testing::WithParamInterface<CloseCase> {};

}  // namespace

TEST_P(CloseFromLedger, TheTableClosesSettledOrWithAReasonAndTheRecordsHearHow) {
  const CloseCase& c = GetParam();
  const TableTab five = partPaidFive();
  ledger = Json{{"payments", c.payments}, {"paid", c.paid}, {"servedBy", "Ann"}};
  auto screen = closeScreen(five);
  EXPECT_EQ(screen->figuresView().value("closeText").toString(), c.closeText);
  if (c.reasonAsked) asker.answer("reason", QStringLiteral("Walked out"));
  await(screen->closeNow());

  EXPECT_EQ(asker.kinds().contains("reason"), c.reasonAsked);
  EXPECT_FALSE(asker.kinds().contains("manager")) << "closing asks no approval";
  EXPECT_TRUE(left.has_value()) << "the screen goes once the table is closed";
  EXPECT_TRUE(screen->noticeText().isEmpty()) << screen->noticeText().toStdString();
  EXPECT_FALSE(tabAt("5").has_value());
  EXPECT_TRUE(waitUntil([&] { return closeSent(c.recorded); }))
      << "the records are told with " << c.recorded.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Floor, CloseFromLedger,
    ::testing::Values(
        CloseCase{"APennyOwingClosesUnpaid", Json::array({payment("p1", "card", 29.99)}), 29.99,
                  "CLOSE UNPAID", true, "\"reason\":\"Walked out\""},
        CloseCase{"CardAndCashSettleAsASplit",
                  Json::array({payment("p1", "card", 20), payment("p2", "cash", 10)}), 30,
                  "CLOSE TABLE", false, "\"split\""},
        CloseCase{"UnderAPennyIsSettled", Json::array({payment("p1", "card", 29.991)}), 29.991, "CLOSE TABLE",
                  false, "\"card\""}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

TEST_F(CloseFlow, AVoidedPaymentIsSentWithItsReasonAndTheLedgerIsReadAgain) {
  const TableTab five = partPaidFive();
  ledger = Json{{"payments", Json::array({payment("p1", "card", 10, "2")})}, {"paid", 10}};
  auto screen = closeScreen(five);
  ASSERT_EQ(screen->ledgerRows().size(), 1);
  EXPECT_TRUE(screen->ledgerRows()[0].toMap().value("canVoid").toBool());
  EXPECT_EQ(screen->ledgerRows()[0].toMap().value("detail").toString(), QString::fromUtf8("Person 2 · Ann"));
  // The records void it while the reason is typed; the ledger read afterwards says so.
  asker.whileAsked = [&](const QString&) {
    Json voided = payment("p1", "card", 10, "2");
    voided["voidedAt"] = "2026-03-02T12:10:00";
    voided["voidReason"] = "Wrong card";
    ledger = Json{{"payments", Json::array({voided})}, {"paid", 0}};
  };
  asker.answer("reason", QStringLiteral(" Wrong card "));
  await(screen->voidNow(0));

  const QList<RecordedRequest> sent = cloud.requestsTo("POST", "/api/device/orders/o1/payments/p1/void");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"reason":"Wrong card","by":"Ann"})"));
  EXPECT_FALSE(asker.kinds().contains("manager")) << "voiding asks no approval";
  ASSERT_EQ(screen->ledgerRows().size(), 1);
  const QVariantMap row = screen->ledgerRows()[0].toMap();
  EXPECT_TRUE(row.value("voided").toBool());
  EXPECT_FALSE(row.value("canVoid").toBool());
  EXPECT_EQ(row.value("voidedLine").toString(), QString::fromUtf8("voided — Wrong card"));
  EXPECT_FALSE(screen->busy());
  bool logged = false;
  for (const LogLine& e : log().lines())
    if (e.message.contains("Cancelled a payment already taken — Wrong card")) logged = true;
  EXPECT_TRUE(logged) << "the store's log names why";
}

TEST_F(CloseFlow, AVoidTheRecordsRefuseKeepsThePaymentAndSaysWhy) {
  const TableTab five = partPaidFive();
  ledger = Json{{"payments", Json::array({payment("p1", "card", 10)})}, {"paid", 10}};
  voidStatus = 403;
  auto screen = closeScreen(five);
  asker.answer("reason", QStringLiteral("Wrong card"));
  await(screen->voidNow(0));
  EXPECT_EQ(screen->noticeText(), "Exception: Refunds are closed for today");
  EXPECT_FALSE(screen->ledgerRows()[0].toMap().value("voided").toBool());
  EXPECT_FALSE(screen->busy());
  // A reason left empty sends nothing.
  cloud.clearRequests();
  asker.answer("reason", QStringLiteral("  "));
  await(screen->voidNow(0));
  EXPECT_TRUE(cloud.requestsTo("POST", "/api/device/orders/o1/payments/p1/void").isEmpty());
}

TEST_F(CloseFlow, ALedgerThatCannotBeReadShowsTheTabsOwnFiguresAndStillCloses) {
  const TableTab five = partPaidFive();
  ledgerStatus = 500;
  auto screen = closeScreen(five);
  EXPECT_EQ(screen->noticeText(), QString::fromUtf8("Ledger unavailable — showing the table total only."));
  EXPECT_TRUE(screen->ledgerRows().isEmpty());
  const QVariantMap f = screen->figuresView();
  EXPECT_EQ(f.value("bill").toString(), QString::fromUtf8("£30.00"));
  EXPECT_EQ(f.value("paid").toString(), QString::fromUtf8("£10.00"));
  EXPECT_EQ(f.value("remaining").toString(), QString::fromUtf8("£20.00"));
  EXPECT_EQ(f.value("closeText").toString(), "CLOSE UNPAID");
  ASSERT_EQ(screen->docket().size(), 1) << "the tab's own payments";
  asker.answer("reason", QStringLiteral("Walked out"));
  await(screen->closeNow());
  EXPECT_EQ(asker.last("reason").value("title").toString(), QString::fromUtf8("Close with £20.00 owing"));
  EXPECT_FALSE(tabAt("5").has_value());
}

// The printed bill at the counter's printer, or failing there (the roll is off too): said, never taken as printed.
struct PrintedBillCase {
  const char* name;
  FakeTcpPrinter::Status printer;
  bool printed;
};

class PrintedBillFlow : public CloseFlow, public ::testing::WithParamInterface<PrintedBillCase> {};

TEST_P(PrintedBillFlow, TheBillReachesTheCounterPrinterOrIsShownAsFailed) {
  const PrintedBillCase& c = GetParam();
  const TableTab five = partPaidFive();
  ledger = Json{{"payments", Json::array({payment("p1", "card", 10)})},
                {"paid", 10},
                {"servedBy", "Ann"},
                {"lines", Json::array({Json{{"name", "Steak"}, {"qty", 1}, {"subtotal", 30}}})}};
  addCounterPrinter();
  counter.setStatus(c.printer);
  rollPrints = false;
  auto screen = closeScreen(five);
  const int onTheRoll = ownRollJobs();
  await(screen->printBillNow());
  ASSERT_TRUE(counter.settle());
  EXPECT_FALSE(screen->busy());
  if (c.printed) {
    ASSERT_EQ(counter.jobs().size(), 1);
    // The printer got the bill drawn as it was built, and the bill says what is due and where to pay.
    const Receipt bill = screen->billReceipt();
    QStringList text;
    for (const ReceiptLine& l : bill.lines()) text << l.text + QLatin1Char('|') + l.right.value_or(QString());
    const QString all = text.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QString::fromUtf8("Total due|£30.00"))) << all.toStdString();
    EXPECT_TRUE(all.contains("Pay at the counter")) << all.toStdString();
    EXPECT_TRUE(all.contains("Steak")) << all.toStdString();
    const StationPrinter printer(QStringLiteral("counter"), counter.host(), true, {.port = int(counter.port())});
    EXPECT_TRUE(counter.jobs()[0] == EscPos::render(bill, printer.dots(), printerSettings->head().shift))
        << "the job is that bill";
    EXPECT_TRUE(screen->noticeText().isEmpty()) << screen->noticeText().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    return;
  }
  EXPECT_TRUE(counter.jobs().isEmpty());
  EXPECT_EQ(ownRollJobs(), onTheRoll);
  EXPECT_EQ(screen->noticeText(), "Could not print the bill: no printer at the counter took it");
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_EQ(errors.last(), "Could not print: no printer at the counter took it");
}

INSTANTIATE_TEST_SUITE_P(Floor, PrintedBillFlow,
                         ::testing::Values(PrintedBillCase{"Ready", FakeTcpPrinter::Status::ready, true},
                                           PrintedBillCase{"OutOfPaper", FakeTcpPrinter::Status::paperEnd, false},
                                           PrintedBillCase{"Offline", FakeTcpPrinter::Status::offline, false}),
                         [](const ::testing::TestParamInfo<PrintedBillCase>& i) { return std::string(i.param.name); });
