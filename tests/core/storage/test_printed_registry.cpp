// The registry of printed orders: across restarts, the newest 500 stored, batches written once.
#include "core/storage/printed_registry.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The fixture builds one registry on first request over the test preferences, and restart() drops
// it so that the next use has only the stored list to go by. The tests compare two views of the
// same identifiers: what contains() knows in memory, and the shorter list written under the
// registry's key. Both are limited and lose their oldest entries first.
class PrintedRegistryTest : public test::DataTest {
 protected:
  PrintedRegistry& registry() {
    if (!registry_) registry_ = std::make_unique<PrintedRegistry>(prefs(), log());
    return *registry_;
  }
  void restart() {
    // The registry is dropped before reopen(), since it was built on the current preferences.
    registry_.reset();
    reopen();
  }

 private:
  std::unique_ptr<PrintedRegistry> registry_;
};

}  // namespace

TEST_F(PrintedRegistryTest, RemembersAcrossRestartsAndStoresTheNewest500) {
  // Adds order-0 to order-500, one more than is stored. Memory still knows order-0, but the stored
  // list starts at order-1, so order-0 is forgotten after the restart.
  for (int i = 0; i < 501; ++i) registry().add(QStringLiteral("order-%1").arg(i));
  EXPECT_TRUE(registry().contains(QStringLiteral("order-0")));
  EXPECT_TRUE(registry().contains(QStringLiteral("order-500")));
  const auto stored = prefs().getStringList(PrintedRegistry::kKey);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 500);
  EXPECT_EQ(stored->first(), QStringLiteral("order-1"));
  EXPECT_EQ(stored->last(), QStringLiteral("order-500"));

  restart();
  EXPECT_FALSE(registry().contains(QStringLiteral("order-0")));
  EXPECT_TRUE(registry().contains(QStringLiteral("order-1")));
  EXPECT_TRUE(registry().contains(QStringLiteral("order-500")));
}

TEST_F(PrintedRegistryTest, MemoryKeepsTheNewestFiveThousand) {
  QStringList batch;
  // Ten more than memory holds, so o-0 to o-9 drop out and o-10 is the oldest one left.
  for (int i = 0; i < PrintedRegistry::kMemoryLimit + 10; ++i) batch << QStringLiteral("o-%1").arg(i);
  registry().addAll(batch);
  EXPECT_FALSE(registry().contains(QStringLiteral("o-9")));
  EXPECT_TRUE(registry().contains(QStringLiteral("o-10")));
  EXPECT_TRUE(registry().contains(QStringLiteral("o-%1").arg(PrintedRegistry::kMemoryLimit + 9)));
  EXPECT_EQ(prefs().getStringList(PrintedRegistry::kKey)->size(), PrintedRegistry::kStoredLimit);
}

TEST_F(PrintedRegistryTest, AFirstAddAfterARestartKeepsWhatWasStored) {
  registry().add(QStringLiteral("a"));
  registry().add(QStringLiteral("b"));
  restart();
  // Added before anything was read: the stored identifiers must not be overwritten.
  registry().add(QStringLiteral("c"));
  const auto stored = prefs().getStringList(PrintedRegistry::kKey);
  ASSERT_TRUE(stored);
  // The stored identifiers come first and the new one goes to the end, which is the newest place.
  EXPECT_EQ(*stored, (QStringList{"a", "b", "c"}));

  // Adding a known identifier keeps its place.
  registry().add(QStringLiteral("a"));
  EXPECT_EQ(*prefs().getStringList(PrintedRegistry::kKey), (QStringList{"a", "b", "c"}));
  restart();
  for (const char* id : {"a", "b", "c"}) EXPECT_TRUE(registry().contains(QString::fromLatin1(id))) << id;
}

TEST_F(PrintedRegistryTest, EmptyIdentifiersAreNeverKnown) {
  registry().add(QString());
  EXPECT_FALSE(registry().contains(QString()));
  EXPECT_FALSE(registry().contains(std::nullopt));
  // An empty identifier is not even written: the key does not exist yet.
  EXPECT_FALSE(prefs().contains(PrintedRegistry::kKey));
  registry().add(QStringLiteral("cancel:pos-1"));
  EXPECT_TRUE(registry().contains(QStringLiteral("cancel:pos-1")));
  // Identifiers are compared whole, so a printed cancellation does not mark the order itself as
  // printed.
  EXPECT_FALSE(registry().contains(QStringLiteral("pos-1")));
}

TEST_F(PrintedRegistryTest, AStoredListOfTheWrongKindIsIgnored) {
  // One entry that is not a string spoils the whole list, so even the valid "x" is not known. The
  // next add then replaces the list.
  prefs().setJson(PrintedRegistry::kKey, Json::parse(R"([1, "x"])"));
  restart();
  EXPECT_FALSE(registry().contains(QStringLiteral("x")));
  registry().add(QStringLiteral("y"));
  EXPECT_EQ(*prefs().getStringList(PrintedRegistry::kKey), QStringList{"y"});
}

TEST_F(PrintedRegistryTest, AFullListKeepsTheFirstIdentifierAddedAfterARestart) {
  QStringList full;
  for (int i = 0; i < PrintedRegistry::kStoredLimit; ++i) full << QStringLiteral("order-%1").arg(i);
  prefs().setStringList(PrintedRegistry::kKey, full);
  restart();
  // The list is already full, so the stored entries must be read first and the new one put at the
  // newest end. Only then does trimming drop order-0 and not the new one.
  registry().add(QStringLiteral("new"));
  restart();
  // The newest 500, the new one among them: its ticket can never print again.
  EXPECT_TRUE(registry().contains(QStringLiteral("new")));
  EXPECT_FALSE(registry().contains(QStringLiteral("order-0")));
  EXPECT_TRUE(registry().contains(QStringLiteral("order-1")));
}

TEST_F(PrintedRegistryTest, ABatchIsWrittenOnce) {
  int writes = 0;
  // Counts the change signals for this key only, so writes to other preferences don't disturb the
  // result.
  QObject::connect(&prefs(), &Preferences::changed, [&](const QString& key) {
    if (key == QLatin1String(PrintedRegistry::kKey)) ++writes;
  });
  QStringList batch;
  for (int i = 0; i < 300; ++i) batch << QStringLiteral("order-%1").arg(i);
  registry().addAll(batch);
  EXPECT_EQ(writes, 1);
  registry().addAll(batch);  // nothing new: nothing written
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(prefs().getStringList(PrintedRegistry::kKey)->size(), 300);
}
