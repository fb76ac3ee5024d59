// The stand-alone account's session on this till: what it keeps where, what a restart brings back, and the
// backup bookkeeping.
#include "solin/solin_env.h"

#include "session/session_keys.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class SolinSessionTest : public SolinTest {
 protected:
  // The marker keeps a missing key apart from one that holds an empty string.
  QString stored(const char* key) { return prefs().getString(key).value_or(QStringLiteral("<absent>")); }
  QDateTime at(int h, int m, int s = 0) { return QDateTime(QDate(2026, 1, 15), QTime(h, m, s)); }
};

TEST_F(SolinSessionTest, ASignInIsKeptAcrossARestartWithTheTokenOnlyInTheSecureStore) {
  signIn();
  EXPECT_TRUE(session().signedIn());
  // A sign-in starts with the set-up hold on, and the till stays hidden until release() or a
  // restart ends it.
  EXPECT_TRUE(session().settingUp());
  EXPECT_FALSE(session().showsTill());
  // Reads the inner store directly, so the check does not depend on what the session says of
  // itself.
  EXPECT_EQ(await(secrets.inner.read(SolinSession::kTokenKey)), std::optional<QString>("tok-acc-1"));
  EXPECT_FALSE(prefs().contains(SolinSession::kTokenKey));
  session().setMenuChoice("starter");
  session().setDojoIds(DojoIds{"sh-1", "rs-1"});

  restart();
  await(session().load());
  EXPECT_TRUE(session().signedIn());
  EXPECT_FALSE(session().settingUp());  // never stored
  EXPECT_TRUE(session().showsTill());
  EXPECT_EQ(session().account(), std::optional<SolinAccount>(account));
  EXPECT_EQ(session().menuChoice(), "starter");
  EXPECT_EQ(session().dojoIds(), (DojoIds{"sh-1", "rs-1"}));
  EXPECT_EQ(session().backup().accountId, "acc-1");
  // The account, the backup state and the ids are kept as readable text in the preferences, so the
  // token must not slip into any of them.
  for (const char* key : {SolinSession::kAccountKey, SolinSession::kBackupKey, SolinSession::kDojoIdsKey})
    EXPECT_FALSE(stored(key).contains("tok-acc-1")) << key;
}

// One start of the till: what the two stores hold before load(), and what must be true after it.
// tokenLeftInPrefs tells whether the preferences still hold a token then.
struct LoadCase {
  const char* name;
  std::optional<QString> secureToken;
  std::map<std::string, QString> prefs;
  bool signedIn;
  bool hasAccount;
  bool tokenLeftInPrefs;
};

TEST_F(SolinSessionTest, LoadCases) {
  const QString acc = QString::fromStdString(account.toJson().dump());
  // A token alone decides whether the till is signed in; an unreadable account costs only the
  // account. The preferences are turned to only when the secure store has no token, so in the
  // third row "old-tok" is neither used nor removed.
  const std::vector<LoadCase> cases = {
      {"nothing stored", std::nullopt, {}, false, false, false},
      {"an earlier version's token moves to the secure store", std::nullopt, {{"solin.token", "old-tok"}, {"solin.account", acc}},
       true, true, false},
      {"the secure store's token wins", QString("new-tok"), {{"solin.token", "old-tok"}}, true, false, true},
      {"an account that is not JSON: signed in without one", QString("t"), {{"solin.account", "{nope"}}, true, false,
       false},
      {"an account that is a list", QString("t"), {{"solin.account", "[1]"}}, true, false, false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so what the row before left in both stores must go first. A
    // token moved by the second row would otherwise sit in the secure store for a later one.
    for (const char* key : {"solin.token", "solin.account"}) prefs().remove(key);
    await(secrets.inner.remove(SolinSession::kTokenKey));
    if (c.secureToken) await(secrets.inner.write(SolinSession::kTokenKey, *c.secureToken));
    for (const auto& [k, v] : c.prefs) prefs().setString(k, v);
    restart();
    await(session().load());
    EXPECT_EQ(session().signedIn(), c.signedIn);
    EXPECT_EQ(session().showsTill(), c.signedIn);
    EXPECT_EQ(session().account().has_value(), c.hasAccount);
    EXPECT_EQ(prefs().contains(SolinSession::kTokenKey), c.tokenLeftInPrefs);
    // Only a token that came from the preferences has been moved, so only then must the secure
    // store hold "old-tok".
    if (c.signedIn && !c.secureToken) {
      EXPECT_EQ(await(secrets.inner.read(SolinSession::kTokenKey)), std::optional<QString>("old-tok"));
    }
  }
}

// When the secure store refuses, the token is still taken out of the preferences and never falls
// back to them. It then lives as long as the process does, both for a token found by load() and
// for one from a new sign-in.
TEST_F(SolinSessionTest, ASecureStoreThatWillNotKeepTheTokenLeavesItInMemoryOnly) {
  secrets.refuseWrites = true;
  prefs().setString(SolinSession::kTokenKey, "old-tok");
  restart();
  await(session().load());
  EXPECT_TRUE(session().signedIn());
  EXPECT_TRUE(session().tokenOnlyInMemory());
  EXPECT_FALSE(prefs().contains(SolinSession::kTokenKey));
  signIn();
  EXPECT_TRUE(session().signedIn());
  EXPECT_FALSE(prefs().contains(SolinSession::kTokenKey));
  EXPECT_TRUE(logged("could not be kept in the device's safe"));
  // The log may say that the token was not kept, but must not contain it.
  EXPECT_FALSE(log().asText().contains("tok-acc-1"));
}

TEST_F(SolinSessionTest, ASecureStoreThatNeverAnswersCountsAsNoTokenAfterItsLimit) {
  // The token is written before the store falls silent, so being signed out afterwards comes from
  // the silence and not from an empty store. load() must still finish, or the till would wait at
  // its start for good.
  await(secrets.inner.write(SolinSession::kTokenKey, "t"));
  secrets.silent = true;
  restart();
  await(session().load());
  EXPECT_TRUE(session().loaded());
  EXPECT_FALSE(session().signedIn());
}

// The backup state carries the id of its account. Here it says acc-old while the stored account is
// acc-1, so load() drops the due mark and the notice and does not pass them on to the wrong shop.
TEST_F(SolinSessionTest, LoadStartsAFreshBackupStateForAnotherAccountAndNotesTheServiceAsReached) {
  SolinBackupState other = SolinBackupState::fresh("acc-old");
  other.dueSince = at(9, 0);
  other.notice = "old notice";
  prefs().setString(SolinSession::kBackupKey, QString::fromStdString(other.toJson().dump()));
  prefs().setString(SolinSession::kAccountKey, QString::fromStdString(account.toJson().dump()));
  await(secrets.inner.write(SolinSession::kTokenKey, "t"));
  restart();
  await(session().load());
  EXPECT_EQ(session().backup().accountId, "acc-1");
  EXPECT_FALSE(session().backup().dueSince);
  EXPECT_FALSE(session().backup().notice);
  EXPECT_EQ(session().backup().lastReachedAt, clock.now());
  // Pins the stored form: accountId comes first, and an empty dueSince is written as null, not
  // left out.
  EXPECT_TRUE(stored(SolinSession::kBackupKey).startsWith(R"({"accountId":"acc-1","dueSince":null,)"));
}

TEST_F(SolinSessionTest, DueMarks) {
  signIn();
  session().markBackupDue(at(10, 0));
  session().markBackupDue(at(11, 0));
  EXPECT_EQ(session().backup().dueSince, at(10, 0));  // the first time stays

  struct Case {
    const char* name;
    QDateTime due;
    QDateTime started;
    bool stays;
  };
  // A change marked at 10:00:05 may be missing from a backup started at 10:00, so its mark must
  // outlive the answer. One from 9:59 is covered, and so is one from the very moment of the start:
  // only a later mark stays.
  for (const Case& c : {Case{"marked after the backup started", at(10, 0, 5), at(10, 0), true},
                        Case{"marked before", at(9, 59), at(10, 0), false},
                        Case{"marked at the start", at(10, 0), at(10, 0), false}}) {
    SCOPED_TRACE(c.name);
    SolinBackupState s = SolinBackupState::fresh("acc-1");
    s.dueSince = c.due;
    // The mark goes in through the preferences because markBackupDue keeps the first time and
    // would not replace one already set. The id must be that of the signed-in account, or load()
    // would start a fresh state and lose the mark.
    prefs().setString(SolinSession::kBackupKey, QString::fromStdString(s.toJson().dump()));
    restart();
    await(session().load());
    SolinBackupAnswer answer;
    answer.notice = "Kept safe.";
    // The second time is when the answer came and becomes lastBackupAt and lastReachedAt; the
    // third is when the backup started and is only compared with the due mark.
    session().backupSent(answer, at(10, 1), c.started);
    EXPECT_EQ(session().backup().dueSince.has_value(), c.stays);
    EXPECT_EQ(session().backup().lastBackupAt, at(10, 1));
    EXPECT_EQ(session().backup().lastReachedAt, at(10, 1));
    EXPECT_EQ(session().backup().notice, std::optional<QString>("Kept safe."));
  }
  // An answer without a notice clears it; an account of another id is not taken; Dojo ids are.
  SolinBackupAnswer answer;
  // The id decides whether the account in an answer is taken: acc-2 is ignored, while acc-1
  // further down renames the shop.
  answer.account = SolinAccount{.id = "acc-2", .businessName = "Someone else"};
  answer.dojoIds = DojoIds{"sh", "rs"};
  session().backupSent(answer, at(12, 0), at(12, 0));
  EXPECT_FALSE(session().backup().notice);
  EXPECT_EQ(session().businessName(), account.businessName);
  EXPECT_EQ(session().dojoIds(), (DojoIds{"sh", "rs"}));
  answer.account = SolinAccount{.id = "acc-1", .businessName = "Joe's Renamed"};
  session().backupSent(answer, at(12, 0), at(12, 0));
  EXPECT_EQ(session().businessName(), "Joe's Renamed");

  session().markBackupDue(at(13, 0));
  // A restore clears the due mark. Without a known backup time the moment of the restore counts as
  // the last backup; with one, as in the next call, lastBackupAt goes back to 8:00 while
  // lastReachedAt still moves on to 14:30.
  session().restoredFrom(std::nullopt, at(14, 0));
  EXPECT_FALSE(session().backup().dueSince);
  EXPECT_EQ(session().backup().lastBackupAt, at(14, 0));
  session().restoredFrom(at(8, 0), at(14, 30));
  EXPECT_EQ(session().backup().lastBackupAt, at(8, 0));
  EXPECT_EQ(session().backup().lastReachedAt, at(14, 30));
}

// With nobody signed in there is no account to back up, so the mark is neither held nor written.
TEST_F(SolinSessionTest, NoDueMarkWithoutAnAccount) {
  session().markBackupDue(at(10, 0));
  EXPECT_FALSE(session().backup().dueSince);
  EXPECT_FALSE(prefs().contains(SolinSession::kBackupKey));
}

TEST_F(SolinSessionTest, SignOutForgetsTheAccountButKeepsTheBackupStateTheIdsAndTheInstallId) {
  QStringList forgotten;
  // The id is taken by value, as a reference might not outlive a suspended coroutine.
  session().setForgetDojoKey([&forgotten](QString id) -> QCoro::Task<> {
    forgotten << id;
    co_return;
  });
  // The id is made when first asked for and then stays the same; it belongs to the installation
  // and not to the account, so signing out must not change it.
  const QString installId = session().deviceId();
  EXPECT_EQ(installId.size(), 32);
  EXPECT_EQ(session().deviceId(), installId);
  EXPECT_EQ(session_->installId(), installId);  // one id with the device session
  signIn();
  session().setMenuChoice("starter");
  session().setDojoIds(DojoIds{"sh", "rs"});
  session().markBackupDue(at(10, 0));
  await(session().signOut());
  EXPECT_FALSE(session().signedIn());
  EXPECT_FALSE(session().account());
  EXPECT_EQ(session().menuChoice(), "");
  // The hook gets the id of the account that is leaving, so signOut has to hold on to it while it
  // clears the rest.
  EXPECT_EQ(forgotten, QStringList{"acc-1"});
  EXPECT_EQ(await(secrets.inner.read(SolinSession::kTokenKey)), std::nullopt);
  EXPECT_FALSE(prefs().contains(SolinSession::kAccountKey));
  EXPECT_FALSE(prefs().contains(SolinSession::kMenuChoiceKey));
  EXPECT_TRUE(prefs().contains(SolinSession::kBackupKey));
  EXPECT_TRUE(prefs().contains(SolinSession::kDojoIdsKey));
  EXPECT_EQ(prefs().getString(keys::installId), std::optional<QString>(installId));
}

TEST_F(SolinSessionTest, ReleaseEndsTheSetUpHoldOnce) {
  signIn();
  int changes = 0;
  // Connected after signIn(), so that only the signals of release() are counted. The second
  // release() finds no hold to end and must stay silent.
  QObject::connect(&session(), &SolinSession::changed, [&changes] { ++changes; });
  session().release();
  session().release();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(session().showsTill());
}

}  // namespace
