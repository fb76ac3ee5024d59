#pragma once
// The stand-alone shop's account on this till (QML: `Shell.solin`): the account's bearer token and record, the
// starter menu chosen at registration, the ids sent to Dojo, the backup bookkeeping, and a flag that holds the
// set-up screens on screen from a sign-in until the owner opens the till. One object for the whole process, made
// by the application and loaded before the device session.
//
// Everything it holds is written through at once: the token to the secure store ("solin.token"), the rest to the
// preferences ("solin.account", "solin.menuChoice", "solin.dojoIds", "solin.backup"), so a till that restarts
// comes back signed in to the same shop with the same backup state. The token never reaches the preferences, the
// log or an error text: when the secure store cannot keep it, it is kept for this run only and the log says so.

#include "core/platform/task_scope.h"
#include "core/domain/json.h"
#include "solin/solin_account.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;
class SecureStore;
struct SolinBackupAnswer;

// The backup bookkeeping of one account.
struct SolinBackupState {
  QString accountId;
  // Since when a backup is owed.
  std::optional<QDateTime> dueSince;
  // When the last backup reached the service (or the time of the backup that was restored).
  std::optional<QDateTime> lastBackupAt;
  // When the account service was last reached.
  std::optional<QDateTime> lastReachedAt;
  // The service's last notice for the shop.
  std::optional<QString> notice;

  static SolinBackupState fresh(const QString& accountId);

  struct Change {
    bool clearDue = false;
    bool clearNotice = false;
    std::optional<QDateTime> dueSince;
    std::optional<QDateTime> lastBackupAt;
    std::optional<QDateTime> lastReachedAt;
    std::optional<QString> notice;
  };
  // The account id kept; each field the given value (or none when cleared), else the old one.
  SolinBackupState copyWith(const Change& change) const;

  // "accountId", "dueSince", "lastBackupAt", "lastReachedAt" (ISO 8601 or null), "notice" (text or null).
  Json toJson() const;
  // Lenient: unreadable times are none, an empty notice is none; never throws.
  static SolinBackupState fromJson(const Json& m);

  bool operator==(const SolinBackupState&) const = default;
};

struct SolinSessionServices {
  Preferences& prefs;
  SecureStore& secrets;
  const Clock& clock;
  DevLog& log;
  // This till's install id ("mobileTill.installId"), the device session's: both give one id.
  std::function<QString()> installId;
};

struct SolinSessionOptions {
  // How long `load` waits for the secure store; a store that does not answer counts as holding no token.
  int secretsTimeoutMs = 5000;
};

class SolinSession : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  Q_PROPERTY(bool showsTill READ showsTill NOTIFY changed)
  Q_PROPERTY(bool settingUp READ settingUp NOTIFY changed)
  Q_PROPERTY(QString accountId READ accountId NOTIFY changed)
  Q_PROPERTY(QString businessName READ businessName NOTIFY changed)
  Q_PROPERTY(QString menuChoice READ menuChoice NOTIFY changed)

 public:
  static constexpr const char* kTokenKey = "solin.token";
  static constexpr const char* kAccountKey = "solin.account";
  static constexpr const char* kMenuChoiceKey = "solin.menuChoice";
  static constexpr const char* kDojoIdsKey = "solin.dojoIds";
  static constexpr const char* kBackupKey = "solin.backup";

  explicit SolinSession(SolinSessionServices services, SolinSessionOptions options = {}, QObject* parent = nullptr);
  ~SolinSession() override;

  // Reads what is stored (an earlier version's token in the preferences moves to the secure store) and notifies.
  // Unreadable values fall back to blank ones; never fails.
  QCoro::Task<> load();
  // A sign-in or a verified registration: holds the set-up screens until `release`.
  QCoro::Task<> signIn(QString token, SolinAccount account, std::optional<DojoIds> dojoIds);
  // Ends the set-up hold.
  void release();
  // Forgets the account on this till (the Dojo ids, the backup state and the install id stay), then deletes the
  // account's Dojo key.
  QCoro::Task<> signOut();
  void updateAccount(const SolinAccount& account);
  void setMenuChoice(const QString& choice);
  // Stored; does not notify.
  void setDojoIds(const DojoIds& ids);
  // This till's install id (made once).
  QString deviceId();

  // --- backup bookkeeping -------------------------------------------------------------------------------------
  // A backup is owed from `at` (an earlier due time is kept); nothing without an account.
  void markBackupDue(const QDateTime& at);
  // The service took a backup started at `startedAt`; the due mark goes only when it was set by then.
  void backupSent(const SolinBackupAnswer& answer, const QDateTime& sentAt, const QDateTime& startedAt);
  // The shop was brought back from a backup made at `backupAt` (now when unknown).
  void restoredFrom(const std::optional<QDateTime>& backupAt, const QDateTime& now);

  // Deletes an account's Dojo key from the secure store (the card-terminal client's); none: nothing to delete.
  void setForgetDojoKey(std::function<QCoro::Task<>(QString accountId)> forget) { forgetDojoKey_ = std::move(forget); }

  bool loaded() const { return loaded_; }
  bool signedIn() const { return token_.has_value() && !token_->isEmpty(); }
  bool showsTill() const { return signedIn() && !settingUp_; }
  bool settingUp() const { return settingUp_; }
  const std::optional<QString>& token() const { return token_; }
  const std::optional<SolinAccount>& account() const { return account_; }
  QString accountId() const { return account_ ? account_->id : QString(); }
  QString businessName() const { return account_ ? account_->businessName : QString(); }
  const QString& menuChoice() const { return menuChoice_; }
  const DojoIds& dojoIds() const { return dojoIds_; }
  const SolinBackupState& backup() const { return backup_; }
  // Whether the token is kept for this run only (the secure store would not take it).
  bool tokenOnlyInMemory() const { return tokenOnlyInMemory_; }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<std::optional<QString>> readToken();
  QCoro::Task<> keepToken(QString token);
  void writeAccount();
  void writeBackup();
  static QString iso(const QDateTime& t);

  SolinSessionServices s_;
  SolinSessionOptions options_;
  bool loaded_ = false;
  std::optional<QString> token_;
  std::optional<SolinAccount> account_;
  QString menuChoice_;
  DojoIds dojoIds_;
  SolinBackupState backup_;
  bool settingUp_ = false;
  bool tokenOnlyInMemory_ = false;
  std::function<QCoro::Task<>(QString)> forgetDojoKey_;
  TaskScope scope_;
};

}  // namespace tavrin
