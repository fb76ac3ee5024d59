// The table store's side of the shop hub's room: the hub messages it handles and the documents it sends, how
// moves, merged rounds, links and payments made on other tills flow into the local documents, and how this till
// learns that a table was closed elsewhere.

#include "tables/tables_room.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "lan/lan_hub.h"
#include "lan/master_client.h"
#include "session/device_session.h"
#include "tables/domain/tab_rules.h"
#include "tables/ready_orders.h"
#include "tables/table_drafts.h"
#include "tables/tables_book.h"
#include "tables/tables_context.h"
#include "tables/tables_groups.h"
#include "tables/tables_link.h"
#include "tables/tables_outbox.h"

#include <algorithm>

namespace tavrin {

namespace {

const QString kTables = QStringLiteral("tables");

// True when at least one round is neither synced nor an orphan, so dropping the document would
// lose an order. A document without a rounds list has nothing unsent, and entries that are not
// objects are passed over.
bool hasUnsent(const Json& doc) {
  const Json* rounds = jr::field(doc, "rounds");
  if (!rounds || !rounds->is_array()) return false;
  return std::any_of(rounds->begin(), rounds->end(), [](const Json& r) {
    return r.is_object() && !jr::trueOnly(r, {"synced"}) && !tabs::isOrphanRound(r);
  });
}

}  // namespace

TablesRoom::TablesRoom(TablesContext& context, TableBook& book, TablesLink& link, TablesOutbox& outbox,
                       TableDrafts& drafts, ReadyOrders& ready, TableGroups& groups)
    : TablesPart(context), book_(book), link_(link), outbox_(outbox), drafts_(drafts), ready_(ready), groups_(groups) {
  roomWait_.setSingleShot(true);
  // The way out when the hub is greeted but sends no room: after roomWaitMs the room counts as
  // heard, so pushTabsToLan no longer holds back the documents in heldAtLink_. A list that arrives
  // later then finds roomHeard_ set and does not start the first push again.
  connect(&roomWait_, &QTimer::timeout, this, [this] {
    if (c_.disposed || roomHeard_ || !link_.up()) return;
    roomHeard_ = true;
    pushTabsToLan();
  });
}

void TablesRoom::linkUp() {
  // Called as the socket opens and again as the hub welcomes the link: the book is taken stock of once greeted.
  if (!heldAtLink_ && link_.senderUp()) {
    // Taken once per link, as linkDown resets it. A tab opened afterwards has a key outside this
    // set, which is how pushTabsToLan tells it from a tab that may be out of date.
    QSet<QString> held;
    for (const TableBook::Doc& d : book_.docs()) held.insert(tabs::sessionKey(*d));
    heldAtLink_ = std::move(held);
  }
  // Starting a running timer begins its wait anew, so the silence is measured from the latest
  // call.
  roomWait_.start(c_.options.roomWaitMs);
}

// What was learnt over one link does not hold for the next. With pushedTabs_ emptied, documents go
// out again on the new link even if their text has not changed, and the stock of the book is
// retaken at the next greeting.
void TablesRoom::linkDown() {
  roomHeard_ = false;
  roomWait_.stop();
  pushedTabs_.clear();
  heldAtLink_.reset();
}

// --- messages --------------------------------------------------------------------------------------------------------

void TablesRoom::onLanEvent(const Json& m, lan::MasterClient* link) {
  // Handles one hub message by its type. An exception is logged and ends that message alone.
  // `link` may be null: the recap answers are then not sent, while the other types do not need it.
  if (c_.disposed) return;
  try {
    const QString type = jr::textOr(m, {"type"});
    if (type == QLatin1String("recap")) {
      const int offset = std::max(0, jr::clampToInt(double(jr::integerOr(m, {"offset"}, 0))));
      const int count = std::max(0, jr::clampToInt(double(jr::integerOr(m, {"count"}, 10))));
      Json cids = Json::array();
      for (const QString& cid : drafts_.journalCids(count, offset)) cids.push_back(jr::ss(cid));
      Json reply = Json::object();
      reply["type"] = "recapList";
      reply["offset"] = offset;
      reply["cids"] = std::move(cids);
      // Added in 64 bits, since offset and count may each be as large as an int holds. With offset
      // 10 and count 10, a journal of 20 is exhausted and one of 21 is not.
      reply["exhausted"] = std::int64_t(offset) + count >= std::int64_t(drafts_.journal().size());
      if (link) link->send(reply);
    } else if (type == QLatin1String("recapFetch")) {
      Json orders = Json::array();
      for (Json& p : drafts_.journalPayloads(tabs::textsOf(jr::field(m, "cids")))) orders.push_back(std::move(p));
      if (link) link->send(Json{{"type", "recapPayloads"}, {"orders", std::move(orders)}});
    } else if (type == QLatin1String("tabEnded")) {
      onTabEnded(m);
    } else if (type == QLatin1String("orders")) {
      QSet<QString> gone;
      for (const QString& id : tabs::textsOf(jr::field(m, "gone"))) gone.insert(id);
      if (!gone.isEmpty()) ready_.forgetGone(gone);
      QList<Order> batch;
      QSet<QString> tabClosed;
      int unreadable = 0;
      QString firstProblem;
      if (const Json* list = jr::field(m, "orders"); list && list->is_array())
        for (const Json& o : *list) {
          if (!o.is_object()) continue;
          // Noted under both ids and before the order is parsed, so an order that turns out
          // unreadable still has its closed tab noted.
          if (const Json* c = jr::field(o, "tabClosed"); c && !c->is_null())
            for (const QString& id : {jr::textOr(o, {"clientOrderId"}), jr::textOr(o, {"_id"})})
              if (!id.isEmpty()) tabClosed.insert(id);
          try {
            batch.push_back(Order::fromJson(o));
          } catch (const std::exception& e) {
            // One bad order does not stop the batch: it is counted, and only the first problem's
            // text is kept for the single report below.
            if (unreadable++ == 0) firstProblem = QString::fromUtf8(e.what());
          }
        }
      ready_.noteTabClosed(tabClosed);
      book_.sayUnreadableEntries(QStringLiteral("order(s) from the hub"), unreadable, firstProblem);
      c_.spawn(ready_.ringForReady(std::move(batch)), "taking in the hub's orders");
    } else if (type == QLatin1String("tabs")) {
      onTabs(m);
    }
  } catch (const std::exception& e) {
    c_.s.log.add(kTables, QStringLiteral("a message from the hub could not be handled"), QString::fromUtf8(e.what()),
               LogLevel::warn);
  }
}

// Ends the local copy of a sitting finished at the hub. A document with nothing unsent leaves the
// book at once; one with unsent rounds stays, closed, until TablesRecords has delivered them.
void TablesRoom::onTabEnded(const Json& m) {
  QStringList ids;
  for (const QString& id : {jr::textOr(m, {"clientSessionId"}), jr::textOr(m, {"serverId"})})
    if (!id.isEmpty()) ids.push_back(id);
  bool dropped = false;
  book_.removeIf([&](const TableBook::Doc& d) {
    Json& doc = *d;
    if (!ids.contains(jr::textOr(doc, {"clientSessionId"})) && !ids.contains(jr::textOr(doc, {"serverId"})))
      return false;
    dropped = true;
    if (!hasUnsent(doc)) return true;
    // Rounds the records have not heard of yet still go to them: the tab is closed, not forgotten.
    doc["status"] = "closed";
    // Keeps the synchronisation from posting a close of its own. It still sends the rounds, and
    // removes the document once all of them are synced.
    doc["closeSynced"] = true;
    if (!doc.contains("closedAtMs")) doc["closedAtMs"] = c_.s.clock.nowMs();
    return false;
  });
  for (const QString& id : ids) book_.room().remove(id);
  if (dropped) {
    c_.s.log.add(kTables, QStringLiteral("table ") + jr::textOr(m, {"tableNumber"}, QStringLiteral("?")) +
                            QStringLiteral(" was finished at the hub — dropped this device's copy"));
    c_.spawn(book_.save(), "writing the table book");
  }
  outbox_.refreshHubAlert();
  notify();
}

// Takes the hub's list as the whole room and brings the local documents in line in steps: places,
// merged rounds and links, closes made elsewhere, this till's own closes, payments. The order
// matters: a tab is renamed before it is compared by table, and payments go only to tabs still
// open after the closes.
void TablesRoom::onTabs(const Json& m) {
  std::vector<Json> incoming;
  if (const Json* list = jr::field(m, "tabs"); list && list->is_array())
    for (const Json& d : *list)
      if (d.is_object()) incoming.push_back(d);
  tables::OrderedMap<Json>& hubDocs = book_.room();
  const std::vector<TableBook::Doc>& localTabs = book_.docs();
  // Copied before the room is cleared, because noteRoomCloses needs the earlier list beside the
  // new one.
  std::vector<Json> old;
  for (const auto& [key, d] : hubDocs) old.push_back(d);
  hubDocs.clear();
  for (const Json& d : incoming) {
    const QString key = tabs::sessionKey(d);
    // A document without a key cannot be looked up here, but it stays in `incoming` and still
    // counts in the comparisons by table below.
    if (!key.isEmpty()) hubDocs.put(key, d);
  }
  book_.noteRoomCloses(old, incoming);

  // Places: a tab moved on another till is renamed here, its draft with it.
  bool placed = false;
  for (const TableBook::Doc& d : localTabs) {
    if (!tabs::isOpenDoc(*d)) continue;
    const Json* room = hubDocs.find(tabs::sessionKey(*d));
    if (!room) continue;
    if (!jr::trueOnly(*d, {"roomSeen"})) {
      (*d)["roomSeen"] = true;
      placed = true;
    }
    // Read before the place is adopted, since the draft has to be moved from the old number to the
    // new one.
    const QString before = jr::textOr(*d, {"tableNumber"});
    if (tabs::adoptRoomPlace(*d, *room)) {
      placed = true;
      const QString after = jr::textOr(*d, {"tableNumber"});
      if (after != before) {
        drafts_.moveDraft(before, after);
        c_.s.log.add(kTables, QStringLiteral("table ") + before + QStringLiteral(" is table ") + after +
                                QStringLiteral(" in the room"),
                   QStringLiteral("moved on another screen — taken from the hub"));
      }
    }
  }
  if (placed) c_.spawn(book_.save(), "writing the table book");

  const bool firstHeard = !roomHeard_;
  roomHeard_ = true;
  book_.roomSpoke();
  roomWait_.stop();
  // Releases what pushTabsToLan held back until the room spoke. It runs after the places are
  // adopted, so a moved tab goes out under its new table number.
  if (firstHeard) pushTabsToLan();

  // Rounds merged in from other tables and the links.
  bool merged = false;
  for (const TableBook::Doc& d : localTabs) {
    if (!tabs::isOpenDoc(*d)) continue;
    const Json* room = hubDocs.find(tabs::sessionKey(*d));
    if (!room) continue;
    QSet<QString> mine;
    if (const Json* rounds = jr::field(*d, "rounds"); rounds && rounds->is_array())
      for (const Json& r : *rounds)
        if (r.is_object()) mine.insert(jr::textOr(r, {"clientOrderId"}));
    Json rounds = jr::field(*d, "rounds") && (*d)["rounds"].is_array() ? (*d)["rounds"] : Json::array();
    bool appended = false;
    if (const Json* theirs = jr::field(*room, "rounds"); theirs && theirs->is_array())
      for (const Json& r : *theirs) {
        // Only rounds marked mergedFrom are taken over, and not those whose clientOrderId this
        // document already holds, or an order would stand on the bill twice.
        if (!r.is_object() || !jr::field(r, "mergedFrom") || mine.contains(jr::textOr(r, {"clientOrderId"}))) continue;
        rounds.push_back(r);
        appended = true;
      }
    if (appended) {
      (*d)["rounds"] = std::move(rounds);
      const double theirsPaid = jr::numberOr(*room, {"paidAmount"}, 0);
      // Only ever raised: 10 here and 25 in the room gives 25, while 30 here stays 30.
      if (theirsPaid > jr::numberOr(*d, {"paidAmount"}, 0)) (*d)["paidAmount"] = theirsPaid;
      merged = true;
    }
    // A room document without "linked" says nothing about links, so the local ones stay.
    if (room->contains("linked")) {
      const QSet<QString> l = TableGroups::linkedOf(*room);
      const QSet<QString> mineLinked = TableGroups::linkedOf(*d);
      if (!(l.size() == mineLinked.size() && l.contains(mineLinked))) {
        QStringList sorted(l.begin(), l.end());
        // A set has no fixed order. Sorting gives the same links the same text, which matters
        // because pushTabsToLan compares whole documents as text.
        sorted.sort();
        Json list = Json::array();
        for (const QString& t : sorted) list.push_back(jr::ss(t));
        (*d)["linked"] = std::move(list);
        merged = true;
      }
    }
  }
  if (merged) c_.spawn(book_.save(), "writing the table book");
  groups_.reconcile();

  // Tables the room no longer lists were closed on another till.
  QSet<QString> keys;
  for (const auto& [key, d] : hubDocs) keys.insert(key);
  QSet<QString> tablesInRoom;
  for (const Json& d : incoming) tablesInRoom.insert(tabs::tableKeyOf(d));
  const int openLocal =
      int(std::count_if(localTabs.begin(), localTabs.end(), [](const TableBook::Doc& d) { return tabs::isOpenDoc(*d); }));
  bool closed = false;
  // An empty list is believed only when at most one tab is open here. With three open it closes
  // none of them, as an empty room is then more likely a hub that has lost its list.
  if (!incoming.empty() || openLocal <= 1) {
    const std::int64_t now = c_.s.clock.nowMs();
    for (const TableBook::Doc& d : localTabs) {
      if (!tabs::isOpenDoc(*d)) continue;
      // A sitting may be listed under another key, so a table still present in the room keeps its
      // local tab open too.
      if (keys.contains(tabs::sessionKey(*d)) || tablesInRoom.contains(tabs::tableKeyOf(*d))) continue;
      // A tab opened 5 seconds ago may not have reached the room yet and is left alone; after 20
      // seconds its absence counts. A missing openedAtMs reads as 0 and gives no such grace.
      if (now - jr::integerOr(*d, {"openedAtMs"}, 0) < 20'000) continue;
      (*d)["status"] = "closed";
      (*d)["closeSynced"] = true;
      closed = true;
    }
  }

  // Closes this till told the room: told again while the room still lists the sitting (a till that stopped before
  // its word got through); once it no longer does, done with when the records have the close too, else marked let
  // go by the room, so that the synchronisation is done with it once it has told the records. Until then the closed
  // document stays in the book and keeps the room's open copy off this till's floor.
  bool told = false;
  bool again = false;
  for (const TableBook::Doc& d : localTabs) {
    if (!tabs::isClosedDoc(*d) || jr::trueOnly(*d, {"closeSynced"}) || !jr::trueOnly(*d, {"roomTold"})) continue;
    const QString key = tabs::sessionKey(*d);
    if (keys.contains(key)) {
      d->erase("roomTold");
      d->erase("roomLetGo");
      // The remembered text was taken before roomTold was set, so with the flag erased the
      // document would match it again and be skipped as unchanged.
      pushedTabs_.remove(key);
      again = true;
    } else if (jr::trueOnly(*d, {"recordsTold"}) || jr::textOr(*d, {"payment"}).isEmpty()) {
      (*d)["closeSynced"] = true;
      told = true;
    } else if (!jr::trueOnly(*d, {"roomLetGo"})) {
      (*d)["roomLetGo"] = true;
      told = true;
    }
  }
  // Pushed after the loop and before the save below, so the roomTold set anew by the push is
  // written with the rest.
  if (again) pushTabsToLan();
  if (told || again) closed = true;

  // Payments taken on other tills.
  bool paid = false;
  for (const TableBook::Doc& d : localTabs) {
    if (!tabs::isOpenDoc(*d)) continue;
    const Json* room = hubDocs.find(tabs::sessionKey(*d));
    // Declared outside the branch because `room` may point into it until the payments are adopted.
    std::optional<Json> byTable;
    if (!room) {
      const QString key = tabs::tableKeyOf(*d);
      for (const Json& r : incoming)
        if (tabs::isOpenDoc(r) && tabs::tableKeyOf(r) == key) {
          byTable = r;
          break;
        }
      if (byTable) room = &*byTable;
    }
    if (room && tabs::adoptRoomPayments(*d, *room)) paid = true;
  }
  if (paid || closed) c_.spawn(book_.save(), "writing the table book");
  notify();
}

void TablesRoom::pushTabsToLan() {
  lan::MasterClient* link = link_.sender();
  // Past this check either the room has spoken or heldAtLink_ is set, which the dereference in the
  // loop relies on.
  if (!link || !link->greeted() || (!roomHeard_ && !heldAtLink_)) return;
  for (const TableBook::Doc& d : book_.docs()) {
    const QString key = tabs::sessionKey(*d);
    // Before the room has spoken only what was made here since the link was greeted: the room cannot know better.
    if (!roomHeard_ && (key.isEmpty() || heldAtLink_->contains(key))) continue;
    const bool closed = tabs::isClosedDoc(*d);
    // A close without payment is not told to the room, and a paid one is told once, until onTabs
    // erases roomTold.
    if (closed && (jr::textOr(*d, {"payment"}).isEmpty() || jr::trueOnly(*d, {"roomTold"}))) continue;
    const QString text = QString::fromStdString(d->dump());
    // Any changed field makes the text differ and sends the document again. One without a key
    // cannot be remembered, so it goes out at each push.
    if (!key.isEmpty() && pushedTabs_.value(key) == text) continue;
    link->send(Json{{"type", "tab"}, {"tab", *d}});
    if (!key.isEmpty()) pushedTabs_.insert(key, text);
    // Set when the message is handed to the link, not when the hub confirms it; onTabs checks
    // against the next list whether the word got through.
    if (closed) (*d)["roomTold"] = true;
  }
}

}  // namespace tavrin
