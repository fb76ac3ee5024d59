// Rescue of an unreadable preferences file at start-up.
#include "core/platform/prefs_rescue.h"

#include "core/platform/preferences.h"

#include <QTimer>
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Lays out good, damaged and missing settings files in a temporary folder, calls
// settingsMustBeReadable() as a start would, and checks what is on disk afterwards. A readable
// file is copied to ".backup"; an unreadable one is renamed with a time stamp, and the newest
// readable copy takes its place. After that refreshCopy() keeps the backup up to date. Files must
// be in place before the rescue is called, since their content and modification times decide the
// outcome; the fake clock decides the stamp.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  if (modified.isValid()) {
    // The time is set on a second opening, once the bytes are out, because a later write would
    // move it to now. ReadWrite is used since it keeps the content, where WriteOnly alone would
    // empty the file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList movedAside(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

class PrefsRescueTest : public ::testing::Test {
 protected:
  // The single-digit month, day, hour, minute and second show the stamp's padding; 123
  // milliseconds and 456 microseconds give its last six digits, 123456.
  void SetUp() override { clock.set(QDateTime(QDate(2026, 3, 4), QTime(9, 7, 5, 123)), 456); }
  FakeClock clock;
  test::TempDataDir data;
  QString p() const { return data.prefsFile(); }
  // Has to stay below clock and data: members are built in the order they are declared, and this
  // one is given both.
  PrefsRescue rescue{data.prefsFile(), clock};
  const QDateTime older = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
  const QDateTime newer = QDateTime(QDate(2026, 1, 2), QTime(9, 0));
};

}  // namespace

TEST(PrefsRescueHolds, TheFourTests) {
  // holds() judges bytes alone and needs no file. In the malformed case \xc3 announces a two-byte
  // character, and \x28 cannot be its second byte.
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
  rescue.settingsMustBeReadable();
  EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"device.id\": \"d1\"}"));
  EXPECT_TRUE(movedAside(data.support()).isEmpty());
  EXPECT_TRUE(rescue.copyTimerRunning());
}

// A backup from an earlier start is the newest copy afterwards whether it held the file already (kept as it is,
// marked as changed now) or an older one (written again).
TEST_F(PrefsRescueTest, ABackupFromAnEarlierStartIsBroughtUpToTheFile) {
  // The first round's backup already equals the file, the second's differs from it.
  for (const QByteArray& before : {QByteArray("{\"v\": 1}"), QByteArray("{\"v\": 0}")}) {
    SCOPED_TRACE(before.toStdString());
    writeFile(p(), "{\"v\": 1}");
    writeFile(p() + ".backup", before, older);
    rescue.settingsMustBeReadable();
    EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"v\": 1}"));
    // The backup was dated "older", so a time past "newer" shows it was touched even in the round
    // where its bytes did not change. The time matters because a restore picks the newest copy.
    EXPECT_GT(QFileInfo(p() + ".backup").lastModified(), newer);
  }
}

TEST_F(PrefsRescueTest, UnreadableFilesAreMovedAsideAndTheNewestCopyRestored) {
  for (QByteArray junk : {QByteArray(""), QByteArray("x{}"), QByteArray("{\"a\": \"\xff\"}"), QByteArray("[]"),
                          QByteArray("{\"cut\": ")}) {
    // The clock is set once for the whole test, so every round makes the same stamped name; the
    // folder is emptied to keep the rounds apart.
    QDir(data.support()).removeRecursively();
    QDir().mkpath(data.support());
    writeFile(p(), junk);
    writeFile(p() + ".backup", "{\"from\": \"backup\"}", newer);
    writeFile(p() + ".bak", "{\"from\": \"bak\"}", older);
    rescue.settingsMustBeReadable();
    const QStringList aside = movedAside(data.support());
    ASSERT_EQ(aside.size(), 1) << junk.toStdString();
    // The damaged bytes are kept exactly as they were, under the new name.
    EXPECT_EQ(readFile(QDir(data.support()).filePath(aside.first())), junk);
    // The stamp: the local time's digits, with the microseconds since there are some.
    EXPECT_EQ(aside.first(), QStringLiteral("preferences.json.unreadable-20260304090705123456"));
    EXPECT_EQ(readFile(p()), QByteArray("{\"from\": \"backup\"}"));
  }
}

TEST_F(PrefsRescueTest, ADamagedBackupIsPassedOverForBeforeRestart) {
  // The damaged copy has the later time, so choosing by time alone would take it; a copy must be
  // readable before its time counts. There is no settings file here at all, and a missing one is
  // restored too.
  writeFile(p() + ".backup", "{broken", newer);
  writeFile(p() + ".before-restart", "{\"from\": \"before-restart\"}", older);
  rescue.settingsMustBeReadable();
  EXPECT_EQ(readFile(p()), QByteArray("{\"from\": \"before-restart\"}"));
  EXPECT_TRUE(rescue.copyTimerRunning());
}

TEST_F(PrefsRescueTest, EqualTimesGoToTheLaterCandidate) {
  writeFile(p() + ".backup", "{\"from\": \"backup\"}", older);
  writeFile(p() + ".bak", "{\"from\": \"bak\"}", older);
  writeFile(p() + ".before-restart", "{\"from\": \"before-restart\"}", older);
  rescue.settingsMustBeReadable();
  // With three equal times the last candidate wins. A search in this order that replaced its
  // choice only for a strictly later time would have stayed with ".backup".
  EXPECT_EQ(readFile(p()), QByteArray("{\"from\": \"before-restart\"}"));
}

TEST_F(PrefsRescueTest, AFileThatCannotBeReadAtAllIsLeftInPlace) {
  // Not known to be damaged (here: a folder in its place, as a locked file would be): nothing moves.
  QDir().mkpath(p());
  // A good copy is at hand, so the folder staying in place is not for want of something to
  // restore.
  writeFile(p() + ".backup", "{\"from\": \"backup\"}");
  rescue.settingsMustBeReadable();
  EXPECT_TRUE(QFileInfo(p()).isDir());
  EXPECT_TRUE(movedAside(data.support()).isEmpty());
}

// What the rescue says on the debug console.
QStringList saidBy(PrefsRescue& rescue) {
  // Qt takes the handler as a plain function pointer, so the lambda cannot capture the list and
  // reaches it through this static pointer.
  static QStringList* said = nullptr;
  QStringList lines;
  said = &lines;
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    if (said) said->append(m);
  });
  rescue.settingsMustBeReadable();
  qInstallMessageHandler(before);
  // The list is local to this call; the pointer must not outlive it.
  said = nullptr;
  return lines;
}

TEST_F(PrefsRescueTest, AFirstStartWritesNothingAndSaysCalmlyThatNothingIsSavedYet) {
  // The whole list is compared, so one more line of any kind would fail the test.
  EXPECT_EQ(saidBy(rescue), QStringList{QStringLiteral("settings: nothing saved yet — a first start")});
  EXPECT_FALSE(QFile::exists(p()));
  EXPECT_FALSE(QFile::exists(p() + ".backup"));
  EXPECT_FALSE(rescue.copyTimerRunning());
}

TEST_F(PrefsRescueTest, ADamagedFileWithNoReadableCopyIsALossWorthSaying) {
  writeFile(p(), "{\"cut\": ");
  writeFile(p() + ".backup", "{broken");
  const QStringList said = saidBy(rescue);
  ASSERT_FALSE(said.isEmpty());
  // Only the last line is fixed; others may come before it. Unlike on a first start, there were
  // files here and none could be used.
  EXPECT_EQ(said.last(), QStringLiteral("settings: nothing readable to come back on — this screen will ask to be paired"));
}

TEST_F(PrefsRescueTest, ATickCopiesOnlyAReadableFile) {
  writeFile(p(), "{\"v\": 1}");
  rescue.settingsMustBeReadable();
  writeFile(p(), "{\"v\": 2}");
  // Called directly, so the test need not wait for the copy timer.
  rescue.refreshCopy();
  EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"v\": 2}"));
  writeFile(p(), "{\"v\": ");  // half-written
  rescue.refreshCopy();
  // The backup stays at the last readable state, 2, and does not take over the half-written file.
  EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"v\": 2}"));
}

TEST_F(PrefsRescueTest, KeepCopyFreshKeepsOneTimer) {
  rescue.keepCopyFresh();
  rescue.keepCopyFresh();
  EXPECT_TRUE(rescue.copyTimerRunning());
  // The timer is a child object of the rescue, so counting its children shows whether the second
  // call added another.
  EXPECT_EQ(rescue.findChildren<QTimer*>().size(), 1);
}

TEST_F(PrefsRescueTest, TemporaryFilesOfKilledWritesAreRemovedAtStart) {
  writeFile(p(), "{\"v\": 1}");
  // A leftover is the settings file's or the backup's name plus a dot and six characters. The kept
  // names come close: "Ab12C" has five, "other.json" is another file, and "backup" has six letters
  // itself, so length alone does not tell the backup from a leftover.
  const QStringList stale{"preferences.json.Ab12Cd", "preferences.json.backup.x9Y8z7"};
  const QStringList kept{"preferences.json.backup", "preferences.json.bak", "preferences.json.unreadable-20260101", "preferences.json.Ab12C",
                         "other.json.Ab12Cd", "tavrin.db"};
  for (const QString& name : stale + kept) writeFile(QDir(data.support()).filePath(name), "x");
  rescue.settingsMustBeReadable();
  for (const QString& name : stale) EXPECT_FALSE(QFile::exists(QDir(data.support()).filePath(name))) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(QFile::exists(QDir(data.support()).filePath(name))) << name.toStdString();
  EXPECT_EQ(readFile(p()), QByteArray("{\"v\": 1}"));
  // The backup held "x" before the call, so it has been written again from the settings file.
  EXPECT_EQ(readFile(p() + ".backup"), QByteArray("{\"v\": 1}"));
}

TEST(PrefsRescueStamp, DigitsOfTheLocalIsoTime) {
  const QDateTime at(QDate(2026, 12, 17), QTime(8, 5, 9, 42));
  // 08:05:09.042 becomes 080509042 after the date's eight digits, 17 in all.
  EXPECT_EQ(PrefsRescue::stampFor(at), QStringLiteral("20261217080509042"));
  // 7 microseconds are padded to 007, which makes 20 digits; without microseconds nothing is
  // added.
  EXPECT_EQ(PrefsRescue::stampFor(at, 7), QStringLiteral("20261217080509042007"));
}
