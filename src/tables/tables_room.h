#pragma once
// The table store's side of the shop hub's room: the messages of the hub it handles (the room's tabs, a tab ended
// elsewhere, the day's orders, the journal's recap), and the local documents it tells the room of. A tab moved,
// merged into, linked or paid on another till is taken into the local document; a table the room no longer lists
// was closed elsewhere. Until the room has spoken after the link came up (or for the wait's length), the tabs the
// book held when the link was greeted are not told to it, so that an old copy does not overwrite what the room
// holds; a tab opened here since is told at once, as nobody else can have seated or closed it, so that the other
// tills see the table taken while the room is still quiet (a room with no table open says nothing as a till joins).

#include "core/domain/json.h"
#include "tables/tables_context.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

namespace tavrin {

class ReadyOrders;
class TableBook;
class TableDrafts;
class TableGroups;
class TablesLink;
class TablesOutbox;
namespace lan {
class MasterClient;
}

class TablesRoom : public TablesPart {
  Q_OBJECT

 public:
  TablesRoom(TablesContext& context, TableBook& book, TablesLink& link, TablesOutbox& outbox, TableDrafts& drafts,
             ReadyOrders& ready, TableGroups& groups);

  // One message of the hub link (replies go back on `link`).
  void onLanEvent(const Json& message, lan::MasterClient* link);
  // The link came up (the room is waited for) or went down (what it was told is forgotten).
  void linkUp();
  void linkDown();
  // Tells the room of the local documents that changed since it last heard them: once it has spoken, all of them;
  // before, those made here since the link was greeted.
  void pushTabsToLan();
  void dispose() { roomWait_.stop(); }

 private:
  void onTabs(const Json& message);
  void onTabEnded(const Json& message);

  TableBook& book_;
  TablesLink& link_;
  TablesOutbox& outbox_;
  TableDrafts& drafts_;
  ReadyOrders& ready_;
  TableGroups& groups_;
  bool roomHeard_ = false;
  QTimer roomWait_;
  QHash<QString, QString> pushedTabs_;  // session key → the text last told
  // The session keys of the documents the book held when the link was greeted (none before it was): until the room
  // has spoken, those wait for it.
  std::optional<QSet<QString>> heldAtLink_;
};

}  // namespace tavrin
