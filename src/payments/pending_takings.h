#pragma once
// The payments the till is in the middle of taking, kept on disk in pending_takings.json from the moment before the
// money moves until the sale they belong to is recorded: a charge on the in-app card reader, a card sale on the
// network card machine, and cash while the change summary is open. An entry that survives a crash is settled by
// the recovery of interrupted payments.
//
// Every read and write of the file waits its turn on one worker thread, in the order asked for, so a put, a drop
// and the recovery's read never overlap and a failed one never blocks the next. Each write goes to a temporary
// file that is flushed and renamed over the file, so a reader never sees half a file. A file that cannot be read is
// moved aside (never overwritten) and reported in the device log.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrin {

class DevLog;

struct PendingTaking {
  QString id;                         // the payment's reference, unique in the file
  QString method = QStringLiteral("card");  // "card" or "cash"
  std::int64_t amountMinor = 0;       // pence
  QDateTime at;                       // local time
  QString label;                      // the bill's title
  QString table;                      // as typed at the checkout; may be empty
  QString staff;                      // may be empty
  QStringList orders;                 // ids of the orders paid
  QString what;                       // short list of the bill's lines
  // A card sale on the network card machine: the sale's handle on the device API once it started (none before).
  // Written after "what", only when set.
  std::optional<QString> sale;

  // {"id", "method", "amountMinor", "at" (UTC, "Z"), "label", "table", "staff", "orders", "what"[, "sale"]}
  Json toJson() const;
  // None for an element without an id or with an unreadable time. A time this file could not hold again (past the
  // year 9999 in UTC, or before the year 1) counts as unreadable: written back, nothing would read it.
  static std::optional<PendingTaking> fromJson(const Json& m);
  // The time form of the file: UTC "YYYY-MM-DDTHH:MM:SS.mmmZ".
  static QString utcText(const QDateTime& at);
};

class PendingTakings {
 public:
  static constexpr const char* kFileName = "pending_takings.json";

  // `folder`: the application-support folder. `log` hears about files that could not be read or written.
  explicit PendingTakings(QString folder, DevLog* log = nullptr);
  ~PendingTakings();
  PendingTakings(const PendingTakings&) = delete;
  PendingTakings& operator=(const PendingTakings&) = delete;

  QString filePath() const;

  // Every entry, in file order; never fails.
  QCoro::Task<QList<PendingTaking>> all();
  // Replaces an entry with the same id (the new one goes to the end) and writes the file; never fails.
  QCoro::Task<> put(PendingTaking taking);
  // Removes the entries with that id; writes only when one was removed. Never fails.
  QCoro::Task<> drop(QString id);

  // A payment still being taken by a screen of this process: the recovery leaves it alone while it is held. A
  // crash forgets every hold, so what a crash interrupted is settled. Dropping an entry releases it.
  void hold(const QString& id) { held_.insert(id); }
  void release(const QString& id) { held_.remove(id); }
  bool isHeld(const QString& id) const { return held_.contains(id); }

  // What one step on the worker did, for the log.
  struct Outcome {
    QList<PendingTaking> list;
    std::optional<QString> movedAside;  // the unreadable file's new name
    std::optional<QString> writeError;
    QStringList leftOut;  // the entries that could not be read (their id and time as the file has them)
  };

 private:
  void report(const Outcome& o);

  QString folder_;
  QPointer<DevLog> log_;
  QThreadPool pool_;  // one thread: the steps run one after another, in the order asked for
  QSet<QString> held_;
  QSet<QString> toldLeftOut_;  // each entry left out is logged once
  // Last. The steps run to their end without the file's keeper (their callers are owed them); only the report of
  // what they did goes through its guard.
  TaskScope scope_;
};

}  // namespace tavrin
