// The device log: ring, preference copy, file lines, batching and rotation.
#include "core/platform/dev_log.h"

#include "core/domain/json.h"
#include "core/platform/preferences.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// A file that cannot be opened reads as empty, so a missing log fails the content checks below
// instead of stopping the test.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DevLogTest : public test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    // Every expected stamp builds on this fixed time, 09:07:05.123; a test that needs another
    // moment sets the clock again.
    clock.set(QDateTime(QDate(2026, 3, 4), QTime(9, 7, 5, 123)));
  }
  // Unlike the fixture's own log, this one is loaded only where a test says so.
  DevLog& log() {
    // Built on the first call and then kept, so whether load has run and which lines are pending
    // carry over between calls within a test.
    if (!log_) log_ = std::make_unique<DevLog>(prefs(), clock, logFile());
    return *log_;
  }
  QString logFile() const { return QDir(data.documents()).filePath(QStringLiteral("tavrin-devlog.txt")); }
  // A missing key and an empty list look the same here; a test that must tell them apart asks the
  // preferences directly.
  QStringList storedLines() {
    auto v = prefs().getStringList(DevLog::kPrefsKey);
    return v ? *v : QStringList();
  }
  // The log goes before the fixture whose clock and preferences it was built with.
  void TearDown() override { log_.reset(); }

 private:
  std::unique_ptr<DevLog> log_;
};

}  // namespace

TEST_F(DevLogTest, LineFormats) {
  struct Case {
    const char* tag;
    // No detail and an empty detail differ: the first leaves the brackets out, the second prints
    // "[]".
    std::optional<QString> detail;
    const char* file;
    const char* text;
  } cases[] = {
      {"lan", std::nullopt, "2026-03-04T09:07:05.123  lan     Hello", "09:07:05  lan     Hello"},
      {"loyalty", std::nullopt, "2026-03-04T09:07:05.123  loyalty  Hello", "09:07:05  loyalty  Hello"},
      {"print", QString(), "2026-03-04T09:07:05.123  print   Hello   []", "09:07:05  print   Hello   []"},
      {"pay", QStringLiteral("503"), "2026-03-04T09:07:05.123  pay     Hello   [503]", "09:07:05  pay     Hello   [503]"},
  };
  for (const auto& c : cases) {
    LogLine line{clock.now(), QString::fromLatin1(c.tag), QStringLiteral("Hello"), LogLevel::info, c.detail};
    EXPECT_EQ(line.fileLine().toStdString(), c.file);
    EXPECT_EQ(line.textLine().toStdString(), c.text);
  }
}

TEST_F(DevLogTest, MicrosecondsShowOnlyWhenThereAreAny) {
  log().load();
  // The second argument is the microseconds below the millisecond: 123 ms and 45 µs must print as
  // .123045, with the zero kept.
  clock.set(QDateTime(QDate(2026, 3, 4), QTime(9, 7, 5, 123)), 45);
  log().add(QStringLiteral("app"), QStringLiteral("fine"));
  EXPECT_EQ(log().lines().back().fileLine(), QStringLiteral("2026-03-04T09:07:05.123045  app     fine"));
  clock.set(QDateTime(QDate(2026, 3, 4), QTime(9, 7, 5, 123)), 0);
  log().add(QStringLiteral("app"), QStringLiteral("whole"));
  EXPECT_EQ(log().lines().back().fileLine(), QStringLiteral("2026-03-04T09:07:05.123  app     whole"));
}

TEST_F(DevLogTest, StoredFormRoundTripsAndBadEntriesAreSkipped) {
  LogLine line{clock.now(), QStringLiteral("pay"), QStringLiteral("Card declined"), LogLevel::warn, QStringLiteral("05")};
  // The comparison is on text, so the order of the keys counts as well as their values; the level
  // is stored as a number, 1 for warn.
  EXPECT_EQ(line.encode(), QStringLiteral(R"({"t":%1,"g":"pay","m":"Card declined","l":1,"d":"05"})").arg(clock.nowMs()));
  auto back = LogLine::tryParse(line.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at, line.at);
  EXPECT_EQ(back->detail, line.detail);
  EXPECT_EQ(back->level, LogLevel::warn);

  // Time and level must be whole JSON numbers in range and are not converted from strings. The
  // last time still fits a signed 64-bit integer, so it has to be refused for its size as a date,
  // not for overflow.
  for (const char* bad : {R"({"t":1,"l":3})", R"({"g":"x"})", R"({"t":"1"})", R"({"t":1.5})", "[1]", "junk",
                          R"({"t":1,"l":"1"})", R"({"t":9000000000000000000})"})
    EXPECT_FALSE(LogLine::tryParse(QString::fromLatin1(bad))) << bad;

  // Only the time is required, and 0 is a valid one; whatever else is absent falls back to a
  // default.
  auto bare = LogLine::tryParse(QStringLiteral(R"({"t":0})"));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->tag.isEmpty());
  EXPECT_TRUE(bare->message.isEmpty());
  EXPECT_EQ(bare->level, LogLevel::info);
  EXPECT_FALSE(bare->detail);
  // Unlike time and level, tag and message accept other JSON values as their text, and a null
  // detail counts as none.
  auto converted = LogLine::tryParse(QStringLiteral(R"({"t":0,"g":7,"m":true,"d":null})"));
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->tag, QStringLiteral("7"));
  EXPECT_EQ(converted->message, QStringLiteral("true"));
  EXPECT_FALSE(converted->detail);
}

TEST_F(DevLogTest, RingKeepsTheNewest1200AndPreferencesTheNewest400) {
  log().load();
  // One line more than the ring holds, so exactly the first is pushed out.
  for (int i = 1; i <= 1201; ++i) log().add(QStringLiteral("app"), QString::number(i));
  ASSERT_EQ(log().lines().size(), 1200u);
  EXPECT_EQ(log().lines().front().message, QStringLiteral("2"));
  EXPECT_EQ(log().lines().back().message, QStringLiteral("1201"));

  log().flushPending();
  const QStringList stored = storedLines();
  ASSERT_EQ(stored.size(), 400);
  // The newest 400 of 1201 start at 1201 - 400 + 1 = 802.
  EXPECT_EQ(LogLine::tryParse(stored.front())->message, QStringLiteral("802"));
  EXPECT_EQ(LogLine::tryParse(stored.back())->message, QStringLiteral("1201"));
}

TEST_F(DevLogTest, LoadAppendsStoredLinesBehindThisRunsLines) {
  prefs().setStringList(
      DevLog::kPrefsKey, {QStringLiteral(R"({"t":1000,"g":"old","m":"stored"})"), QStringLiteral("broken")});
  log().add(QStringLiteral("app"), QStringLiteral("early"));
  log().load();
  ASSERT_EQ(log().lines().size(), 2u);
  // Stored lines go behind without sorting by time: the stored one is stamped one second after the
  // epoch and still comes second.
  EXPECT_EQ(log().lines()[0].message, QStringLiteral("early"));
  EXPECT_EQ(log().lines()[1].message, QStringLiteral("stored"));
  // The line added before load never reaches the file.
  log().flushPending();
  // Nor are the lines read from the preferences written to the file again.
  EXPECT_FALSE(QFile::exists(logFile()));
}

TEST_F(DevLogTest, FileLinesAreBatchedOncePerSecondAndFlushedOnTheWayOut) {
  log().load();
  log().add(QStringLiteral("print"), QStringLiteral("one"));
  log().add(QStringLiteral("print"), QStringLiteral("two"), QStringLiteral("d"));
  EXPECT_FALSE(QFile::exists(logFile()));  // held for the batch
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(logFile()); }, 3000));
  // The file is read as soon as it appears, so both lines must have arrived in the same batch and
  // in the order they were added.
  EXPECT_EQ(readFile(logFile()),
            QByteArray("2026-03-04T09:07:05.123  print   one\n2026-03-04T09:07:05.123  print   two   [d]\n"));

  // Lines still pending when the process quits are written on the way out.
  log().add(QStringLiteral("app"), QStringLiteral("last words"));
  // The signal is private to Qt and cannot be emitted from here, so it is invoked by name. The
  // direct connection runs it before the call returns, and the application itself keeps running.
  QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
  EXPECT_TRUE(readFile(logFile()).endsWith("app     last words\n"));
  auto stored = prefs().getStringList(DevLog::kPrefsKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(LogLine::tryParse(stored->back())->message, QStringLiteral("last words"));
}

TEST_F(DevLogTest, RotatesOnlyPastTwoMebibytes) {
  log().load();
  const QString rotated = QDir(data.documents()).filePath(QStringLiteral("tavrin-devlog.1.txt"));
  // Replaces the live log with one of an exact size. A failed ASSERT leaves only this lambda, not
  // the test.
  auto fill = [&](qint64 size) {
    QFile f(logFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, 'x'));
  };
  // Exactly at the limit the file is still appended to; the size that counts is the one before the
  // new line is written.
  fill(DevLog::kRotateBytes);
  log().add(QStringLiteral("app"), QStringLiteral("a"));
  log().flushPending();
  EXPECT_FALSE(QFile::exists(rotated));

  fill(DevLog::kRotateBytes + 1);
  { QFile old(rotated); ASSERT_TRUE(old.open(QIODevice::WriteOnly)); old.write("older"); }
  log().add(QStringLiteral("app"), QStringLiteral("b"));
  log().flushPending();
  // The size shows that the earlier rotated file was replaced, not appended to.
  EXPECT_EQ(QFileInfo(rotated).size(), DevLog::kRotateBytes + 1);
  EXPECT_EQ(readFile(logFile()), QByteArray("2026-03-04T09:07:05.123  app     b\n"));
}

TEST_F(DevLogTest, ALogThatCannotBeMovedAsideTakesNoMoreLines) {
  log().load();
  {
    QFile f(logFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(DevLog::kRotateBytes + 1, 'x'));
  }
  // The rotated name is taken by a folder that cannot be removed.
  const QString rotated = QDir(data.documents()).filePath(QStringLiteral("tavrin-devlog.1.txt"));
  // The inner folder keeps the outer one from being empty, so neither a file removal nor a plain
  // folder removal can free the name.
  QDir().mkpath(rotated + QStringLiteral("/inside"));
  log().add(QStringLiteral("app"), QStringLiteral("dropped"));
  log().flushPending();
  // An unchanged size proves the line was dropped, so a log that cannot rotate stops growing.
  EXPECT_EQ(QFileInfo(logFile()).size(), DevLog::kRotateBytes + 1);
}

TEST_F(DevLogTest, ClearLeavesTheFileAndRestartsThePreferenceCopy) {
  log().load();
  log().add(QStringLiteral("app"), QStringLiteral("before"));
  // Puts "before" into both the file and the preferences, so that the checks after clear can tell
  // the two apart.
  log().flushPending();
  log().clear();
  EXPECT_TRUE(log().lines().empty());
  EXPECT_FALSE(prefs().contains(DevLog::kPrefsKey));
  EXPECT_TRUE(readFile(logFile()).contains("before"));
  log().add(QStringLiteral("app"), QStringLiteral("after"));
  log().flushPending();
  // A single stored line shows that the copy is rebuilt from the emptied ring and "before" does
  // not return.
  ASSERT_EQ(storedLines().size(), 1);
  EXPECT_EQ(log().asText(), QStringLiteral("09:07:05  app     after"));
}
