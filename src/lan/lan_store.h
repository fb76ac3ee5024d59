#pragma once
// The shop hub's durable memory: hub.db in the hub's folder. Every order the hub takes is journalled here before
// the hub acknowledges it; the queues of what the cloud has not heard yet (orders, statuses, sold-out marks), the
// callout counter, the open tabs, the menu handed out, the sold-out list and the day book of takings live here
// too, so that a hub restarted mid-service comes back with its day intact.
//
// A thin layer of named statements over one connection (WAL, synchronous FULL: a committed write is on disk
// before the call returns). It makes no decisions of its own; every statement failure is thrown to the caller.
// Values travel only as bound parameters.

#include "core/domain/json.h"

#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

class Clock;

namespace lan {

// One journal row as read back.
struct JournalRow {
  QString at;
  QString cid;
  std::optional<Json> payload;  // on an order row
  std::optional<Json> meta;     // on a meta row
  std::int64_t ms = 0;
};

struct StoredMenu {
  QString version;
  QString images;
  Json menu;
};

class LanStore {
 public:
  static constexpr const char* kFileName = "hub.db";

  // Creates the folder (and its parents) when missing, opens or creates hub.db in it and runs the schema script.
  // Throws when the folder or the file cannot be opened.
  static std::unique_ptr<LanStore> open(const QString& directory, const Clock& clock);
  ~LanStore();

  // Journal
  void writeOrder(const QString& cid, const Json& order);
  // An order and the first facts about it (its callout) in one row: one insert instead of two in the write that
  // stands before the order's acknowledgement. Readers take a row's payload and then its meta.
  void writeOrder(const QString& cid, const Json& order, const Json& facts);
  void writeMeta(const QString& cid, const Json& facts);
  // Every journal row whose ms is at least `fromMs`, in writing order.
  std::vector<JournalRow> since(std::int64_t fromMs);
  // Look-ups by order across every day (index journal_cid).
  bool hasOrder(const QString& cid);
  std::optional<Json> payloadOf(const QString& cid);     // the first order row's payload that is an object
  std::optional<QString> cloudIdOf(const QString& cid);  // the last "cloudId" written for it
  std::optional<QString> calloutOf(const QString& cid);  // the last "callout" written for it (the number it was given)

  // Cloud queues. A set-aside entry has done = 2: it is no longer open, and a later write for the same key opens it
  // again.
  void queueCreate(const QString& cid);
  void queueStatus(const QString& cid, const QString& status);
  std::vector<QString> openCreates();
  // At most `limit` open creates, oldest first, after skipping `offset` of them.
  std::vector<QString> openCreates(int limit, int offset);
  std::vector<std::pair<QString, QString>> openStatuses();
  // The status still waiting to go for `cid`, as it stands now; none when nothing waits.
  std::optional<QString> openStatus(const QString& cid);
  std::vector<std::pair<QString, bool>> openDisabled();
  void markCreateDone(const QString& cid);
  // Done only while the entry still holds `status`: a newer one written meanwhile stays open.
  void markStatusDone(const QString& cid, const QString& status);
  void markDisabledDone(const QString& id);
  void setAsideCreate(const QString& cid, const QString& why);
  void setAsideStatus(const QString& cid);
  void setAsideDisabled(const QString& id);
  // The reason a set-aside create was given (tests and diagnostics).
  std::optional<QString> createWhy(const QString& cid);

  // Callout counter
  std::optional<std::pair<QString, int>> readCallout();
  void writeCallout(const QString& day, int next);

  // Tabs
  void saveTab(const QString& id, const Json& tab);
  void dropTab(const QString& id);
  std::vector<std::pair<QString, Json>> allTabs();

  // Day book
  void writeTaking(const QString& id, std::int64_t ms, const Json& line);
  // Objects of takings rows with from <= ms < to, newest first.
  std::vector<Json> takings(std::int64_t fromMs, std::int64_t toMs);
  std::optional<Json> taking(const QString& id);

  // Menu and sold-out list
  void setDisabled(const QString& id, bool off);
  std::vector<QString> disabledItems();
  std::optional<StoredMenu> readMenu();
  void writeMenu(const QString& version, const QString& images, const Json& menu);

  // Runs `action` inside one immediate transaction: committed when it returns, rolled back (and the first failure
  // thrown on) when it or the commit throws.
  void inOne(const std::function<void()>& action);
  // Runs several actions in one immediate transaction, each inside a savepoint of its own: an action that fails is
  // rolled back alone (its failure is given back in `failures` at its place), the others are committed together
  // with one sync. A failure of the commit itself is thrown, and then nothing of any action stays.
  void inOneEach(const std::vector<std::function<void()>>& actions, std::vector<std::optional<QString>>& failures);
  // As `inOneEach`, but the commit is not synced on its own: it reaches the disk with the next synced commit (or
  // checkpoint). A process that is killed keeps it, as it is in the system's hands once committed; only a loss of
  // power before the next sync takes it back. For facts whose loss only repeats work (a ticket printed again), never
  // for an order or anything a peer is told is written down. Every other transaction stays synced: the store puts
  // synchronous FULL back before this returns, and when it cannot, it throws here and tries again before its next
  // transaction, which fails rather than commit unsynced.
  void inOneEachUnsynced(const std::vector<std::function<void()>>& actions,
                         std::vector<std::optional<QString>>& failures);

  // The local wall-clock time of a write: ISO-8601 without a zone, milliseconds, and microseconds when not zero.
  QString nowText() const;
  static QString textOfMicros(std::int64_t epochMicros);
  // Epoch milliseconds of such a text (of now when it does not parse).
  std::int64_t msOf(const QString& at) const;

  SQLite::Database& db() { return db_; }
  const QString& path() const { return path_; }

 private:
  LanStore(const QString& path, const Clock& clock);
  void writeOutWal();
  QString textAt(std::int64_t epochMicros) const;
  SQLite::Statement& cached(std::unique_ptr<SQLite::Statement>& slot, const char* sql);
  void appendJournal(const QString& cid, const Json* payload, const Json* meta);
  void appendRow(const QString& cid, const std::string* payload, const std::string* meta);
  // Each action in a savepoint of its own inside one immediate transaction.
  void savepointsInOne(const std::vector<std::function<void()>>& actions, std::vector<std::optional<QString>>& failures);
  // Puts synchronous FULL back after an unsynced transaction (throws when it cannot).
  void syncAgain();
  // The last value written under `key` in the order's facts.
  std::optional<QString> lastMeta(const QString& cid, std::string_view key);

  class Checkpointer;
  // Notes the log's length after each commit: once it reaches the checkpoint's length the checkpointer is woken, and
  // once its passes have not let the log start over, this connection copies what is left.
  static int onLogWritten(void* store, sqlite3* db, const char* name, int pages);

  QString path_;
  const Clock& clock_;
  SQLite::Database db_;
  // Made after the connection and gone before it: its thread has stopped and its own connection is closed by the
  // time this one closes.
  std::unique_ptr<Checkpointer> checkpointer_;
  int wakes_ = 0;  // how often the checkpointer was woken since the log last started over
  bool unsynced_ = false;  // the connection's commits are not synced: set back before the next transaction
  mutable std::int64_t textMs_ = std::numeric_limits<std::int64_t>::min();
  mutable QString textOfMs_;
  std::unique_ptr<SQLite::Statement> insertJournal_, upsertCreate_, upsertStatus_, upsertCallout_, hasOrder_;
  std::unique_ptr<SQLite::Statement> savepoint_, release_, rollbackTo_;
};

}  // namespace lan
}  // namespace tavrin
