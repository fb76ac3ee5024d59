#pragma once
// The shop hub's room: its server (`LanServer`: the links, their frames in turns, hello and proof, broadcasting)
// joined to its day (`HubDay`: orders, station statuses, callouts, tabs, takings, the menu, all journalled in the
// store). The room routes what the links say to the day and sends what the day answers and tells back out; the
// hub's owner and the till's screens reach both through it.

#include "core/domain/json.h"
#include "lan/hub_day.h"
#include "lan/lan_server.h"
#include "lan/lan_wire.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tavrin {

class Clock;

namespace lan {

class LanCallout;
class LanMenu;
class LanStore;

using LanRoomSettings = LanServerSettings;

class LanRoom : public QObject, private LanServerHost {
  Q_OBJECT

 public:
  using Settings = LanRoomSettings;
  using Log = std::function<void(const QString&)>;
  using OrderHook = HubDay::OrderHook;
  using AnswerHook = LanServer::AnswerHook;
  static constexpr int kMaxSales = HubDay::kMaxSales;
  static constexpr std::int64_t kRefundWindowBackMs = HubDay::kRefundWindowBackMs;
  static constexpr std::int64_t kDayMs = HubDay::kDayMs;

  LanRoom(QString branch, std::optional<QString> branchId, QString branchKey, Log log, OrderHook onTook,
          LanStore& store, const Clock& clock, Settings settings = {}, QObject* parent = nullptr);
  ~LanRoom() override;

  // Restores the day, opens the listener and the beacon. Throws when the port or the beacon socket cannot be had.
  QCoro::Task<> start();
  // Closes every link ("the room is shutting down"), the beacon and the listener.
  QCoro::Task<> stop();

  LanServer& server() { return *server_; }
  HubDay& day() { return *day_; }

  quint16 port() const { return server_->port(); }
  bool running() const { return server_->running(); }
  const QStringList& beaconTargets() const { return server_->beaconTargets(); }
  QList<QWebSocket*> sockets() const { return server_->sockets(); }
  std::vector<RoomPeer> peers() const { return server_->peers(); }
  int attached() const { return server_->attached(); }
  static QStringList broadcastsFor(const QStringList& addresses) { return lan::broadcastsFor(addresses); }

  // Orders
  bool takeLocal(Json payload, const QString& clientOrderId);
  void publishOrders(const std::vector<std::shared_ptr<Json>>& list) { day_->publishOrders(list); }
  void setStatus(const QString& clientOrderId, const QString& status, bool inferred = false) {
    day_->setStatus(clientOrderId, status, inferred);
  }
  void setStatus(const StatusAsk& ask) { day_->setStatus(ask); }
  const std::vector<Json>& orders() const { return day_->orders(); }
  Json everything() const { return day_->everything(); }
  QString calloutOf(const QString& clientOrderId) const { return day_->calloutOf(clientOrderId); }

  // Tabs and takings
  void pushTab(const Json& tab) { day_->pushTab(tab); }
  std::vector<Json> roomTabs() const { return day_->roomTabs(); }

  // Menu and sold-out items
  int handMenu(const Json& message);
  bool markSoldOut(const QString& itemId, bool off) { return day_->markSoldOut(itemId, off); }
  LanMenu& menu() { return day_->menu(); }
  LanCallout& callouts() { return day_->callouts(); }

  void send(QWebSocket* socket, const Json& message) { server_->send(socket, message); }
  void sendToRole(const QString& role, const Json& message) { server_->sendToRole(role, message); }
  void setAnswerHook(AnswerHook hook) { server_->setAnswerHook(std::move(hook)); }
  // Hands the screens' orders on while `when` says so (see `LanServerHost::handsOrdersOn`), and passes on what
  // they say that changes the day (a status, a tab, a payment, a receipt, a sold-out mark) instead of keeping it:
  // the acting hub's word of it comes back in its lists. Unset: the room takes everything itself.
  using HandOn = std::function<QCoro::Task<Json>(QString id, Json payload)>;
  using PassOn = std::function<void(const Json& message)>;
  void setHandOn(std::function<bool()> when, HandOn how, PassOn passOn) {
    handsOn_ = std::move(when);
    handOn_ = std::move(how);
    passOn_ = std::move(passOn);
  }
  // Standing by: the acting hub's tabs and takings as it tells them (see `HubDay`).
  void followTabs(const Json& tabs) { day_->followTabs(tabs); }
  std::vector<Json> followTakings(const Json& takings) { return day_->followTakings(takings); }

 Q_SIGNALS:
  // A status the room accepted, so that holders of published orders can follow it.
  void statusSet(const QString& clientOrderId, const QString& status);

 private:
  // What the server asks of the day.
  QString menuVersion() const override;
  QStringList soldOut() const override;
  StatusCounts counts() const override;
  std::optional<Json> takenAlready(const QString& id) override { return day_->takenAlready(id); }
  bool handsOrdersOn() const override { return handsOn_ && handOn_ && handsOn_(); }
  QCoro::Task<Json> handOn(QString id, Json payload) override { return handOn_(std::move(id), std::move(payload)); }
  void prepare(Json& payload) override { day_->stationise(payload); }
  void takeOrders(std::vector<ArrivedOrder>& batch,
                  const std::function<void(std::size_t, const Json&)>& answer) override {
    day_->take(batch, answer);
  }
  bool message(QWebSocket* socket, const QString& type, const Json& message, const QString& from) override;
  void joined(QWebSocket* socket) override;
  std::unique_ptr<OrderListSlices> startList() override { return day_->startList(); }
  void say(const QString& sentence) const;

  Log log_;
  std::unique_ptr<HubDay> day_;
  std::unique_ptr<LanServer> server_;
  std::function<bool()> handsOn_;
  HandOn handOn_;
  PassOn passOn_;
};

}  // namespace lan
}  // namespace tavrin
