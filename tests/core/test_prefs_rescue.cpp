// Rescue of an unreadable preferences file at start-up.
#include "core/prefs_rescue.h"

#include "core/preferences.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// The file is closed before its time is set, so no buffered write can land afterwards and bring
// the modification time back to now. Reopening with ReadWrite rather than Truncate keeps the
// bytes. Without a valid time the file keeps the one the write gave it. A failed ASSERT leaves
// only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  if (modified.isValid()) {
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
}

// A file that is missing or won't open reads as empty bytes, the same as an empty file, so a test
// that means "does not exist" has to ask QFile::exists instead.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives bare file names, not paths; join them with the folder before reading.
QStringList movedAside(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

// Holds the time at 2026-03-04 09:07:05.123 plus 456 microseconds, so the name of a file moved
// aside can be compared whole.
class PrefsRescueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.set(QDateTime(QDate(2026, 3, 4), QTime(9, 7, 5, 123)), 456);
    Clock::install(&clock);
  }
  void TearDown() override {
    // The timer is reached through static calls and would outlive the test, and
    // AFirstStartWritesNothing expects none to be running. The clock is a member of the fixture,
    // so it has to be uninstalled before the fixture goes.
    PrefsRescue::stopCopyTimer();
    Clock::install(nullptr);
  }
  FakeClock clock;
  QString p() const { return Preferences::filePath(); }
  test::TempDataDir data;
  const QDateTime older = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
  const QDateTime newer = QDateTime(QDate(2026, 1, 2), QTime(9, 0));
};

}  // namespace

// In the malformed case, c3 opens a two-byte UTF-8 sequence but 28 is "(", which cannot continue
// one.
TEST(PrefsRescueHolds, TheFourTests) {
  struct Case {
    QByteArray bytes;
    bool readable;
  } cases[] = {
      {"{}", true},
      {"{\"device.id\": \"d1\"}", true},
      {"", false},
      {" {}", false},                 // first byte is not "{"
      {"[1, 2]", false},              // not an object
      {"{\"a\": \"\xc3\x28\"}", false},  // malformed UTF-8
      {"{\"a\": 1", false},           // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(PrefsRescue::holds(c.bytes), c.readable) << c.bytes.toStdString();
}

TEST_F(PrefsRescueTest, AReadableFileIsCopiedToBackupAndNothingMoves) {
  writeFile(p(), "{\"device.id\": \"d1\"}");
  PrefsRescue::settingsMustBeReadable();
  EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"device.id\": \"d1\"}"));
  EXPECT_TRUE(movedAside(data.support()).isEmpty());
  EXPECT_TRUE(PrefsRescue::copyTimerRunning());
}

// The five contents fail in different ways: empty, a wrong first byte, the byte ff that UTF-8
// never uses, an array, and an object cut short.
TEST_F(PrefsRescueTest, UnreadableFilesAreMovedAsideAndTheNewestCopyRestored) {
  for (QByteArray junk : {QByteArray(""), QByteArray("x{}"), QByteArray("{\"a\": \"\xff\"}"), QByteArray("[]"),
                          QByteArray("{\"cut\": ")}) {
    // The clock stands still, so each round moves its file to the same name. A fresh folder keeps
    // the last round's file from clashing with it or being counted.
    QDir(data.support()).removeRecursively();
    QDir().mkpath(data.support());
    writeFile(p(), junk);
    // The copy dated 2 January wins over the one dated 1 January.
    writeFile(p() + ".backup", "{\"from\": \"backup\"}", newer);
    writeFile(p() + ".bak", "{\"from\": \"bak\"}", older);
    PrefsRescue::settingsMustBeReadable();
    const QStringList aside = movedAside(data.support());
    // Stops here on an empty list, because first() below needs an entry.
    ASSERT_EQ(aside.size(), 1) << junk.toStdString();
    EXPECT_EQ(readFile(QDir(data.support()).filePath(aside.first())), junk);
    // The stamp: the local time's digits, with the microseconds since there are some.
    EXPECT_EQ(aside.first(), QStringLiteral("preferences.json.unreadable-20260304090705123456"));
    EXPECT_EQ(readFile(p()), QByteArray("{\"from\": \"backup\"}"));
  }
}

// There is no preferences file at all here, only copies, and one is still restored. The damaged
// copy is the newer of the two, so its content is checked as well as its time.
TEST_F(PrefsRescueTest, ADamagedBackupIsPassedOverForBeforeRestart) {
  writeFile(p() + ".backup", "{broken", newer);
  writeFile(p() + ".before-restart", "{\"from\": \"before-restart\"}", older);
  PrefsRescue::settingsMustBeReadable();
  EXPECT_EQ(readFile(p()), QByteArray("{\"from\": \"before-restart\"}"));
  EXPECT_TRUE(PrefsRescue::copyTimerRunning());
}

// The times are set by hand, since files written one after another could differ by a little and
// the tie would not be tested.
TEST_F(PrefsRescueTest, EqualTimesGoToTheLaterCandidate) {
  writeFile(p() + ".backup", "{\"from\": \"backup\"}", older);
  writeFile(p() + ".bak", "{\"from\": \"bak\"}", older);
  writeFile(p() + ".before-restart", "{\"from\": \"before-restart\"}", older);
  PrefsRescue::settingsMustBeReadable();
  EXPECT_EQ(readFile(p()), QByteArray("{\"from\": \"before-restart\"}"));
}

TEST_F(PrefsRescueTest, AFileThatCannotBeReadAtAllIsLeftInPlace) {
  // Not known to be damaged (here: a folder in its place, as a locked file would be): nothing moves.
  QDir().mkpath(p());
  writeFile(p() + ".backup", "{\"from\": \"backup\"}");
  PrefsRescue::settingsMustBeReadable();
  EXPECT_TRUE(QFileInfo(p()).isDir());
  EXPECT_TRUE(movedAside(data.support()).isEmpty());
}

// With neither a file nor a copy there is nothing to restore or refresh, so the timer does not
// start either.
TEST_F(PrefsRescueTest, AFirstStartWritesNothing) {
  PrefsRescue::settingsMustBeReadable();
  EXPECT_FALSE(QFile::exists(p()));
  EXPECT_FALSE(QFile::exists(p() + ".backup"));
  EXPECT_FALSE(PrefsRescue::copyTimerRunning());
}

// Calls refreshCopy() directly instead of waiting for the timer. The last step matters most: a
// file caught in the middle of a write must not replace the good copy, so the backup stays at
// version 2.
TEST_F(PrefsRescueTest, ATickCopiesOnlyAReadableFile) {
  writeFile(p(), "{\"v\": 1}");
  PrefsRescue::settingsMustBeReadable();
  writeFile(p(), "{\"v\": 2}");
  PrefsRescue::refreshCopy();
  EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"v\": 2}"));
  writeFile(p(), "{\"v\": ");  // half-written
  PrefsRescue::refreshCopy();
  EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"v\": 2}"));
}

// After two starts a single stop has to be enough.
TEST_F(PrefsRescueTest, KeepCopyFreshKeepsOneTimer) {
  PrefsRescue::keepCopyFresh();
  PrefsRescue::keepCopyFresh();
  EXPECT_TRUE(PrefsRescue::copyTimerRunning());
  PrefsRescue::stopCopyTimer();
  EXPECT_FALSE(PrefsRescue::copyTimerRunning());
}

// Each part is padded with zeros: 2026 12 17 08 05 09 and 042 milliseconds make 17 digits. Seven
// microseconds add "007"; left out, they add nothing.
TEST(PrefsRescueStamp, DigitsOfTheLocalIsoTime) {
  const QDateTime at(QDate(2026, 12, 17), QTime(8, 5, 9, 42));
  EXPECT_EQ(PrefsRescue::stampFor(at), QStringLiteral("20261217080509042"));
  EXPECT_EQ(PrefsRescue::stampFor(at, 7), QStringLiteral("20261217080509042007"));
}
