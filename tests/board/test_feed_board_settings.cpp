// The feed's board settings and teardown as the Orders tab and the kitchen display use them: products on cards
// switched off is stored and kept after a restart, but a switch made before the feed has loaded lasts for this run
// only; after the teardown no listener hears from the feed again.

#include "feed_env.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class FeedBoardSettings : public FeedTest {
 protected:
  FeedBoardSettings() { withKitchenPrinter = false; }
};

TEST_F(FeedBoardSettings, ProductsOnCardsAreStoredOnlyOnceTheFeedHasLoaded) {
  pairAs(deviceProfile("kitchen", "Pass"));
  {
    TerminalState early(feedServices(), {}, options());
    await(early.setShowProducts(false));
    EXPECT_FALSE(early.showProducts());
    EXPECT_FALSE(prefs().contains(TerminalState::kShowProductsKey));
  }
  start();
  EXPECT_TRUE(feed->showProducts());
  QSignalSpy told(feed.get(), &TerminalState::changed);
  await(feed->setShowProducts(false));
  EXPECT_EQ(told.count(), 1);
  EXPECT_EQ(prefs().getBool(TerminalState::kShowProductsKey), std::optional<bool>(false));
  restart(Json::array(), true);
  EXPECT_FALSE(feed->showProducts());
}

TEST_F(FeedBoardSettings, AfterTheTeardownNoListenerHearsFromTheFeed) {
  pairAs(deviceProfile("pos", "Front till"));
  start(Json::array({orderRow("o1", "received")}));
  QSignalSpy told(feed.get(), &TerminalState::changed);
  feed->dispose();
  EXPECT_TRUE(feed->disposed());
  feed->setView("all");
  feed->setLayout(feed->layout() == "list" ? "grid" : "list");
  feed->webArrivalsSeen();
  await(feed->setShowProducts(false));
  EXPECT_EQ(told.count(), 0);
}

}  // namespace
