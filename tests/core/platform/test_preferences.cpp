// The preferences store: typed reads, wrong types read as absent, atomic writes.
#include "core/platform/preferences.h"

#include "support/await.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {
// Checks Preferences against a real file in a temporary folder, comparing what the getters answer
// with the bytes on disk. A change shows in memory at once and leaves the store dirty; it reaches
// the file through flush(), which writes before it returns, or through a later write that the
// event loop sets off and written() awaits. A failed write leaves the changes pending, so a later
// one still carries them. Where a second store opens the same path, its answers can only come from
// the file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(Preferences, RoundTripsTypedValuesThroughTheFile) {
  test::TempDataDir data;
  {
    // This store is destroyed at the end of the block, so the reads below cannot be served from
    // its memory.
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
  // Each key is then asked for as a type it nearly has, and nothing is converted: "5" does not
  // become 5, 2.5 is not cut to 2, true is not 1.0. A null counts as a key that is not there at
  // all.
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
  // No turn of the event loop has passed since the two calls, so the change is still only in
  // memory.
  EXPECT_TRUE(p.dirty());
  ASSERT_TRUE(test::waitUntil([&] { return !p.dirty(); }));
  EXPECT_NE(readFile(data.prefsFile()).indexOf("\"a\":2"), -1);
  p.remove("a");
  ASSERT_TRUE(p.flush());
  // Removing the last key leaves an empty object and not an empty file, which PrefsRescue::holds()
  // would call unreadable.
  EXPECT_EQ(readFile(data.prefsFile()), QByteArray("{}"));
}

TEST(Preferences, AnUnreadableFileStartsEmptyWithoutCrashing) {
  test::TempDataDir data;
  // In turn: no bytes, valid JSON that is no object, an object cut short, and bytes that are not
  // UTF-8. The third names "a" before it breaks off, so contains("a") would be true if the part
  // read so far were kept.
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
  // Nothing is set again before the next flush(): the change kept from the failed one is what it
  // has to write.
  QDir(data.prefsFile()).removeRecursively();
  EXPECT_TRUE(p.flush());
}

// --- the writer on a worker -------------------------------------------------------------------------------------

namespace {

// The task's value once it has ended; none while it runs.
template <typename T>
struct Outcome {
  // Empty means the task is still running, which a plain bool could not tell from a task that
  // ended with false.
  std::optional<T> value;
};

// Both arguments are taken by value and so live in the coroutine's frame: the task and the outcome
// stay valid while it waits, even after the calling statement has ended.
QCoro::Task<> keep(QCoro::Task<bool> task, std::shared_ptr<Outcome<bool>> into) { into->value = co_await std::move(task); }

}  // namespace

TEST(PreferencesWriter, ACallerThatAwaitsFindsItsChangeOnDisk) {
  test::TempDataDir data;
  Preferences p(data.prefsFile());
  p.setString("a", QStringLiteral("one"));
  auto done = std::make_shared<Outcome<bool>>();
  keep(p.written(), done);
  // This tests whether the optional is filled, not the bool inside it; a write that had already
  // failed would not pass here.
  EXPECT_FALSE(done->value) << "the write happens off this thread, after this turn";
  ASSERT_TRUE(test::waitUntil([&] { return done->value.has_value(); }));
  EXPECT_TRUE(*done->value);
  EXPECT_EQ(readFile(data.prefsFile()), QByteArray(R"({"a":"one"})"));
  EXPECT_FALSE(p.dirty());
}

TEST(PreferencesWriter, ChangesMadeDuringAWriteGoOutTogetherInTheNextAndTheNewestWins) {
  test::TempDataDir data;
  Preferences p(data.prefsFile());
  p.setInt("a", 1);
  // The worker may finish before the condition is looked at, so a store that is already clean is
  // accepted as well as one seen writing.
  ASSERT_TRUE(test::waitUntil([&] { return p.writing() || !p.dirty(); }));
  // While that write is under way (or just done), three more changes: one write takes them all.
  p.setInt("a", 2);
  p.setInt("b", 1);
  p.setInt("a", 3);
  EXPECT_TRUE(p.dirty());
  auto done = std::make_shared<Outcome<bool>>();
  keep(p.written(), done);
  ASSERT_TRUE(test::waitUntil([&] { return done->value.has_value(); }));
  EXPECT_TRUE(*done->value);
  // "a" went 1, 2, 3 and only 3 remains; it still stands before "b", since a changed value keeps
  // its key's place.
  EXPECT_EQ(readFile(data.prefsFile()), QByteArray(R"({"a":3,"b":1})"));
}

TEST(PreferencesWriter, TheFileKeepsItsFormatAndAValueGivenMemberByMemberReadsAsOneObject) {
  test::TempDataDir data;
  // The keys stand in the order of the set calls below, because the file is compared with this
  // object's dump byte for byte.
  const Json expected = Json::parse(R"({"app.name":"Till \u00e9","terminal.kitchenMemory":{"seen":{"2026-03-02":["a"]},
      "printing":[],"aliveAt":"2026-03-02T12:00:00.000"},"n":12.0,"l":[1,"x",null]})");
  {
    Preferences p(data.prefsFile());
    p.setString("app.name", QStringLiteral("Till é"));
    // The object arrives in parts, each held by its own shared pointer to a constant value, yet
    // getJson() must give it back as one object, both before the write and from the file.
    p.setMembers("terminal.kitchenMemory", {{"seen", std::make_shared<const Json>(expected["terminal.kitchenMemory"]["seen"])},
                                            {"printing", std::make_shared<const Json>(Json::array())},
                                            {"aliveAt", std::make_shared<const Json>("2026-03-02T12:00:00.000")}});
    // A double without a fraction: it has to be written just as the parsed 12.0 is, or the bytes
    // differ.
    p.setJson("n", 12.0);
    p.setJson("l", Json::parse(R"([1,"x",null])"));
    EXPECT_EQ(p.getJson("terminal.kitchenMemory"), expected["terminal.kitchenMemory"]);
    ASSERT_TRUE(test::await(p.written()));
    // The same bytes as the whole object written out at once.
    EXPECT_EQ(readFile(data.prefsFile()).toStdString(), expected.dump());
  }
  Preferences again(data.prefsFile());
  EXPECT_EQ(again.getJson("terminal.kitchenMemory"), expected["terminal.kitchenMemory"]);
}

TEST(PreferencesWriter, AFailedWriteIsToldAndTheNextChangeWritesEverything) {
  test::TempDataDir data;
  QDir().mkpath(data.prefsFile());  // a folder in the file's place: every write fails
  Preferences p(data.prefsFile());
  QStringList failures;
  QObject::connect(&p, &Preferences::writeFailed, [&](const QString& why) { failures << why; });
  p.setInt("a", 1);
  EXPECT_FALSE(test::await(p.written()));
  EXPECT_TRUE(p.failing());
  EXPECT_TRUE(p.dirty());
  // One failed write gives one signal, besides the false that the awaiting caller gets.
  EXPECT_EQ(failures.size(), 1);
  QDir(data.prefsFile()).removeRecursively();
  // Only "b" is set here, but the write it sets off also carries the "a" left over from the
  // failure.
  p.setInt("b", 2);
  EXPECT_TRUE(test::await(p.written()));
  EXPECT_FALSE(p.failing());
  EXPECT_EQ(readFile(data.prefsFile()), QByteArray(R"({"a":1,"b":2})"));
}

TEST(PreferencesWriter, FlushWritesTheNewestAtOnceAndWakesTheWaitersOnTheNextTurn) {
  test::TempDataDir data;
  Preferences p(data.prefsFile());
  p.setInt("a", 1);
  ASSERT_TRUE(test::waitUntil([&] { return p.writing() || !p.dirty(); }));
  p.setInt("a", 2);
  auto done = std::make_shared<Outcome<bool>>();
  keep(p.written(), done);
  ASSERT_TRUE(p.flush());  // waits for the write under way, then writes the newest here
  EXPECT_EQ(readFile(data.prefsFile()), QByteArray(R"({"a":2})"));
  EXPECT_FALSE(done->value) << "not woken inside the caller's own step";
  // One turn is enough, as flush() has already done the writing and only the waiting coroutine is
  // left to resume.
  ASSERT_TRUE(test::nextTurn());
  ASSERT_TRUE(done->value.has_value());
  EXPECT_TRUE(*done->value);
}
