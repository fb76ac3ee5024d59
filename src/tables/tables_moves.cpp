// Which tab sits at which table: opening a tab at a free table, merging one table's tab into another's, moving a
// tab to another table and asking the user for a table; and the orders to pay together with one order.

#include "tables/tables_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "lan/lan_hub.h"
#include "net/http_client.h"
#include "session/device_session.h"

#include <algorithm>

namespace tavrin {

namespace {

const QString kTill = QStringLiteral("till");

}  // namespace

void TablesState::retableOrders(const std::function<bool(const Order&)>& ofTab, const QString& table) {
  for (QList<Order>* list : {&ready_.mine(), &ready_.activeOrders()})
    for (Order& o : *list)
      if (ofTab(o)) o.tableNumber = table;
}

QCoro::Task<TableTab> TablesState::openTable(QString tableNumber) {
  QPointer<TablesState> self(this);
  const QString wanted = tableNumber.toUpper();
  for (const TableTab& t : tabs())
    if (t.tableNumber.toUpper() == wanted)
      throw TablesError(QStringLiteral("Table ") + tableNumber + QStringLiteral(" already has an open tab."));
  Json doc = Json::object();
  doc["clientSessionId"] = jr::ss(payload::makeId(QStringLiteral("tab"), s_.clock.nowMs()));
  doc["serverId"] = nullptr;
  doc["tableNumber"] = jr::ss(tableNumber);
  doc["status"] = "open";
  doc["currency"] = jr::ss(s_.session.currency());
  const std::optional<QString> staff = drafts_.currentStaff();
  doc["staff"] = staff ? Json(jr::ss(*staff)) : Json(nullptr);
  doc["openedAtMs"] = s_.clock.nowMs();
  doc["rounds"] = Json::array();
  doc["closeSynced"] = false;
  auto made = std::make_shared<Json>(std::move(doc));
  localTabs_.push_back(made);
  co_await save();
  if (!self) co_return TableTab{};
  notify();
  spawn(kickSync(), "synchronising the tables");
  TableTab opened = view(*made);
  co_return opened;
}

QCoro::Task<std::optional<QString>> TablesState::pickTable(QString note, QString title) {
  if (!picker_) co_return std::nullopt;
  std::optional<QString> table = co_await picker_->pick(std::move(note), std::move(title));
  co_return table;
}

// --- merging -----------------------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::mergeTable(TableTab source, TableTab target) {
  QPointer<TablesState> self(this);
  {
    const Doc sourceDoc = find(source.id);
    const Doc targetDoc = find(target.id);
    QString sourceRef = sourceDoc ? jr::textOr(*sourceDoc, {"serverId"}) : QString();
    if (sourceRef.isEmpty()) sourceRef = source.id;
    QString targetRef = targetDoc ? jr::textOr(*targetDoc, {"serverId"}) : QString();
    if (targetRef.isEmpty()) targetRef = target.id;
    int refusedWith = 0;
    Json byId = Json::object();
    byId["targetId"] = jr::ss(targetRef);
    Json byTable = Json::object();
    byTable["targetId"] = jr::ss(target.tableNumber);
    try {
      const HttpResponse first = co_await s_.http.send(request(
          "POST", writeBase() + QStringLiteral("/api/device/tables/") + segment(sourceRef) + QStringLiteral("/merge"),
          byId, options_.mergeTimeoutMs));
      if (!self) co_return;
      if (first.status != 200) {
        const HttpResponse second = co_await s_.http.send(
            request("POST",
                    writeBase() + QStringLiteral("/api/device/tables/") + segment(source.tableNumber) +
                        QStringLiteral("/merge"),
                    byTable, options_.mergeTimeoutMs));
        if (!self) co_return;
        if (second.status != 200) refusedWith = first.status;
      }
    } catch (const std::exception& e) {
      if (!self) co_return;
      s_.log.add(kTill, QStringLiteral("the records did not hear of the merge of table ") + source.tableNumber +
                            QStringLiteral(" into table ") + target.tableNumber,
                 QString::fromUtf8(e.what()), LogLevel::warn);
    }
    if (refusedWith)
      s_.log.add(kTill, QStringLiteral("the records refused the merge of table ") + source.tableNumber +
                            QStringLiteral(" into table ") + target.tableNumber,
                 QStringLiteral("HTTP ") + QString::number(refusedWith), LogLevel::warn);
  }
  noteJustClosed(source);
  const QStringList group = mergedWith(source.tableNumber);
  unlinkTable(source.tableNumber);
  for (const QString& member : group) unlinkTable(member);

  Doc sourceLocal = find(source.id);
  if (!sourceLocal) sourceLocal = find(source.tableNumber);
  std::optional<Json> sourceRoom = findLan(source.id);
  if (!sourceRoom) sourceRoom = findLan(source.tableNumber);
  Json rounds = Json::array();
  if (sourceLocal && jr::field(*sourceLocal, "rounds") && (*sourceLocal)["rounds"].is_array()) rounds = (*sourceLocal)["rounds"];
  else if (sourceRoom && jr::field(*sourceRoom, "rounds") && (*sourceRoom)["rounds"].is_array()) rounds = (*sourceRoom)["rounds"];
  double paid = 0;
  if (sourceLocal && jr::field(*sourceLocal, "paidAmount")) paid = jr::numberOr(*sourceLocal, {"paidAmount"}, 0);
  else if (sourceRoom) paid = jr::numberOr(*sourceRoom, {"paidAmount"}, 0);

  Doc targetLocal = find(target.id);
  if (!targetLocal) targetLocal = find(target.tableNumber);
  if (!targetLocal) {
    std::optional<Json> targetRoom = findLan(target.id);
    if (!targetRoom) targetRoom = findLan(target.tableNumber);
    if (targetRoom) {
      targetLocal = std::make_shared<Json>(*targetRoom);
    } else {
      Json made = Json::object();
      made["clientSessionId"] = jr::ss(target.id);
      made["serverId"] = jr::ss(target.id);
      made["tableNumber"] = jr::ss(target.tableNumber);
      made["status"] = "open";
      made["openedAtMs"] = s_.clock.nowMs();
      made["currency"] = jr::ss(source.currency);
      made["rounds"] = Json::array();
      made["paidAmount"] = 0.0;
      targetLocal = std::make_shared<Json>(std::move(made));
    }
    localTabs_.push_back(targetLocal);
  }
  Json& t = *targetLocal;
  if (!t.contains("rounds") || !t["rounds"].is_array()) t["rounds"] = Json::array();
  for (const Json& r : rounds) {
    if (!r.is_object()) continue;
    Json copy = r;
    copy["mergedFrom"] = jr::ss(source.tableNumber);
    t["rounds"].push_back(std::move(copy));
  }
  t["paidAmount"] = jr::numberOr(t, {"paidAmount"}, 0) + paid;
  co_await save();
  if (!self) co_return;

  const Json targetCopy = *targetLocal;
  if (senderUp()) {
    sendOnLink(Json{{"type", "tab"}, {"tab", targetCopy}});
    Json merge = Json::object();
    merge["type"] = "mergeTables";
    merge["source"] = jr::ss(source.tableNumber);
    merge["target"] = jr::ss(target.tableNumber);
    merge["sourceId"] = jr::ss(source.id);
    merge["targetId"] = jr::ss(target.id);
    sendOnLink(merge);
  }
  if (lan::LanHub* hub = hubHere()) hub->pushTab(targetCopy);
  const std::int64_t closedAt = s_.clock.nowMs();
  Json closing = Json::object();
  closing["clientSessionId"] = jr::ss(source.id);
  closing["serverId"] = jr::ss(source.id);
  closing["tableNumber"] = jr::ss(source.tableNumber);
  closing["status"] = "closed";
  closing["method"] = "merged";
  closing["closedAtMs"] = closedAt;
  sendOnLink(Json{{"type", "tab"}, {"tab", closing}});
  if (lan::LanHub* hub = hubHere()) hub->pushTab(closing);

  if (sourceLocal) {
    (*sourceLocal)["status"] = "closed";
    (*sourceLocal)["payment"] = "merged";
    (*sourceLocal)["closedAtMs"] = closedAt;
    localTabs_.erase(std::remove(localTabs_.begin(), localTabs_.end(), sourceLocal), localTabs_.end());
    co_await save();
    if (!self) co_return;
    refreshHubAlert();
  }
  hubDocs_.remove(source.id);
  hubDocs_.remove(source.tableNumber);
  const QString sourceKey = tabs::tableKey(source.tableNumber);
  const QString sourceId = source.id;
  retableOrders(
      [&](const Order& o) {
        return tabs::tableKey(o.tableNumber.value_or(QString())) == sourceKey || o.sessionId == sourceId ||
               o.clientOrderId == sourceId;
      },
      target.tableNumber.trimmed());
  co_await refresh();
  if (!self) co_return;
  notify();
}

// --- moving ------------------------------------------------------------------------------------------------------------

QCoro::Task<> TablesState::moveTable(TableTab tab, QString table) {
  QPointer<TablesState> self(this);
  const QString name = table.trimmed();
  const QString old = tab.tableNumber;
  if (name.toUpper() == old.trimmed().toUpper()) co_return;
  Doc doc = find(tab.id);
  if (!doc) doc = find(old);
  lan::MasterClient* link = sender();
  const bool linkUp = link && link->greeted();
  const bool hubMoves = linkUp && link->hubCapabilities().contains(QStringLiteral("tabMove"));
  if (!hubMoves) {
    QString ref = doc ? jr::textOr(*doc, {"serverId"}) : QString();
    if (ref.isEmpty()) ref = tab.id;
    Json body = Json::object();
    body["tableNumber"] = jr::ss(name);
    int refusedWith = 0;
    try {
      const HttpResponse first = co_await s_.http.send(
          request("PATCH", writeBase() + QStringLiteral("/api/device/tables/") + segment(ref), body, options_.moveTimeoutMs));
      if (!self) co_return;
      if (first.status != 200) {
        const HttpResponse second = co_await s_.http.send(
            request("PATCH", writeBase() + QStringLiteral("/api/device/tables/") + segment(old), body, options_.moveTimeoutMs));
        if (!self) co_return;
        if (second.status != 200) refusedWith = first.status;
      }
    } catch (const std::exception& e) {
      if (!self) co_return;
      s_.log.add(kTill, QStringLiteral("the records did not hear of the move of table ") + old + QStringLiteral(" to ") + name,
                 QString::fromUtf8(e.what()), LogLevel::warn);
    }
    if (refusedWith)
      s_.log.add(kTill, QStringLiteral("the records refused the move of table ") + old + QStringLiteral(" to ") + name,
                 QStringLiteral("HTTP ") + QString::number(refusedWith), LogLevel::warn);
  }
  const std::int64_t now = s_.clock.nowMs();
  if (doc) {
    (*doc)["tableNumber"] = jr::ss(name);
    (*doc)["movedAtMs"] = now;
    co_await save();
    if (!self) co_return;
  }
  Json* roomDoc = nullptr;
  for (auto& [key, d] : hubDocs_)
    if (!roomDoc && (jr::textOr(d, {"clientSessionId"}) == tab.id || jr::textOr(d, {"serverId"}) == tab.id)) roomDoc = &d;
  for (auto& [key, d] : hubDocs_)
    if (!roomDoc && jr::textOr(d, {"tableNumber"}) == old) roomDoc = &d;
  if (roomDoc) {
    (*roomDoc)["tableNumber"] = jr::ss(name);
    (*roomDoc)["movedAtMs"] = now;
  }
  Json announce;
  if (doc) {
    announce = *doc;
  } else if (roomDoc) {
    announce = *roomDoc;
  } else {
    announce = Json::object();
    announce["clientSessionId"] = jr::ss(tab.id);
    announce["serverId"] = jr::ss(tab.id);
    announce["status"] = jr::ss(tab.status);
    announce["currency"] = jr::ss(tab.currency);
    announce["totalAmount"] = tab.total;
    announce["paidAmount"] = tab.paidAmount;
    announce["openedAtMs"] = tab.openedAt ? tab.openedAt->toMSecsSinceEpoch() : now;
    announce["rounds"] = Json::array();
  }
  announce["tableNumber"] = jr::ss(name);
  announce["movedAtMs"] = now;
  s_.log.add(kTill, QStringLiteral("table ") + old + QStringLiteral(" moved to ") + name,
             hubMoves ? QStringLiteral("told the hub")
                      : (linkUp ? QStringLiteral("told the hub and the records") : QStringLiteral("no hub — told the records")));
  if (linkUp) sendOnLink(Json{{"type", "tab"}, {"tab", announce}});
  if (lan::LanHub* hub = hubHere()) hub->pushTab(announce);
  drafts_.moveDraft(old, name);
  const QString oldKey = tabs::tableKey(old);
  const QString id = tab.id;
  retableOrders(
      [&](const Order& o) {
        return tabs::tableKey(o.tableNumber.value_or(QString())) == oldKey || o.sessionId == id || o.clientOrderId == id;
      },
      name);
  co_await refresh();
  if (!self) co_return;
  notify();
}

// --- paying together ----------------------------------------------------------------------------------------------------

QList<Order> TablesState::payTogether(const Order& order) {
  QList<Order> known = ready_.activeOrders();
  known += pendingLocalOrders();
  for (const Order& o : ready_.dayOrders()) known.push_back(o);
  return day_orders::payTogether(order, known, s_.addOns, s_.clock.now());
}

}  // namespace tavrin
