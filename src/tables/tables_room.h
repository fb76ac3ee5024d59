#pragma once
// The table store's side of the shop hub's room: the messages of the hub it handles (the room's tabs, a tab ended
// elsewhere, the day's orders, the journal's recap), and the local documents it tells the room of. A tab moved,
// merged into, linked or paid on another till is taken into the local document; a table the room no longer lists
// was closed elsewhere. Until the room has spoken after the link came up (or for the wait's length), nothing of
// this till's is told to it, so that an old copy does not overwrite what the room holds.

#include "core/domain/json.h"
#include "tables/tables_context.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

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
  // Tells the room of the local documents that changed since it last heard them, once it has spoken.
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
};

}  // namespace tavrin
