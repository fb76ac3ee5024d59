// Printing an order's receipt on the till's own printers: the own roll first, the counter's printers when the roll
// refuses, never elsewhere after an unconfirmed hand-over.

#include "feed_env.h"

#include "feed/order_slip.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The station printers start without an entry, so a test that wants the counter as a fallback must
// add it before calling print().
class OrderSlip : public FeedTest {
 protected:
  void SetUp() override {
    withKitchenPrinter = false;
    pairAs(deviceProfile("pos", "Front till"));
  }
  // Waits for the whole hand-over, so the roll's jobs and the log can be checked straight after.
  // The order number "CROW-41" shows up in the log as "#41".
  void print() {
    const Order order = Order::fromJson(orderRow("o1", "delivered", "CROW-41"));
    await(printOrderSlip(
        OrderSlipContext{*session, brand, printers.get(), *receiptPrinter, *starPrinting, log(), clock}, order, "Ann"));
  }
  FakeTcpPrinter counter;
};

// The counter is known and reachable here, so its lack of connections shows that a printed roll
// ends the job. It is left to settle first, so that a late connection would still be noticed.
TEST_F(OrderSlip, TheOwnRollPrintsItFirst) {
  roll.answer = ScriptedRoll::Answer::printed;
  printers->add(StationPrinter("counter", counter.host(), true, {.port = int(counter.port())}));
  print();
  EXPECT_EQ(roll.jobs.size(), 1);
  EXPECT_TRUE(logged("receipt for #41"));
  ASSERT_TRUE(counter.settle());
  EXPECT_TRUE(counter.connections().isEmpty());
}

// The job reaches the counter over a socket, hence the wait instead of an immediate check.
TEST_F(OrderSlip, TheCounterPrintsWhatTheRollRefused) {
  roll.answer = ScriptedRoll::Answer::refused;
  printers->add(StationPrinter("counter", counter.host(), true, {.port = int(counter.port())}));
  print();
  EXPECT_TRUE(waitUntil([&] { return counter.jobs().size() == 1; }));
}

TEST_F(OrderSlip, WithoutPrintersTheRefusalIsLogged) {
  roll.answer = ScriptedRoll::Answer::refused;
  print();
  EXPECT_TRUE(logged("nothing reached the roll and no printer is known here"));
}

// An unconfirmed slip may already be on paper, so sending it to the counter could give two
// receipts for one order.
TEST_F(OrderSlip, AnUnconfirmedHandOverIsNotPrintedAgain) {
  roll.answer = ScriptedRoll::Answer::unconfirmed;
  printers->add(StationPrinter("counter", counter.host(), true, {.port = int(counter.port())}));
  print();
  EXPECT_TRUE(logged("not reprinting #41"));
  ASSERT_TRUE(counter.settle());
  EXPECT_TRUE(counter.connections().isEmpty());
}

}  // namespace
