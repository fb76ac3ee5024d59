#pragma once
// What the till knows of the shop's tabs, kept in one place every part reads: the local tab documents and the
// closes that still wait for the records (the book in tavrin.db, rewritten whole on every save), the copies of
// the hub's room documents, the records' open tabs, which tables were closed here a moment ago or vanished from
// the room, and whether the hub's room is the floor's source.
//
// A document is a tab's JSON object (tab_rules.h has its rules); local documents are shared pointers, so a part
// that found one can change it in place and then `save`. One look at the floor (`Look`) indexes the documents once,
// and every lookup made while it lives goes through the index.

#include "core/domain/json.h"
#include "tables/domain/table_tab.h"
#include "tables/ordered_map.h"
#include "tables/tables_context.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {


class TableBook : public TablesPart {
  Q_OBJECT
  struct Index;

 public:
  using Doc = std::shared_ptr<Json>;

  // Preference keys the book was kept under before it moved to tavrin.db (adopted once).
  static constexpr const char* kOldTabsKey = "app.localTabs";
  static constexpr const char* kOldClosesKey = "app.pendingCloses";

  explicit TableBook(TablesContext& context);

  // Called after every save (the room hears of the documents that changed).
  void setSaved(std::function<void()> saved) { saved_ = std::move(saved); }

  // --- the book ----------------------------------------------------------------------------------------------------
  // Reads the book at start-up; a fault is logged and leaves it empty.
  void load();
  // Writes the book, then tells the room.
  QCoro::Task<> save();
  // The device's shop changed: the book and the records' tabs are forgotten (written by the next save).
  void clear();

  const std::vector<Doc>& docs() const { return localTabs_; }
  void add(Doc doc) { localTabs_.push_back(std::move(doc)); }
  void remove(const Doc& doc);
  void removeIf(const std::function<bool(const Doc&)>& gone);
  const std::vector<Doc>& closes() const { return pendingCloses_; }
  void addClose(Doc close) { pendingCloses_.push_back(std::move(close)); }
  void removeClose(const Doc& close);
  // Copies (diagnostics and tests).
  std::vector<Json> localTabs() const;
  std::vector<Json> pendingCloses() const;

  // --- the room's documents and the records' tabs ------------------------------------------------------------------
  // The hub's room as it was last heard, by session key.
  tables::OrderedMap<Json>& room() { return hubDocs_; }
  const tables::OrderedMap<Json>& room() const { return hubDocs_; }
  // The room has spoken: from now on it is the floor's source.
  void roomSpoke() { roomSpoke_ = true; }
  bool hubIsSource() const;
  // The documents of the hub this till runs.
  std::vector<Json> roomOwnTabs() const;
  // Open local documents, the hub here's and the room's, in that order.
  std::vector<Json> roomDocs() const;
  QList<TableTab>& cloudTabs() { return cloudTabs_; }
  const QList<TableTab>& cloudTabs() const { return cloudTabs_; }

  // --- finding -------------------------------------------------------------------------------------------------------
  // The local document of a session id or a table (written as it is, with or without a leading "TABLE ").
  Doc find(const QString& key) const;
  // The room's document of a session id, else of a table number; the hub here's first.
  std::optional<Json> findLan(const QString& key) const;
  // The same without a copy (the hub here's documents only while a look runs); valid until the room changes.
  const Json* findLanRef(const QString& key) const;
  // The room's bill total of the document's table, in pence, when the room keeps its bill.
  std::optional<double> roomSum(const Json& doc) const;
  // What the hub here's documents were during the look under way; none when no look runs.
  const std::vector<Json>* lookingOwnRoom() const { return index_ ? &index_->ownRoom : nullptr; }

  // One look at the floor: the documents indexed once, used by every lookup until it ends.
  class Look {
   public:
    explicit Look(TableBook& book);
    ~Look();
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;

   private:
    TableBook& book_;
    std::unique_ptr<Index> index_;
  };

  // --- closes seen -----------------------------------------------------------------------------------------------
  void noteJustClosed(const TableTab& tab);
  // Closed here within the last minute.
  bool isJustClosed(const QString& tableNumber, const QString& id, const std::optional<QDateTime>& openedAt);
  // Tables that left the room's list since the last one; a close is remembered for six hours.
  void noteRoomCloses(const std::vector<Json>& oldDocs, const std::vector<Json>& newDocs);
  bool closedInRoom(const TableTab& tab);
  // Closes in the room of tabs the records no longer list are forgotten.
  void forgetRoomClosesBut(const QSet<QString>& cloudIds);

  // --- rules of a document ---------------------------------------------------------------------------------------
  // Who holds the paying lock, while it is fresh (four minutes).
  std::optional<QString> liveLock(const Json& doc) const;
  // A local document has rounds not delivered yet (orphans aside).
  bool hasUnsentRounds() const;
  static bool allRoundsSynced(const Json& doc);
  // The records have not heard everything of the document yet.
  static bool needsSync(const Json& doc);

  // --- said once ---------------------------------------------------------------------------------------------------
  // A document from the hub that could not be read (said once per tab, without people and money).
  void sayUnreadable(const Json& doc, const QString& fault);
  // Entries of a list from the hub or the records that could not be read (said once per kind of fault).
  void sayUnreadableEntries(const QString& what, int count, const QString& fault);

 private:
  // The room's documents by id and by table (the first of each), and the local ones with their place.
  struct Index {
    std::vector<Json> ownRoom;  // the hub here's documents, copied once
    QHash<QString, const Json*> roomById;
    QHash<QString, const Json*> roomByTable;
    QHash<QString, std::pair<int, Doc>> localById;     // with its place in the book
    QHash<QString, std::pair<int, Doc>> localByTable;  // table key → first document of it
  };
  void buildIndex(Index& index) const;
  void saveBook();

  std::function<void()> saved_;
  std::vector<Doc> localTabs_;
  std::vector<Doc> pendingCloses_;
  tables::OrderedMap<Json> hubDocs_;
  bool roomSpoke_ = false;
  QList<TableTab> cloudTabs_;
  QHash<QString, std::int64_t> justClosed_;
  struct RoomClose {
    std::int64_t at = 0;
    std::optional<QString> serverId;
  };
  QHash<QString, RoomClose> roomCloses_;
  QSet<QString> saidUnreadable_;
  QSet<QString> saidUnreadableEntries_;
  Index* index_ = nullptr;  // while one look at the floor runs
};

}  // namespace tavrin
