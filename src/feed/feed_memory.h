#pragma once
// What this device remembers about the kitchen orders it has dealt with, shared by every live order feed of the
// process and kept across restarts:
//  - the keys of the orders it has announced (rung for, and printed when it prints), and the ids of the
//    cancellations it has handled, each tagged with the trading day it was last met in;
//  - the kitchen tickets being printed right now: marked on disk before a byte goes to a printer, so that a
//    ticket whose print was cut short by a restart is never printed a second time;
//  - the kitchen tickets whose print failed, with the number of tries and the last one, so that they are tried
//    again (by this feed or by the next one);
//  - the last moment a feed was running, so that a feed that starts again soon after knows which orders came in
//    while nothing was running.
//
// Entries older than the previous trading day are dropped unless their order is still on the board, so the
// memory holds about two days whatever the time the device has been running. Stored as one JSON object under
// "terminal.kitchenMemory"; writes are gathered onto the next turn of the event loop, and the mark of a print
// under way is awaited until it is on disk.

#include "core/domain/json.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

struct FeedMemoryOptions {
  int dayStartHour = 4;                 // the trading day of order stamps
  std::int64_t aliveEveryMs = 60'000;   // the running mark is stored at most this often
};

class FeedMemory : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kKey = "terminal.kitchenMemory";

  struct Retry {
    QString key;        // the order's main key (client order id, else id)
    QStringList keys;   // every key of the order
    int tries = 0;      // failed prints so far
    QDateTime lastTry;  // the last failed try; until the first, when the ticket was owed
  };

  FeedMemory(Preferences& prefs, DevLog& log, const Clock& clock, FeedMemoryOptions options = {},
             QObject* parent = nullptr);
  ~FeedMemory() override;

  // Reads the stored memory once per process. Prints that were under way when the last process stopped are taken
  // as done (they may be on paper) and logged. Later calls do nothing.
  void load();

  // --- announced orders ---------------------------------------------------------------------------------------
  bool knows(const QString& key) const { return !key.isEmpty() && seen_.contains(key); }
  // Remembers the keys (today's trading day).
  void see(const QStringList& keys);
  bool knowsCancel(const QString& id) const { return !id.isEmpty() && cancels_.contains(id); }
  void seeCancel(const QString& id);

  // --- prints under way and failed ----------------------------------------------------------------------------
  // The ticket is owed: queued to print (none may be lost when the till stops before it prints).
  void owe(const QString& key, const QStringList& keys);
  bool owes(const QString& key) const { return retries_.contains(key); }
  // Marks a print under way; ends once the mark is on disk (false when it could not be written, which is logged).
  QCoro::Task<bool> beginPrint(const QString& key);
  bool printing(const QString& key) const { return printing_.contains(key); }
  // The print under way put nothing on any printer: its mark goes, and the ticket stays owed, so that a stop before
  // the next mark leaves it to the next feed to print; ends once that is on disk.
  QCoro::Task<> printNotStarted(const QString& key);
  // The print ended with the ticket handed to a printer (or possibly on paper): no retry.
  void printDone(const QString& key);
  // The print did not reach any printer: one more try counted.
  void printFailed(const QString& key, const QStringList& keys);
  // No more tries for this order.
  void dropRetry(const QString& key);
  const QHash<QString, Retry>& retries() const { return retries_; }

  // --- running --------------------------------------------------------------------------------------------------
  // A feed is running now; stored at most every `aliveEveryMs` (or at once with `force`).
  void alive(bool force = false);
  std::optional<QDateTime> aliveAt() const { return aliveAt_; }
  // Whether a feed ran in this trading day no longer than `windowMs` ago: a new feed may then print what came in
  // meanwhile instead of taking its first list as already dealt with.
  bool ranRecently(std::int64_t windowMs) const;

  // --- pruning --------------------------------------------------------------------------------------------------
  // At a change of trading day: drops what was last met before yesterday's trading day, except the keys in
  // `present` (orders still on the board). Does nothing while the day is unchanged.
  void prune(const QSet<QString>& present);
  // The same whatever the day (tests).
  void pruneNow(const QSet<QString>& present);

  int seenCount() const { return int(seen_.size()); }
  int cancelCount() const { return int(cancels_.size()); }
  // The trading day as a day number, as the tags hold it.
  qint64 today() const;

 private:
  // A member of the stored object handed to the store as one of two copies taken in turn. The store keeps the copy
  // handed last (and a write under way may still be reading one), so the other, once nothing else holds it, is
  // brought up to date in place with what changed since it was handed: a write costs what changed, not a copy of
  // the whole member and the freeing of the one it replaces. While both are held a fresh copy is made.
  struct Copies {
    std::shared_ptr<Json> copy[2];
    std::uint64_t upTo[2] = {0, 0};  // the changes each copy holds
    int last = -1;                   // the copy handed last
    void drop();
    // The oldest change a copy still needs (`changes` when there is none).
    std::uint64_t oldest(std::uint64_t changes) const;
  };
  // `full()` makes the member afresh; `replay(copy, from)` brings a copy that holds the changes up to `from` up to
  // date. Unchanged since the last hand-out: the same copy again.
  template <typename Full, typename Replay>
  static std::shared_ptr<const Json> handOut(Copies& c, std::uint64_t changes, Full&& full, Replay&& replay);

  // The stored form of a key → day table ("seen", "cancels"): day key → keys, days in order. A key new to the
  // table is added to its day's list; after a key moved day or was dropped the lists are made again from the table.
  struct DayLists {
    Json days = Json::object();
    bool stale = true;
    std::uint64_t changes = 0;
    // The keys added since the change `addedFrom`, with their day keys, for the copies not up to date.
    std::deque<std::pair<std::string, std::string>> added;
    std::uint64_t addedFrom = 0;
    Copies copies;
    qint64 keyDay = 0;  // the day whose key is `dayKey`
    std::string dayKey;
  };
  static void tagged(DayLists& lists, const QString& key, qint64 day, bool added);
  static std::shared_ptr<const Json> storedDays(DayLists& lists, const QHash<QString, qint64>& tags);
  static Json byDay(const QHash<QString, qint64>& tags);
  static Json retryItem(const Retry& r);
  void retryChanged(const QString& key);  // after retries_[key] was added, changed or dropped
  std::shared_ptr<const Json> storedRetries();

  // The stored object member by member; what did not change since the last write is shared with the store.
  std::vector<std::pair<std::string, std::shared_ptr<const Json>>> toMembers();
  void save();                    // gathered onto the next turn of the event loop
  // Once what is written so far is on disk: false when it could not be written, which is logged.
  QCoro::Task<bool> onDisk();
  void writeNow();                // into the preferences (their writer puts it on disk)

  Preferences& prefs_;
  DevLog& log_;
  const Clock& clock_;
  FeedMemoryOptions options_;
  bool loaded_ = false;
  QHash<QString, qint64> seen_;     // key → trading day (Julian day number) last met
  QHash<QString, qint64> cancels_;  // order id → trading day last met
  QSet<QString> printing_;
  QHash<QString, Retry> retries_;
  std::optional<QDateTime> aliveAt_;
  std::shared_ptr<const Json> aliveJson_;  // the stored form of `aliveJsonAt_`
  QDateTime aliveJsonAt_;
  std::int64_t aliveStoredMs_ = 0;
  qint64 prunedDay_ = 0;
  // The trading day last worked out and the span of epoch milliseconds it covers.
  mutable qint64 dayCached_ = 0;
  mutable std::int64_t dayFromMs_ = 0, dayToMs_ = 0;
  bool saveQueued_ = false;
  // The stored forms, kept up to date as the memory changes: a write costs what changed since the last one.
  DayLists seenLists_, cancelLists_;
  QHash<QString, Json> retryItems_;  // key → the stored entry of retries_[key]
  std::uint64_t retryChanges_ = 0;
  std::deque<std::string> retryChangedKeys_;  // the keys changed since the change `retryFrom_`
  std::uint64_t retryFrom_ = 0;
  Copies retryCopies_;
};

}  // namespace tavrin
