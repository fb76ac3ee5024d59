// The kiosk lock over the "tavrin/app" channel, the unlock hash and the unlock sheet's keypad.
#include "ui/kiosk_lock.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "support/await.h"
#include "support/test_env.h"
#include "ui_fakes.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Tests the kiosk lock and its unlock sheet against a channel whose answers each test chooses. A
// lock is made, initialised and engaged; the channel's answer decides whether it counts as locked,
// and refusals are read back from the log. Unlocking hashes the typed code with the session's
// subdomain and a salt from the preferences and compares it with the session's unlock hash.
// UnlockEntry sits on top: it collects digits, passes them to the lock on submit and signals when
// the sheet should close.
class KioskLockTest : public DataTest {
 protected:
  KioskLock make(bool platformLock) {
    return KioskLock(channels, log(), prefs(), session, KioskLock::Options{platformLock});
  }
  // Records every call on the channel and answers with `answer`.
  void serve(MethodResult answer) {
    // Only the method name is kept, so these tests say nothing about the arguments sent.
    channels.setHandler(KioskLock::kChannel, [this, answer](const QString& method, const QVariant&) {
      calls << method;
      return answer;
    });
  }
  // Looks at the newest 20 log lines and keeps those tagged "kiosk"; a missing detail shows as
  // empty text between the bars.
  QStringList kioskLines() {
    QStringList out;
    for (const LogLine& l : log().newest(20))
      if (l.tag == "kiosk") out << l.message + " | " + l.detail.value_or("") + " | " + logLevelName(l.level);
    return out;
  }

  NativeChannels channels;
  // Tests change its fields after the lock is built, and the lock has to work with the new values
  // at the next try.
  FakeSessionView session;
  QStringList calls;
};

QString sha(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

TEST_F(KioskLockTest, WithoutAScreenLockOnThePlatformNothingLocks) {
  // The channel would say yes, so it is the platform option alone that keeps the screen unlocked
  // here.
  serve(MethodResult::success(true));
  auto lock = make(false);
  await(lock.init());
  await(lock.engage());
  EXPECT_FALSE(lock.available());
  EXPECT_FALSE(lock.locked());
  EXPECT_TRUE(calls.isEmpty());  // engage never calls the channel
  await(lock.release());
  EXPECT_EQ(calls, QStringList{"kioskLockRelease"});
}

// Only a boolean true locks. False, no value and the text "true" all count as a refusal, while an
// error or an unimplemented method is logged as a failed call with its own detail.
TEST_F(KioskLockTest, EngageTakesTheChannelsAnswer) {
  struct Case {
    MethodResult answer;
    bool locked;
    QString line;
  } cases[] = {
      {MethodResult::success(true), true, ""},
      {MethodResult::success(false), false,
       "this screen would not lock | device owner reported, startLockTask refused | warn"},
      {MethodResult::success(), false, "this screen would not lock | device owner reported, startLockTask refused | warn"},
      {MethodResult::success(QStringLiteral("true")), false,
       "this screen would not lock | device owner reported, startLockTask refused | warn"},
      {MethodResult::error("E", "refused"), false, "could not lock the screen | E: refused | warn"},
      {MethodResult::notImplemented(), false, "could not lock the screen | not implemented | warn"},
  };
  for (auto& c : cases) {
    // Lines from the case before would otherwise be counted again in this one.
    log().clear();
    serve(c.answer);
    auto lock = make(true);
    await(lock.init());
    EXPECT_TRUE(lock.available());
    await(lock.engage());
    EXPECT_EQ(lock.locked(), c.locked);
    EXPECT_EQ(kioskLines(), c.line.isEmpty() ? QStringList{} : QStringList{c.line});
  }
  // No handler at all while the platform says it can lock.
  log().clear();
  channels.clearHandler(KioskLock::kChannel);
  auto lock = make(true);
  await(lock.init());
  await(lock.engage());
  EXPECT_FALSE(lock.locked());
  ASSERT_EQ(kioskLines().size(), 1);
  EXPECT_TRUE(kioskLines()[0].startsWith("could not lock the screen | "));
}

TEST_F(KioskLockTest, UnlockHash) {
  // The hashed text is code, colon, subdomain, salt, and the salt brings its own leading colon:
  // "4321", "corner-cafe" and ":s" give "4321:corner-cafe:s".
  EXPECT_EQ(KioskLock::hashOf("4321", "corner-cafe", ":merola.vqtsd.x4"), sha("4321:corner-cafe:merola.vqtsd.x4"));
  // The same venue code in another branch gives another hash.
  EXPECT_NE(KioskLock::hashOf("4321", "corner-cafe", ":s"), KioskLock::hashOf("4321", "harbour", ":s"));
}

TEST_F(KioskLockTest, RightCodeReleasesEvenWhenTheReleaseCallFails) {
  serve(MethodResult::success(true));
  auto lock = make(true);
  await(lock.init());
  await(lock.engage());
  ASSERT_TRUE(lock.locked());
  session.subdomain = "corner-cafe";
  session.unlockHash = KioskLock::hashOf("4321", "corner-cafe", ":merola.vqtsd.x4");
  // From here the release call fails. The lock must still open for the right code, or a channel
  // fault would keep staff locked out.
  serve(MethodResult::error("E", "gone"));
  EXPECT_FALSE(lock.tryUnlock("1234"));
  EXPECT_TRUE(lock.locked());
  EXPECT_TRUE(lock.tryUnlock("4321"));
  EXPECT_FALSE(lock.locked());
  EXPECT_EQ(calls.last(), "kioskLockRelease");
  // With no unlock hash nothing unlocks, not even an empty code.
  session.unlockHash.clear();
  EXPECT_FALSE(lock.canUnlock());
  EXPECT_FALSE(lock.tryUnlock(""));
  // The salt is a setting.
  prefs().setString(KioskLock::kSaltKey, ":other");
  session.unlockHash = sha("4321:corner-cafe:other");
  // The lock is already open by now, so the result tells whether the code is right and not whether
  // the state changed. It also shows that the salt is not fixed when the lock is built.
  EXPECT_TRUE(lock.tryUnlock("4321"));
}

TEST_F(KioskLockTest, UnlockSheetKeys) {
  auto lock = make(true);
  session.subdomain = "b";
  session.unlockHash = KioskLock::hashOf("12345678", "b", ":merola.vqtsd.x4");
  UnlockEntry entry;
  entry.setLock(&lock);
  QSignalSpy closing(&entry, &UnlockEntry::closeRequested);
  QSignalSpy unlocked(&entry, &UnlockEntry::unlocked);
  entry.back();  // nothing on an empty entry
  EXPECT_EQ(entry.filled(), 0);
  // A key must be exactly one ASCII digit. The last one here is an Arabic-Indic three, which
  // Unicode also classes as a digit, so a general digit test would let it in.
  for (const char* key : {"x", "12", "", "٣"}) entry.press(QString::fromUtf8(key));
  EXPECT_EQ(entry.filled(), 0);
  // The code is the first eight digits; if the 9 were kept or pushed another digit out, submit
  // below would fail.
  for (const char* d : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) entry.press(d);
  EXPECT_EQ(entry.filled(), 8);  // a ninth digit is ignored
  entry.submit();
  EXPECT_EQ(closing.count(), 1);
  EXPECT_EQ(unlocked.count(), 1) << "the right code is told apart from a sheet closed without it";
  EXPECT_EQ(entry.attempts(), 0);
}

TEST_F(KioskLockTest, FifthWrongCodeClosesTheSheet) {
  auto lock = make(true);
  session.unlockHash = KioskLock::hashOf("1111", "", ":merola.vqtsd.x4");
  UnlockEntry entry;
  entry.setLock(&lock);
  QSignalSpy closing(&entry, &UnlockEntry::closeRequested);
  QSignalSpy unlocked(&entry, &UnlockEntry::unlocked);
  entry.submit();  // an empty entry is a wrong code
  EXPECT_EQ(entry.error(), "Not that one.");
  EXPECT_EQ(entry.attempts(), 1);
  // One empty submit and three wrong codes make four attempts, one short of closing the sheet.
  // Each new key press also clears the error of the try before.
  for (int i = 0; i < 3; ++i) {
    entry.press("2");
    EXPECT_EQ(entry.error(), "");
    entry.submit();
  }
  EXPECT_EQ(entry.attempts(), 4);
  EXPECT_EQ(closing.count(), 0);
  entry.press("9");
  entry.submit();
  EXPECT_EQ(closing.count(), 1);
  // The sheet closes for a right code and for the fifth wrong one alike; only unlocked tells the
  // two apart.
  EXPECT_EQ(unlocked.count(), 0);
  EXPECT_EQ(entry.attempts(), 5);
}
