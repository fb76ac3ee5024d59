// What the order feed tells the screens: its properties notify per group (the sync, the choices made here, where
// the device stands, the hub, the counts), each told only when one of its values changed, while `changed` still
// says after every change of the feed that the orders may have moved.

#include "feed_env.h"

#include <map>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class FeedSignals : public FeedTest {
 protected:
  void SetUp() override { withKitchenPrinter = false; }
  // Counts from here on each group's signal and `changed`.
  void listen() {
    told.clear();
    for (const auto& c : heard) QObject::disconnect(c);
    heard.clear();
    const auto count = [this](const char* name) { return [this, name] { ++told[name]; }; };
    heard << QObject::connect(feed.get(), &TerminalState::syncChanged, count("sync"));
    heard << QObject::connect(feed.get(), &TerminalState::choicesChanged, count("choices"));
    heard << QObject::connect(feed.get(), &TerminalState::placeChanged, count("place"));
    heard << QObject::connect(feed.get(), &TerminalState::hubChanged, count("hub"));
    heard << QObject::connect(feed.get(), &TerminalState::countsChanged, count("counts"));
    heard << QObject::connect(feed.get(), &TerminalState::changed, count("changed"));
  }
  std::map<std::string, int> groupsTold() const {
    std::map<std::string, int> out(told);
    out.erase("changed");
    return out;
  }

  std::map<std::string, int> told;
  QList<QMetaObject::Connection> heard;
};

using Told = std::map<std::string, int>;

TEST_F(FeedSignals, AReadOfTheSameBoardTellsNoGroupAndANewOrderOnlyTheCounts) {
  pairAs(deviceProfile("kitchen"));
  const Json rows = Json::array({orderRow("o1", "new", "101")});
  start(rows);
  ASSERT_EQ(feed->orderCount(), 1);
  listen();
  board(rows);
  readBoard();
  EXPECT_EQ(groupsTold(), Told{});

  listen();
  board(Json::array({orderRow("o1", "new", "101"), orderRow("o2", "new", "102")}));
  readBoard();
  ASSERT_EQ(feed->orderCount(), 2);
  EXPECT_EQ(groupsTold(), (Told{{"counts", 1}}));
  EXPECT_GT(told["changed"], 0);
}

TEST_F(FeedSignals, AChoiceMadeHereTellsOnlyTheChoices) {
  pairAs(deviceProfile("kitchen"));
  start();
  listen();
  feed->setLayout(feed->layout() == QLatin1String("grid") ? QStringLiteral("list") : QStringLiteral("grid"));
  EXPECT_EQ(groupsTold(), (Told{{"choices", 1}}));
}

}  // namespace
