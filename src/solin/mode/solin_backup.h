#pragma once
// Backups of the stand-alone shop and its restore. A stand-alone shop lives on one till, so the till sends the
// whole shop to the account service as one gzip file ("tavrin-solin-backup.v1"): the shop export, a summary of
// recent sales, and the menu photographs' names and checksums; the photographs the service says it lacks are
// then uploaded one by one. A backup is owed when a trading day is closed, when a new shop was set up, or when
// someone asks; it is sent at once and, if that fails, again at the next launch or close. There is no timer.
//
// The file is read, encoded, summarised, hashed and compressed on a worker, through a read-only connection of its
// own that sees one moment of the store while the till goes on selling; only the plain bytes come back, so the
// screen is never held. A restore is checked whole before anything is written (gzip, a size no shop reaches, the
// format and the bounds of `backup_file`), then imported and made this till's in one transaction, also on a worker,
// reading the file as it is inflated both times (it is never held inflated); photographs come after, each written
// under a temporary name and renamed into place.
//
// Its tasks wait through its task scope. A caller is always answered: a backup that goes while a send waits (or
// waits its turn) answers `failed`, and a restore left so fails with "the restore was left".

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "solin/solin_api.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class Clock;
class DevLog;
class ShopDb;
class SolinMode;
class SolinSession;
struct SolinBackupState;
class ZoneClient;

enum class BackupOutcome { sent, failed, notDue, noShop };

struct BackupPhoto {
  QString name;
  QString sha256;
  qint64 size = 0;
  Json toJson() const;
};

struct BuiltBackup {
  QByteArray bytes;
  int photos = 0;
};

struct RestoreResult {
  int missing = 0;
  bool hadCardMachine = false;
};

// A picture's checksum by its name and size ("<name>:<size>"), kept for the life of the process.
using PhotoHashes = QHash<QString, QString>;

struct SolinBackupServices {
  SolinSession& session;
  SolinMode& mode;
  ZoneClient& http;
  // The cloud base, read at each request.
  std::function<QString()> cloudBase;
  const Clock& clock;
  DevLog& log;
  SolinApiOptions apiOptions = {};
  // What a restore may decompress to: more than any shop's backup.
  std::int64_t largestRestore = std::int64_t(1) << 30;
};

class SolinBackup : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kFormat = "tavrin-solin-backup.v1";
  static constexpr qint64 kLargestPhoto = 3 * 1024 * 1024;

  explicit SolinBackup(SolinBackupServices services, QObject* parent = nullptr);
  ~SolinBackup() override;

  // A new client of the account service.
  SolinApi api() const;

  // --- sending ------------------------------------------------------------------------------------------------
  // Sends a backup now, after the send that is running (whose outcome is not this call's).
  QCoro::Task<BackupOutcome> sendNow(QString trigger);
  // `notDue` without a due mark, else `sendNow`.
  QCoro::Task<BackupOutcome> whenOwed(QString trigger);
  // A trading day was closed: owed now, sent with "close".
  QCoro::Task<BackupOutcome> dayClosed();
  // A new shop was set up: owed from now.
  void setUpEnded();
  // Whether a send is running, and how many wait behind it.
  bool sending() const { return running_ != nullptr; }
  int waiting() const { return waiting_; }

  // --- the file -----------------------------------------------------------------------------------------------
  // The backup file of the shop whose store is in `folder`, read through a connection of its own. Runs where it is
  // called (a worker); `hashes` gives the photographs' known checksums and takes the new ones.
  static BuiltBackup buildIn(const QString& folder, const QString& trigger, const QDateTime& startedAt,
                             PhotoHashes& hashes);
  // The same on a worker, handing back the plain bytes.
  QCoro::Task<BuiltBackup> build(QString folder, QString trigger, QDateTime startedAt);
  // The picture names referenced ("solinimg/<name>") in a text, each once, in order of first appearance.
  static QStringList photoNames(std::string_view text);
  // A photograph's record: a safe name, a file of 1 byte to 3 MiB, its SHA-256 (from `hashes` when known).
  static std::optional<BackupPhoto> photoOf(const QString& folder, const QString& name, PhotoHashes& hashes);
  // Uploads the named photographs; the count that went.
  QCoro::Task<int> sendPhotos(SolinApi api, QString token, QString folder, QStringList names);

  // --- what the screens show ----------------------------------------------------------------------------------
  static QString statusLine(const SolinBackupState& state);
  static bool serverQuietTooLong(const SolinBackupState& state, const QDateTime& now);
  // No "createdAt", no menu items and no orders.
  static bool isEmptyShop(ShopDb& store);
  // Whether the account's store on this till is empty; false when it cannot be opened.
  bool shopIsEmpty(const QString& accountId);

  // --- restore ------------------------------------------------------------------------------------------------
  // Replaces the account's store on this till with the backup's shop and makes it this till's. Throws
  // SolinStateError without a signed-in account, ShopFormatError for a file that is not a backup (nothing is
  // written then), SolinApiException or another failure after the import (a retry imports again).
  QCoro::Task<RestoreResult> restore(SolinLatestBackup latest, SolinApi api);

  const PhotoHashes& hashes() const { return hashes_; }

 Q_SIGNALS:
  // A send ended (for tests and the settings tile).
  void sent(tavrin::BackupOutcome outcome);

 private:
  class Running;
  // A send after the one that is running, through the scope.
  QCoro::Task<BackupOutcome> sendInTurn(QString trigger);
  QCoro::Task<BackupOutcome> send(QString trigger);
  QCoro::Task<RestoreResult> restoreHere(SolinLatestBackup latest, SolinApi api);

  SolinBackupServices s_;
  PhotoHashes hashes_;
  std::shared_ptr<Running> running_;
  int waiting_ = 0;
  TaskScope scope_;  // last: closes before the rest goes
};

}  // namespace tavrin
