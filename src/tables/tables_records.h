#pragma once
// The table store's side of the records (the hub server, else the cloud): one synchronisation run delivers the
// pending closes, opens the sittings the records do not know yet, hands each unsent round to the hub or posts it,
// and tells the records of closes; a read takes the records' open tabs into the book; and the floor's table
// definitions are read and kept in "tables.defs". A run or a read asked for while one goes on is answered by one
// more after it.

#include "core/domain/json.h"
#include "lan/lan_wait.h"
#include "tables/tables_context.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace tavrin {

class TableBook;
class TableDrafts;
class TablesLink;
class TablesOutbox;

class TablesRecords : public TablesPart {
  Q_OBJECT

 public:
  static constexpr const char* kCloudPushedAtKey = "app.cloudPushedAt";
  static constexpr const char* kDefsKey = "tables.defs";
  // How long a paid close waits for the records to list the rounds the shop hub still holds.
  static constexpr std::int64_t kCloseWaitLimitMs = 10 * 60'000;

  TablesRecords(TablesContext& context, TableBook& book, TablesOutbox& outbox, TablesLink& link, TableDrafts& drafts);

  // One run; true when every step succeeded. Never throws for network faults.
  QCoro::Task<bool> sync();
  // A run now, unless the shop lets the cloud wait or the till is offline without a hub.
  QCoro::Task<> kickSync();
  // The shop lets the cloud wait ("hourly", "daily") and what is queued may wait that long.
  bool cloudMayWait();
  bool syncing() const { return syncing_; }
  // Given when the run under way ends (the run asked for meanwhile has started by then).
  lan::OneShot<bool> runEnded() {
    lan::OneShot<bool> ended;
    syncWaiters_.push_back(ended);
    return ended;
  }

  // Reads the open tabs from the records; never fails.
  QCoro::Task<> refresh();
  bool refreshing() const { return refreshing_; }

  // The floor's table definitions: read again now; the cached ones stay on a failure.
  QCoro::Task<> loadTableDefs();
  const std::vector<Json>& tableDefs() const { return tableDefs_; }

 private:
  QCoro::Task<bool> syncRun();
  // True once the records list every round of the closed sitting `doc` held (or cannot say, or the wait ran out).
  QCoro::Task<bool> roundsListed(const Json& doc);
  // Tells the records a close; the answer's status, or none when no answer came. A refusal is said (`said`) and
  // `kept` as a dead letter.
  QCoro::Task<std::optional<int>> postClose(QString serverId, Json body, QString said, Json kept);
  static bool talksToTheOutside(const Json& order);
  QCoro::Task<> refreshOnce();
  void applyDefs(const QByteArray& body);

  TableBook& book_;
  TablesOutbox& outbox_;
  TablesLink& link_;
  TableDrafts& drafts_;

  bool syncing_ = false;
  bool syncAgain_ = false;
  std::vector<lan::OneShot<bool>> syncWaiters_;
  bool refreshing_ = false;
  bool refreshAgain_ = false;
  std::vector<lan::OneShot<bool>> refreshWaiters_;
  std::optional<QDateTime> cloudPushedAt_;
  std::vector<Json> tableDefs_;
  QSet<QString> closeWaitSaid_;  // sittings whose close was said to wait
};

}  // namespace tavrin
