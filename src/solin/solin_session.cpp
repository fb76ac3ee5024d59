/*
 * Holds the shop's sign-in, account and backup state in memory and mirrors each change to storage,
 * so that `load` can rebuild the same state at the next start. The changing methods set the fields
 * first, then write them, then emit `changed`, which all the QML properties share; `setDojoIds`
 * alone leaves the signal to its caller. The backup state belongs to one account id: `load`,
 * `signIn` and `markBackupDue` replace it with a blank one when the id differs from the account's.
 * Waits on the stores go through `scope_`, and its `OwnerGone` is passed on so that no later line
 * touches the session.
 */
#include "solin/solin_session.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/platform/tasks.h"
#include "solin/solin_api.h"

#include <QCoroSignal>
#include <QPointer>
#include <chrono>
#include <memory>

namespace tavrin {

namespace {

const QString kSolin = QStringLiteral("solin");

// A missing key, a JSON null or a number all give none, so the nulls that `toJson` writes for
// unset times read back as unset.
std::optional<QDateTime> timeAt(const Json& m, std::string_view key) {
  const Json* v = jr::field(m, key);
  if (!v || !v->is_string()) return std::nullopt;
  return jr::parseTime(jr::textOf(*v));
}

// A stored JSON text read back: nothing when absent, empty, not JSON or not an object.
std::optional<Json> storedObject(const Preferences& prefs, const char* key) {
  const auto text = prefs.getString(key);
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  auto json = jr::parse(text->toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  return json;
}

}  // namespace

// --- the backup state --------------------------------------------------------------------------------------------

SolinBackupState SolinBackupState::fresh(const QString& accountId) {
  SolinBackupState s;
  s.accountId = accountId;
  return s;
}

// A clear flag wins over a value given in the same change: `clearNotice` with a new notice leaves
// none. The two other times have no clear flag, so a change can replace them but never blank them.
SolinBackupState SolinBackupState::copyWith(const Change& c) const {
  SolinBackupState s = *this;
  s.dueSince = c.clearDue ? std::nullopt : (c.dueSince ? c.dueSince : dueSince);
  if (c.lastBackupAt) s.lastBackupAt = c.lastBackupAt;
  if (c.lastReachedAt) s.lastReachedAt = c.lastReachedAt;
  s.notice = c.clearNotice ? std::nullopt : (c.notice ? c.notice : notice);
  return s;
}

Json SolinBackupState::toJson() const {
  // Times are stored in UTC with milliseconds, so a change of the till's time zone does not shift
  // them: 10:00 at +01:00 is written as 09:00:00.000Z.
  auto time = [](const std::optional<QDateTime>& t) {
    return t ? Json(t->toUTC().toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr);
  };
  Json j = Json::object();
  j["accountId"] = accountId.toStdString();
  j["dueSince"] = time(dueSince);
  j["lastBackupAt"] = time(lastBackupAt);
  j["lastReachedAt"] = time(lastReachedAt);
  j["notice"] = notice ? Json(notice->toStdString()) : Json(nullptr);
  return j;
}

SolinBackupState SolinBackupState::fromJson(const Json& m) {
  SolinBackupState s;
  if (!m.is_object()) return s;
  if (const Json* id = jr::field(m, "accountId")) s.accountId = jr::textOf(*id);
  s.dueSince = timeAt(m, "dueSince");
  s.lastBackupAt = timeAt(m, "lastBackupAt");
  s.lastReachedAt = timeAt(m, "lastReachedAt");
  if (const Json* n = jr::field(m, "notice"))
    if (const QString text = jr::textOf(*n).trimmed(); !text.isEmpty()) s.notice = text;
  return s;
}

// --- reading a secret within a limit -----------------------------------------------------------------------------

namespace {

// The end of one secure-store read, for a wait with a limit.
class SecretRead : public QObject {
  Q_OBJECT
 public:
  bool finished = false;
  std::optional<QString> value;
  // The value and the flag are set before the signal, because the waiting coroutine may resume
  // inside the emit and read both at once.
  void finish(std::optional<QString> v) {
    value = std::move(v);
    finished = true;
    Q_EMIT done();
  }
 Q_SIGNALS:
  void done();
};

// Runs detached and may outlive the wait that started it. The key is held by value and the target
// through a QPointer, so an answer that comes after the time-out finds the target gone and is
// dropped.
QCoro::Task<> readInto(SecureStore& secrets, QString key, QPointer<SecretRead> into) {
  std::optional<QString> value;
  try {
    auto reading = secrets.read(key);
    value = co_await std::move(reading);
  } catch (...) {
    value.reset();  // an unreadable store holds nothing for us
  }
  if (into) into->finish(std::move(value));
}

}  // namespace

// --- the session -------------------------------------------------------------------------------------------------

SolinSession::SolinSession(SolinSessionServices services, SolinSessionOptions options, QObject* parent)
    : QObject(parent), s_(std::move(services)), options_(options) {}

SolinSession::~SolinSession() = default;

QString SolinSession::iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

QCoro::Task<std::optional<QString>> SolinSession::readToken() {
  auto read = std::make_unique<SecretRead>();
  QPointer<SecretRead> target(read.get());
  runDetached(readInto(s_.secrets, QString::fromLatin1(kTokenKey), target), QPointer<DevLog>(&s_.log), kSolin,
              QStringLiteral("reading the stand-alone sign-in"));
  // A store that answers at once has already emitted `done` by now; waiting for it then would last
  // the whole time-out, so the flag is checked first.
  if (!read->finished)
    co_await qCoro(read.get(), &SecretRead::done, std::chrono::milliseconds(options_.secretsTimeoutMs));
  if (!read->finished) {
    s_.log.add(kSolin, QStringLiteral("the device's safe did not answer; the shop starts signed out"), std::nullopt,
               LogLevel::warn);
    co_return std::nullopt;
  }
  co_return read->value;
}

// A store that answers false and one that throws count the same: the token stays in memory only.
// `token_` itself is set by the callers.
QCoro::Task<> SolinSession::keepToken(QString token) {
  bool kept = false;
  try {
    auto writing = s_.secrets.write(QString::fromLatin1(kTokenKey), token);
    kept = co_await scope_(std::move(writing));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    kept = false;
  }
  tokenOnlyInMemory_ = !kept;
  if (!kept)
    s_.log.add(kSolin, QStringLiteral("the shop's sign-in could not be kept in the device's safe; it lasts until "
                                      "the till closes"),
               std::nullopt, LogLevel::error);
}

QCoro::Task<> SolinSession::load() {
  std::optional<QString> token = co_await scope_(readToken());
  if (!token || token->isEmpty()) {
    token.reset();
    // An earlier version kept the token in the preferences: it moves to the secure store, and never stays there.
    if (const auto old = s_.prefs.getString(kTokenKey); old && !old->isEmpty()) {
      token = *old;
      // The plain copy is removed, and that removal waited for, before the token goes to the
      // secure store, so the two never hold it together.
      s_.prefs.remove(kTokenKey);
      Preferences& prefs = s_.prefs;
      auto removed = prefs.written();
      co_await scope_(std::move(removed));
      auto keeping = keepToken(*old);
      co_await scope_(std::move(keeping));
    } else if (s_.prefs.contains(kTokenKey)) {
      s_.prefs.remove(kTokenKey);
    }
  }
  token_ = token;

  account_.reset();
  if (auto stored = storedObject(s_.prefs, kAccountKey)) account_ = SolinAccount::fromJson(*stored);
  menuChoice_ = s_.prefs.getString(kMenuChoiceKey).value_or(QString());
  dojoIds_ = DojoIds();
  if (auto stored = storedObject(s_.prefs, kDojoIdsKey)) dojoIds_ = DojoIds::fromJson(*stored);
  backup_ = SolinBackupState();
  if (auto stored = storedObject(s_.prefs, kBackupKey)) backup_ = SolinBackupState::fromJson(*stored);
  // The bookkeeping must match the account just read: a stored state for "a1" beside account "a2"
  // is dropped for a blank one. With no account stored, it is kept as it was.
  if (account_ && backup_.accountId != account_->id) backup_ = SolinBackupState::fresh(account_->id);
  // A signed-in account with no recorded contact counts from this start, so `lastReachedAt` has a
  // value from here on.
  if (signedIn() && account_ && !backup_.lastReachedAt) {
    backup_.lastReachedAt = s_.clock.now();
    writeBackup();
  }
  loaded_ = true;
  Q_EMIT changed();
}

QCoro::Task<> SolinSession::signIn(QString token, SolinAccount account, std::optional<DojoIds> dojoIds) {
  token_ = token;
  account_ = account;
  // Set before the first wait: `signedIn()` is already true while the token is being stored, and
  // this flag keeps `showsTill()` false meanwhile.
  settingUp_ = true;
  auto keeping = keepToken(token);
  co_await scope_(std::move(keeping));
  writeAccount();
  if (dojoIds) setDojoIds(*dojoIds);
  // Sign-out leaves the backup state in place, so the same account signing in again keeps its due
  // mark and last backup time; another account starts blank.
  if (backup_.accountId != account.id) backup_ = SolinBackupState::fresh(account.id);
  backup_.lastReachedAt = s_.clock.now();
  writeBackup();
  Q_EMIT changed();
}

void SolinSession::release() {
  // A repeated call changes nothing and sends no signal.
  if (!settingUp_) return;
  settingUp_ = false;
  Q_EMIT changed();
}

QCoro::Task<> SolinSession::signOut() {
  // Taken before the account is cleared, since the card-terminal key is deleted by this id at the
  // end.
  const QString id = accountId();
  token_.reset();
  account_.reset();
  menuChoice_.clear();
  settingUp_ = false;
  tokenOnlyInMemory_ = false;
  try {
    auto removing = s_.secrets.remove(QString::fromLatin1(kTokenKey));
    co_await scope_(std::move(removing));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // Nothing stored is nothing to remove.
  }
  s_.prefs.remove(kAccountKey);
  s_.prefs.remove(kMenuChoiceKey);
  // Sent before the key deletion, so screens show the signed-out state without waiting for it.
  // Nothing of the session is used after that last wait.
  Q_EMIT changed();
  if (!id.isEmpty() && forgetDojoKey_) {
    try {
      auto forgetting = forgetDojoKey_(id);
      co_await std::move(forgetting);
    } catch (...) {
      // Deleting the card-terminal key ignores its own failures.
    }
  }
}

void SolinSession::updateAccount(const SolinAccount& account) {
  account_ = account;
  writeAccount();
  Q_EMIT changed();
}

void SolinSession::setMenuChoice(const QString& choice) {
  menuChoice_ = choice;
  s_.prefs.setString(kMenuChoiceKey, choice);
  Q_EMIT changed();
}

// Neither writes the account nor notifies; `signIn` and `backupSent` emit `changed` after calling
// it.
void SolinSession::setDojoIds(const DojoIds& ids) {
  dojoIds_ = ids;
  s_.prefs.setString(kDojoIdsKey, QString::fromStdString(ids.toJson().dump()));
}

QString SolinSession::deviceId() { return s_.installId ? s_.installId() : QString(); }

void SolinSession::writeAccount() {
  if (account_) s_.prefs.setString(kAccountKey, QString::fromStdString(account_->toJson().dump()));
  else s_.prefs.remove(kAccountKey);
}

void SolinSession::writeBackup() { s_.prefs.setString(kBackupKey, QString::fromStdString(backup_.toJson().dump())); }

void SolinSession::markBackupDue(const QDateTime& at) {
  if (!account_) return;
  if (backup_.accountId != account_->id) backup_ = SolinBackupState::fresh(account_->id);
  // The first mark stands: marks at 10:00 and 10:20 leave 10:00, and the second neither writes nor
  // notifies.
  if (backup_.dueSince) return;
  backup_.dueSince = at;
  writeBackup();
  Q_EMIT changed();
}

void SolinSession::backupSent(const SolinBackupAnswer& answer, const QDateTime& sentAt, const QDateTime& startedAt) {
  SolinBackupState::Change c;
  // With a backup started at 10:05, a mark from 10:00 is cleared, while one set at 10:07, during
  // the upload, stays and keeps a backup owed.
  c.clearDue = backup_.dueSince && *backup_.dueSince <= startedAt;
  c.lastBackupAt = sentAt;
  c.lastReachedAt = sentAt;
  // An answer without a notice removes the old one, so a notice lasts only until the next backup
  // that comes without it.
  c.clearNotice = !answer.notice;
  c.notice = answer.notice;
  backup_ = backup_.copyWith(c);
  writeBackup();
  // The id check keeps an answer that arrives after a sign-out, or after a change of account, from
  // putting its account record in place.
  if (answer.account && account_ && answer.account->id == account_->id) {
    account_ = *answer.account;
    writeAccount();
  }
  if (answer.dojoIds) setDojoIds(*answer.dojoIds);
  Q_EMIT changed();
}

void SolinSession::restoredFrom(const std::optional<QDateTime>& backupAt, const QDateTime& now) {
  SolinBackupState::Change c;
  c.lastBackupAt = backupAt.value_or(now);
  c.lastReachedAt = now;
  // Unlike `backupSent`, this drops the due mark whatever its time; the notice is left as it was.
  c.clearDue = true;
  backup_ = backup_.copyWith(c);
  writeBackup();
  Q_EMIT changed();
}

}  // namespace tavrin

#include "solin_session.moc"
