// The preferences store: typed reads, wrong types read as absent, atomic writes.
#include "core/platform/preferences.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(Preferences, RoundTripsTypedValuesThroughTheFile) {
  test::TempDataDir data;
  {
    Preferences p(data.prefsFile());
    p.setString("app.deviceName", QStringLiteral("Till 1 · Café"));
    p.setInt("hub.port", 8790);
    p.setDouble("app.rate", 12.5);
    p.setBool("terminal.printerEnabled", true);
    p.setStringList("till.hidden", {QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_TRUE(p.flush());
  }
  Preferences p(data.prefsFile());
  EXPECT_EQ(p.getString("app.deviceName"), QStringLiteral("Till 1 · Café"));
  EXPECT_EQ(p.getInt("hub.port"), 8790);
  EXPECT_EQ(p.getDouble("app.rate"), 12.5);
  EXPECT_EQ(p.getBool("terminal.printerEnabled"), true);
  EXPECT_EQ(p.getStringList("till.hidden"), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Keys keep their order in the file.
  const QByteArray text = readFile(data.prefsFile());
  EXPECT_LT(text.indexOf("app.deviceName"), text.indexOf("hub.port"));
}

TEST(Preferences, AValueOfTheWrongTypeReadsAsAbsent) {
  test::TempDataDir data;
  QFile f(data.prefsFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"s": 5, "i": "5", "d": true, "b": "yes", "l": [1, 2], "n": null, "f": 2.5})");
  f.close();
  Preferences p(data.prefsFile());
  EXPECT_FALSE(p.getString("s"));
  EXPECT_FALSE(p.getInt("i"));
  EXPECT_FALSE(p.getInt("f"));
  EXPECT_FALSE(p.getDouble("d"));
  EXPECT_FALSE(p.getBool("b"));
  EXPECT_FALSE(p.getStringList("l"));
  EXPECT_FALSE(p.contains("n"));
  EXPECT_EQ(p.getDouble("f"), 2.5);
}

TEST(Preferences, WritesAreCoalescedOntoTheEventLoopAndRemoveWorks) {
  test::TempDataDir data;
  Preferences p(data.prefsFile());
  p.setInt("a", 1);
  p.setInt("a", 2);
  EXPECT_TRUE(p.dirty());
  ASSERT_TRUE(test::waitUntil([&] { return !p.dirty(); }));
  EXPECT_NE(readFile(data.prefsFile()).indexOf("\"a\":2"), -1);
  p.remove("a");
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(readFile(data.prefsFile()), QByteArray("{}"));
}

TEST(Preferences, AnUnreadableFileStartsEmptyWithoutCrashing) {
  test::TempDataDir data;
  for (const char* junk : {"", "[1,2,3]", "{\"a\": 1", "\xff\xfe"}) {
    QFile f(data.prefsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(junk);
    f.close();
    EXPECT_FALSE(Preferences(data.prefsFile()).contains("a")) << junk;
  }
}

TEST(Preferences, AFailedWriteKeepsTheChangesPending) {
  test::TempDataDir data;
  // A folder where the file should be: the write cannot replace it.
  QDir().mkpath(data.prefsFile());
  Preferences p(data.prefsFile());
  p.setInt("a", 1);
  EXPECT_FALSE(p.flush());
  EXPECT_TRUE(p.dirty());
  QDir(data.prefsFile()).removeRecursively();
  EXPECT_TRUE(p.flush());
}
