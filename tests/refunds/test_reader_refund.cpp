// A refund of a card-reader payment from start to finish, with the questions answered from a script and a reader
// that answers as scripted: the amount typed with a decimal comma, what is refundable and one penny more, a blank
// reason that keeps the dialog, the reader's cancel (no notice) and refusal (its words), no reader at all, and a
// refund that went: the reader's ledger, the day book's negative sale, the hub's book (once), and the slip on the
// counter printer on loopback, as golden bytes.

#include "refunds_env.h"

#include "core/storage/local_store.h"
#include "payments/payment_gateway.h"
#include "payments/zettle_ledger.h"
#include "printing/station_printer.h"
#include "roles/terminal/refunds/zettle_refund.h"
#include "support/fake_tcp_printer.h"
#include "tickets/golden.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A card reader that answers refunds as the test says.
class ScriptedReader : public PaymentProvider {
 public:
  PaymentResult answer = succeeded();
  static PaymentResult succeeded() {
    PaymentResult r;
    r.ok = true;
    return r;
  }
  QList<QPair<std::int64_t, QString>> refunds;
  QString name() const override { return QStringLiteral("zettle"); }
  QString displayName() const override { return QStringLiteral("Zettle"); }
  QCoro::Task<bool> ensureReady() override { co_return true; }
  QCoro::Task<PaymentResult> charge(std::int64_t, QString) override { co_return PaymentResult::fail("no"); }
  QCoro::Task<PaymentResult> refund(std::int64_t pence, QString ref) override {
    refunds.push_back({pence, ref});
    co_return answer;
  }
  QCoro::Task<std::optional<ZettleLookup>> lookup(QString) override { co_return std::nullopt; }
  QCoro::Task<> openSettings() override { co_return; }
};

class ReaderRefund : public RefundTest {
 protected:
  void SetUp() override {
    RefundTest::SetUp();
    roll.answer = ScriptedRoll::Answer::refused;  // the device's own roll takes nothing here
    startHub();
    linkToHub();
    hubTook(Json{{"id", "pay-z"}, {"at", "2026-03-02T11:05:00"}, {"amount", 20}, {"method", "card"},
                 {"provider", "zettle"}, {"zettleRef", "z-9"}, {"label", "Table 4"}});
    auto r = std::make_unique<ScriptedReader>();
    reader = r.get();
    gateway.registerProvider(std::move(r));
    store = std::make_unique<LocalStore>(data.support() + "/tavrin.db", prefs(), log(), clock);
    ledger = std::make_unique<ZettleLedger>(prefs(), clock, &log());
    services = std::make_shared<refunds::ReaderRefundServices>(refunds::ReaderRefundServices{clock, log()});
    services->gateway = &gateway;
    services->ledger = ledger.get();
    services->store = store.get();
    services->book = &refundBook();
    services->ownRoll = receiptPrinter.get();
    services->printers = printers.get();
    services->staffName = [] { return QStringLiteral("Ana"); };
    services->brandName = [] { return QStringLiteral("The Crown"); };
    services->branchName = [] { return QStringLiteral("High Street"); };
  }
  void TearDown() override {
    services.reset();
    RefundTest::TearDown();
  }
  std::optional<std::int64_t> refund(const char* typed, const char* reason = "Charged twice",
                                     std::int64_t refundable = 1250) {
    asks->readers.push_back(refunds::ReaderRefundAnswer{typed, reason});
    refunds::ReaderPayment p{2000, QDateTime(QDate(2026, 3, 2), QTime(11, 5)), "Visa •• 4242", "Table 4", refundable,
                             "z-9"};
    return await(refunds::refundZettleCard(services, asks, p));
  }

  PaymentGateway gateway;
  ScriptedReader* reader = nullptr;
  std::unique_ptr<LocalStore> store;
  std::unique_ptr<ZettleLedger> ledger;
  std::shared_ptr<refunds::ReaderRefundServices> services;
};

TEST_F(ReaderRefund, TheAmountIsReadStrictlyAndCappedAtWhatIsLeft) {
  struct Case {
    const char* typed;
    bool refused;
  } cases[] = {{"12,51", true}, {"0", true}, {"nan", true}, {"1e3", true}, {"9999999999999", true}};
  for (const Case& c : cases) {
    asks->notices.clear();
    EXPECT_EQ(refund(c.typed), std::nullopt) << c.typed;
    EXPECT_EQ(asks->notices, QStringList({"red: Refund between £0.01 and £12.50."})) << c.typed;
  }
  EXPECT_TRUE(reader->refunds.isEmpty());
  // The question shows what was taken, what is already refunded and the cap.
  const refunds::ReaderRefundQuestion& q = asks->readerQuestions.first();
  EXPECT_EQ(q.title, "Refund Table 4");
  EXPECT_EQ(q.taken, "£20.00 taken Today 11:05 · Visa •• 4242");
  EXPECT_EQ(q.alreadyLine, "£7.50 already refunded");
  EXPECT_EQ(q.amountLabel, "Amount to refund (up to £12.50)");
  EXPECT_EQ(q.amount, "12.50");
  EXPECT_EQ(q.reasons.size(), 5);
}

TEST_F(ReaderRefund, ARefundThatWentIsLedgeredBookedToldAndPrinted) {
  FakeTcpPrinter counter;
  printers->add(StationPrinter("counter", "127.0.0.1", false, StationPrinterOptions{.port = counter.port()}));
  // A blank reason keeps the dialog; then 12,50 (the whole of what is left) goes.
  asks->readers.push_back(refunds::ReaderRefundAnswer{"12,50", "  "});
  EXPECT_EQ(refund("12,50"), std::optional<std::int64_t>(1250));
  EXPECT_EQ(asks->readerQuestions.size(), 2);
  EXPECT_EQ(asks->asked.mid(2), QStringList({"confirm: Refund this card payment?", "manager: Manager PIN to refund £12.50"}));
  EXPECT_EQ(asks->confirmTexts.first(),
            "£12.50 goes back to Visa •• 4242 for Table 4.\n\nThe money leaves the shop and cannot be taken back. "
            "[Cancel | Yes, refund £12.50 (red)]");
  EXPECT_EQ(reader->refunds, (QList<QPair<std::int64_t, QString>>{{1250, "z-9"}}));
  EXPECT_EQ(asks->notices, QStringList({"green: £12.50 refunded to Visa •• 4242"}));
  EXPECT_TRUE(logged("refunded £12.50 to a card"));
  // The day book's negative sale, under its reference.
  const std::vector<Json> sales = store->sales(0, clock.nowMs() + 1);
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_EQ(sales[0]["total"], -12.5);
  EXPECT_EQ(jr::textOr(sales[0], {"ref"}), QStringLiteral("refund-z-9-%1").arg(clock.nowMs()));
  // The hub's book, by the reader's reference.
  ASSERT_TRUE(waitUntil([&] { return refundBook().waiting() == 0; }, 15000));
  ASSERT_EQ(hubRefunds("pay-z").size(), 1u);
  EXPECT_EQ(hubRefunds("pay-z")[0]["reason"], "Charged twice");
  // The slip, on the counter printer (the own roll answers nothing here).
  ASSERT_TRUE(waitUntil([&] { return logged("Refund slip printed"); }, 15000));
  ASSERT_TRUE(counter.settle());
  ASSERT_EQ(counter.jobs().size(), 1);
  EXPECT_GOLDEN("refund_slip_printed.bin", counter.jobs().back());
}

TEST_F(ReaderRefund, ASlipNoPrinterTookIsLoggedAsFailed) {
  EXPECT_EQ(refund("1"), std::optional<std::int64_t>(100));
  ASSERT_TRUE(waitUntil([&] { return logged("Refund slip FAILED"); }));
  EXPECT_FALSE(logged("Refund slip printed"));
}

TEST_F(ReaderRefund, TheReadersCancelAndRefusalAndNoReader) {
  reader->answer = PaymentResult::cancelledOnReader();
  EXPECT_EQ(refund("5"), std::nullopt);
  EXPECT_TRUE(asks->notices.isEmpty());
  reader->answer = PaymentResult::fail("The card reader is not signed in.");
  EXPECT_EQ(refund("5"), std::nullopt);
  EXPECT_EQ(asks->notices, QStringList({"red: The card reader is not signed in."}));
  reader->answer = PaymentResult{};
  EXPECT_EQ(refund("5"), std::nullopt);
  EXPECT_EQ(asks->notices.back(), "red: The refund did not go through.");
  services->gateway = nullptr;
  EXPECT_EQ(refund("5"), std::nullopt);
  EXPECT_EQ(reader->refunds.size(), 3);
  EXPECT_TRUE(store->sales(0, clock.nowMs() + 1).empty());
  EXPECT_EQ(refundBook().waiting(), 0);
  // Refused at the manager's PIN: nothing happens.
  services->gateway = &gateway;
  asks->managers = {false};
  EXPECT_EQ(refund("5"), std::nullopt);
  EXPECT_EQ(reader->refunds.size(), 3);
}

}  // namespace
