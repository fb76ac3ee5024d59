// What the table store tells the screens: its properties notify per group (the staff, the hub link, the outbox,
// the source of the tabs), each told only when one of its values changed, while `changed` still says that anything
// of the store changed.

#include "tables_env.h"

#include <map>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class TableSignals : public TablesTest {
 protected:
  // Counts from here on each group's signal and `changed`.
  void listen() {
    told.clear();
    for (const auto& c : heard) QObject::disconnect(c);
    heard.clear();
    const auto count = [this](const char* name) { return [this, name] { ++told[name]; }; };
    heard << QObject::connect(tables.get(), &TableStoreLink::staffChanged, count("staff"));
    heard << QObject::connect(tables.get(), &TableStoreLink::hubChanged, count("hub"));
    heard << QObject::connect(tables.get(), &TablesState::outboxChanged, count("outbox"));
    heard << QObject::connect(tables.get(), &TablesState::sourceChanged, count("source"));
    heard << QObject::connect(tables.get(), &TableStoreLink::changed, count("changed"));
  }
  int count(const char* name) const { return told.count(name) ? told.at(name) : 0; }

  std::map<std::string, int> told;
  QList<QMetaObject::Connection> heard;
};

TEST_F(TableSignals, AStaffChoiceTellsOnlyTheStaffGroupAndTheSameChoiceAgainTellsNoGroup) {
  pair();
  start();
  listen();
  tables->setStaff(QString("Ann"));
  EXPECT_EQ(count("staff"), 1);
  EXPECT_EQ(count("hub") + count("outbox") + count("source"), 0);
  EXPECT_GT(count("changed"), 0);

  listen();
  tables->setStaff(QString("Ann"));
  ASSERT_TRUE(syncNow());
  EXPECT_EQ(count("staff") + count("hub") + count("outbox") + count("source"), 0);
}

TEST_F(TableSignals, TheHubGoingTellsTheHubGroupAndNotTheStaffs) {
  ASSERT_TRUE(startOnTheHub());
  tables->setStaff(QString("Ann"));
  ASSERT_TRUE(tables->hubConnected());
  listen();
  hub.reset();
  ASSERT_TRUE(waitUntil([&] { return !tables->hubConnected(); }));
  EXPECT_GE(count("hub"), 1);
  EXPECT_EQ(count("staff"), 0);
}

}  // namespace
