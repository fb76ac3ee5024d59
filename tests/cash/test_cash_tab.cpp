// The Cash tab's state over a drawer and the application's printers, with a counter printer on 127.0.0.1 or none:
// what staff type (read strictly), the figures and the shift's rows as the tab shows them, the count's question,
// movements that open the drawer, a no-sale without a counter printer, and the X and Z slips (a Z slip that no
// printer took says so; one that printed is checked byte for byte).

#include "roles/terminal/cash/cash_rules.h"
#include "roles/terminal/cash/cash_tab_state.h"

#include "core/platform/secure_store.h"
#include "printing/station_printer.h"
#include "support/await.h"
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "tickets/golden.h"

using namespace tavrin;
using namespace tavrin::cash;
using namespace tavrin::test;

namespace {

// Tests call make() for the tab over a drawer that is already loaded. No printer is known until
// addCounter() runs, so a test can check what the tab says without one and then go on with one in
// the same shift.
class CashTab : public DataTest {
 protected:
  CashTab() {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    PrinterTimeouts t;
    t.connectMs = 1000;
    t.writeMs = 1000;
    graph.makeServices(t);
    // Each cash-up the drawer sends lands in office, and the call ends without throwing, so tests
    // count deliveries by its size.
    drawer = std::make_unique<CashDrawer>(CashDrawer::Services{prefs(), log(), clock, [this](Json c) -> QCoro::Task<> {
      office.push_back(std::move(c));
      co_return;
    }});
    drawer->load();
  }
  // The tab goes first because it holds the drawer, the printers and closures that read currency
  // and staff. Left to the default reverse order, those strings and notices, declared after tab,
  // would be destroyed while the tab still existed.
  ~CashTab() override {
    tab.reset();
    drawer.reset();
    graph.dropServices();
  }

  CashTabState& make() {
    CashTabServices s{*drawer, log(), graph.printers.get()};
    // The currency is read through the fixture on each call, so a test can change it under a
    // living tab and call refresh().
    s.currency = [this] { return currency; };
    s.shopName = [] { return QStringLiteral("The Crown"); };
    s.tillName = [] { return QStringLiteral("Front till"); };
    s.staffName = [this] { return staff; };
    tab = std::make_unique<CashTabState>(std::move(s));
    QObject::connect(tab.get(), &CashTabState::notice, [this](const QString& t) { notices << t; });
    return *tab;
  }

  void addCounter() {
    graph.printers->add(StationPrinter("counter", "127.0.0.1", false, StationPrinterOptions{.port = counter.port()}));
  }

  QStringList figureTexts() const {
    QStringList out;
    for (const QVariant& f : tab->figures()) out << f.toMap()["title"].toString() + " " + f.toMap()["value"].toString();
    return out;
  }

  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}};
  std::unique_ptr<CashDrawer> drawer;
  std::unique_ptr<CashTabState> tab;
  FakeTcpPrinter counter;
  std::vector<Json> office;
  QString currency = QStringLiteral("GBP");
  QString staff = QStringLiteral("Ada");
  QStringList notices;
};

TEST(CashRules, TypedAmountsAreReadStrictly) {
  struct Case {
    const char* text;
    // None means the text is refused. That is not the same as 0, which is a proper amount: an
    // optional holding 0.0 never equals an empty one.
    std::optional<double> amount;
  } cases[] = {{"12.5", 12.5}, {" 0 ", 0.0}, {"0.00", 0.0}, {"7.", 7.0}, {".5", 0.5}, {"99999.99", 99999.99},
               {"", std::nullopt}, {".", std::nullopt}, {"abc", std::nullopt}, {"-5", std::nullopt},
               {"+5", std::nullopt}, {"1,5", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
               {"1e5", std::nullopt}, {"100000", std::nullopt}, {"1.2.3", std::nullopt},
               {"99999999999999999999999999", std::nullopt}};
  // The bounds show in pairs: 99999.99 is read but 100000 is not, and 1e5 is refused for its
  // notation as well. Spaces around a number are dropped, while a sign or a comma spoils it.
  for (const Case& c : cases) {
    EXPECT_EQ(readAmount(QString::fromUtf8(c.text)), c.amount) << c.text;
    EXPECT_EQ(amountProblem(QString::fromUtf8(c.text)), c.amount ? "" : "Type an amount") << c.text;
  }
  EXPECT_EQ(reasonProblem("  ", true), "Say what it was for");
  EXPECT_EQ(reasonProblem("", false), "");
  EXPECT_EQ(amountPrefix("GBP"), "£ ");
  EXPECT_EQ(amountPrefix("EUR"), "");
  EXPECT_EQ(tabMoney(-20, "EUR"), "\u2212€20.00");
}

TEST(CashRules, TheCountsQuestion) {
  struct Case {
    double counted;
    const char* title;
  } cases[] = {{50, "Balanced"}, {50.004, "Balanced"}, {49.996, "Balanced"}, {50.01, "Over by £0.01"},
               {50.005, "Over by £0.01"}, {49.995, "Short by £0.01"}, {40, "Short by £10.00"}};
  // The difference is judged in whole pennies against the 50 expected. 50.004 and 49.996 are under
  // half a penny away and balance; 50.005 and 49.995 sit on the half and count as a penny over or
  // short.
  for (const Case& c : cases)
    EXPECT_EQ(countQuestion(50, c.counted, "GBP")["title"].toString(), QString::fromUtf8(c.title)) << c.counted;
  EXPECT_EQ(countQuestion(50, 40, "GBP")["text"].toString(),
            "Should be £50.00, counted £40.00.\n\nClosing ends the shift and prints the cash-up.");
}

TEST_F(CashTab, AShiftAsTheTabShowsIt) {
  make();
  EXPECT_FALSE(tab->open());
  EXPECT_EQ(tab->amountPrefix(), "£ ");
  await(tab->startShiftNow("12.5"));
  EXPECT_TRUE(tab->open());
  EXPECT_EQ(tab->expectedText(), "£12.50");
  EXPECT_EQ(tab->openedLine(), "Opened 09:00 by Ada");

  await(tab->movementNow("payout", "20", "Window cleaner"));
  // 12.50 in the float less 20.00 paid out leaves -7.50: the expected cash may fall below zero and
  // is shown with a true minus sign, not a hyphen.
  EXPECT_EQ(tab->expectedText(), "\u2212£7.50");
  EXPECT_EQ(figureTexts(), QStringList({"Opening float £12.50", "Cash sales £0.00", "Paid out \u2212£20.00"}));
  // Rows run newest first, so the front one is the payout and not the opening float.
  const QVariantMap row = tab->shift().front().toMap();
  EXPECT_EQ(row["title"], "Paid out");
  EXPECT_EQ(row["subtitle"], "09:00 · Ada · Window cleaner");
  EXPECT_EQ(row["value"], "\u2212£20.00");

  // Refused input records nothing: no amount, no reason where one is needed, a kind the tab does not offer.
  await(tab->movementNow("drop", "abc", "safe"));
  await(tab->movementNow("drop", "5", " "));
  // The amount and the reason are both good here, so only the kind can be what gets it refused.
  await(tab->movementNow("sale", "5", "x"));
  // The two entries are the opening float and the payout.
  EXPECT_EQ(drawer->entries().size(), 2u);
  await(tab->movementNow("payin", "3", ""));  // a paid in needs no reason
  EXPECT_EQ(drawer->paidIn(), 3.0);

  currency = "EUR";
  tab->refresh();
  EXPECT_EQ(tab->amountPrefix(), "");
  // The paid in 3.00 brings -7.50 to -4.50. Only the sign of the currency changes; the amount is
  // not converted.
  EXPECT_EQ(tab->expectedText(), "\u2212€4.50");
}

TEST_F(CashTab, TheShiftListsTheNewest30MovementsThatAreNotSales) {
  make();
  await(tab->startShiftNow("100"));
  // The 45 moves hold 12 sales (0, 4, up to 44) and 33 paid in, so there are more rows to show
  // than the limit and the oldest must drop out. Move 44 is a sale at 09:45, which leaves move 43,
  // made at 09:44, as the newest to list.
  for (int i = 0; i < 45; ++i) {
    clock.advance(60000);
    await(drawer->record(i % 4 == 0 ? CashMove::sale : CashMove::payin, 1, QString::number(i)));
  }
  ASSERT_EQ(tab->shift().size(), CashTabState::kShiftRows);
  EXPECT_EQ(tab->shift().front().toMap()["subtitle"].toString(), "09:44 · 43");  // the newest that is no sale
  for (const QVariant& r : tab->shift()) EXPECT_EQ(r.toMap()["kind"], "payin");
}

TEST_F(CashTab, ANoSaleWithoutACounterPrinterSaysSoAndStaysRecorded) {
  make();
  await(tab->startShiftNow("10"));
  await(tab->noSaleNow("Change for a customer"));
  // Comparing the whole list also proves that starting the shift said nothing.
  EXPECT_EQ(notices, QStringList({"No drawer answered. It opens off the counter printer — check that printer is on and "
                                  "the drawer cable is in it."}));
  EXPECT_EQ(drawer->noSales(), 1);

  // With one, the drawer opens: the pulse reaches it, and nothing is said.
  addCounter();
  await(tab->noSaleNow("Checking the drawer"));
  // The one notice is still the earlier one, from before the printer was added.
  EXPECT_EQ(notices.size(), 1);
  // Counts the connections that carried a drawer pulse, not the pulses themselves, so two pulses
  // sent over one connection would count once.
  const auto pulses = [&] {
    const QList<QByteArray> all = counter.connections();
    return std::count_if(all.begin(), all.end(), [](const QByteArray& c) { return c.contains(StationPrinters::kDrawerPulse); });
  };
  // The bytes cross a real socket and may reach the fake printer after the call has returned,
  // hence the wait.
  ASSERT_TRUE(waitUntil([&] { return pulses() == 1; }));
  // A movement opens it too.
  await(tab->movementNow("payin", "5", ""));
  ASSERT_TRUE(waitUntil([&] { return pulses() == 2; }));
}

TEST_F(CashTab, AZSlipNoPrinterTookSaysSoAndOneThatPrintedIsTheCashUp) {
  make();
  await(tab->startShiftNow("50"));
  await(tab->printReadingNow());
  EXPECT_EQ(notices.back(), "The reading did not print — no printer took it.");
  await(tab->closeNow("49.5", "short a coin"));
  EXPECT_FALSE(drawer->isOpen());
  // The shift is closed and its cash-up sent to the office even though the slip found no printer.
  ASSERT_EQ(office.size(), 1u);
  EXPECT_EQ(notices.back(), "The cash-up did not print — no printer took it.");
  EXPECT_TRUE(logged("the cash-up did not print"));

  addCounter();
  // An hour on, so the second shift opens at 10:00 and not at the same moment as the first.
  clock.advance(3600000);
  await(tab->startShiftNow("50"));
  // The arguments are the change and then the cash: 50 in the float plus 12.40 makes the 62.40
  // counted below, so this slip shows a balanced shift.
  await(drawer->takeSale(0, 12.4));
  await(tab->closeNow("62.4", ""));
  EXPECT_EQ(notices.back(), "Printed");
  ASSERT_TRUE(waitUntil([&] { return !counter.jobs().isEmpty(); }));
  EXPECT_GOLDEN("z_printed.bin", counter.jobs().back());

  // A count with no shift open is refused on screen: no slip, nothing sent.
  const qsizetype printed = counter.jobs().size();
  // Both counts are taken before the refused close, since the slip and the cash-up of the shift
  // before are already in them.
  const std::size_t sent = office.size();
  await(tab->closeNow("62.4", ""));
  EXPECT_EQ(notices.back(), "No shift is open: there is nothing to count.");
  EXPECT_TRUE(counter.settle());
  EXPECT_EQ(counter.jobs().size(), printed);
  EXPECT_EQ(office.size(), sent);

  // A count that is no amount closes nothing.
  await(tab->startShiftNow("1"));
  await(tab->closeNow("-1", ""));
  EXPECT_TRUE(drawer->isOpen());
  // Text that is no amount gives an empty question, so there is nothing to ask.
  EXPECT_TRUE(tab->countQuestion("x").isEmpty());
}

}  // namespace
