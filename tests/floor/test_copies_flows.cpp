// The guest copy a paid table prints, on a till without a roll of its own: sent to the counter's printer on
// loopback, it counts as printed (logged, and the hub on 127.0.0.1 told of the receipt) only when a printer took
// it; otherwise the bill says it did not print and why, and the hub hears nothing.

#include "floor_flow.h"

#include "lan/fake_hub.h"
#include "support/till_link.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

struct CopyCase {
  const char* name;
  bool counterPrinter;  // a printer serves the counter
  FakeTcpPrinter::Status status;
  bool printed;
};

class CopiesFlow : public FloorFlow, public ::testing::WithParamInterface<CopyCase> {
 protected:
  // The bill of a tab on a till without a roll, its receipts told to the fake hub.
  std::unique_ptr<TableDetailScreenState> rollLessBill(const QString& tabId) {
    FloorServices s = services();
    s.ownRoll = nullptr;
    s.lan = &markRegistry;
    BillArgs args;
    args.tabId = tabId;
    auto state = std::make_unique<TableDetailScreenState>(s, args);
    hear(state.get());
    await(state->loadNow());
    return state;
  }
  QStringList marked() const {
    QStringList refs;
    if (markHub.connections() == 0) return refs;
    for (const Json& f : markHub.framesOf(0, QStringLiteral("receiptPrinted"))) refs << jr::textOr(f, {"saleRef"});
    return refs;
  }
  int logged(const QString& message) const {
    int n = 0;
    for (const LogLine& e : const_cast<CopiesFlow*>(this)->log().lines()) n += e.tag == "print" && e.message == message;
    return n;
  }

  FakeHub markHub;
  lan::LanRegistry markRegistry;
  std::unique_ptr<lan::MasterClient> markLink;
};

}  // namespace

TEST_P(CopiesFlow, ACopyCountsAsPrintedOnlyWhenAPrinterAtTheCounterTookIt) {
  const CopyCase& c = GetParam();
  startTill();
  cloudTakesTableWrites();
  markRegistry.deviceId = QStringLiteral("dev-copies");
  markLink = tillLink(markHub.url(), markRegistry, log(), clock);
  ASSERT_TRUE(markLink->greeted());
  rollPrints = false;  // what the station printers fall back on is off too
  if (c.counterPrinter) addCounterPrinter();
  counter.setStatus(c.status);
  const TableTab five = seat("5", {{"Steak", 30, 1}, {"Wine", 10, 1}});
  pages.pay = [](const checkout::CheckoutInputs&) {
    checkout::CheckoutResult r = cash(40);
    r.printReceipt = true;
    r.saleRef = QStringLiteral("S1");
    return r;
  };

  auto state = rollLessBill(five.id);
  await(state->closeNow(std::nullopt, 0, 0));
  ASSERT_FALSE(tabAt("5").has_value());
  ASSERT_TRUE(waitUntil([&] { return logged("Customer copy printed") + logged("Customer copy FAILED") > 0; }));
  ASSERT_TRUE(counter.settle());

  if (c.printed) {
    EXPECT_EQ(logged("Customer copy printed"), 1);
    // The round's kitchen ticket went to the till's one printer as well (no printer serves the kitchen); it may
    // land there after the copy.
    EXPECT_TRUE(waitUntil([&] { return counter.jobs().size() >= 2; }));
    ASSERT_TRUE(counter.settle());
    EXPECT_EQ(counter.jobs().size(), 2);
    EXPECT_TRUE(waitUntil([&] { return marked().contains("S1"); })) << "the hub is told of the receipt";
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    return;
  }
  EXPECT_EQ(logged("Customer copy FAILED"), 1);
  EXPECT_EQ(logged("Customer copy printed"), 0);
  EXPECT_TRUE(counter.jobs().isEmpty());
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_EQ(errors.last(), QString::fromUtf8("Receipt did not print — no printer at the counter took it"));

  // A copy that does print afterwards is marked; the one that failed never was.
  if (!c.counterPrinter) addCounterPrinter();
  counter.setStatus(FakeTcpPrinter::Status::ready);
  GuestCopy again;
  again.lines = {checkout::BillLine{}};
  again.lines[0].name = QStringLiteral("Steak");
  again.lines[0].qty = 1;
  again.lines[0].subtotal = 30;
  again.forced = true;
  again.saleRef = QStringLiteral("S2");
  state->printGuestCopy(five, again);
  ASSERT_TRUE(waitUntil([&] { return marked().contains("S2"); }));
  EXPECT_EQ(marked(), QStringList({"S2"})) << "no receipt mark for the copy that did not print";
}

INSTANTIATE_TEST_SUITE_P(Floor, CopiesFlow,
                         ::testing::Values(CopyCase{"TakenAtTheCounter", true, FakeTcpPrinter::Status::ready, true},
                                           CopyCase{"CounterOutOfPaper", true, FakeTcpPrinter::Status::paperEnd, false},
                                           CopyCase{"CounterOffline", true, FakeTcpPrinter::Status::offline, false},
                                           CopyCase{"NoPrinterAtTheCounter", false, FakeTcpPrinter::Status::ready, false}),
                         [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });
