// The register against the table store and fake printers on loopback: a round sent from tap to kitchen ticket,
// holding and putting back (also across a restart), a round sent to a table, an eat-in counter ticket, charging
// through the checkout with the paid slip, the quick sale, the custom item at the bar, the slip's printer order,
// a payment whose recording failed, drafts and the left-over question, and bad input.
#include "register_env.h"

#include "core/platform/preferences.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class RegisterFlows : public RegisterTest {};

}  // namespace

TEST_F(RegisterFlows, TakeawayFromTapToKitchenTicket) {
  startTill();
  addKitchenPrinter();
  addPrinter(bar, QStringLiteral("bar"));
  RegisterState& r = open();
  EXPECT_FALSE(r.eatIn()) << "a counter ticket starts as take away unless the shop only eats in";
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("cola"));
  ASSERT_EQ(r.core().lines.size(), 2);
  EXPECT_EQ(r.core().lines[0].qty, 2) << "a plain item merges";
  EXPECT_EQ(r.totalText().toStdString(), "£7.90");
  ASSERT_TRUE(tables->draftFor(QStringLiteral("__counter__"))) << "the ticket is kept as a draft as it is rung";

  run(r.sending().sendTakeaway());
  EXPECT_TRUE(toasted(QStringLiteral("Takeaway sent to kitchen")));
  EXPECT_TRUE(r.core().lines.isEmpty());
  EXPECT_FALSE(tables->draftFor(QStringLiteral("__counter__")));
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; })) << "the order reached the records";
  ASSERT_TRUE(kitchen.waitForFinished(1)) << "the kitchen ticket printed";
  ASSERT_TRUE(bar.waitForFinished(1)) << "the drink's ticket printed at the bar";
  EXPECT_TRUE(kitchen.jobs().front().contains("Chips"));
  EXPECT_TRUE(bar.jobs().front().contains("Cola"));
}
