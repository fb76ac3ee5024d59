#pragma once
// The feed's side of the shop hub: the one link that follows the hub (its "room", "menu" and "orders" messages),
// whether this till hosts the hub and the hub it runs (started with the feed, stopped with it, a failed start
// tried again with a back-off), telling the cloud this device's LAN address and its printers, handing a new menu
// to the room, the orders that hub took and printed as it took them, and following the device session's station,
// name and realtime mode. The LAN order queue (`FeedLanQueue`) and the standby's peer link and takeover
// (`FeedStandby`) are parts of their own, owned here.

#include "core/platform/task_scope.h"
#include "feed/feed_core.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace tavrin {

namespace lan {
class LanHub;
struct RoomPeer;
}  // namespace lan

class FeedLanQueue;
class FeedStandby;

class FeedHosting : public QObject {
 public:
  explicit FeedHosting(FeedCore& core);
  ~FeedHosting() override;

  // At load: the hosting flag from the session, the stored LAN order queue and mirror.
  void load(DeviceSession& session);
  // The load's hub steps (with a device token): the hub and the standby's peer link on a hosting till, else the
  // hub link; then the LAN address.
  void start();
  // Stops the hub this till runs, the hub link and the peer link.
  void stop();
  // A working tick's hub steps, after the cloud read and the session's master check.
  QCoro::Task<> workTick();

  void setHubMenuHook(std::function<void(const Json&)> hook) { hubMenuHook_ = std::move(hook); }
  void setHubGoneHook(std::function<void()> hook) { hubGoneHook_ = std::move(hook); }

  bool hosting() const { return hosting_; }
  bool lanConnected() const { return lanConnected_; }
  const QList<RoomScreen>& roomScreens() const { return roomScreens_; }
  bool usesLan() const;
  bool isLanActive() const;
  bool roomHasGoneQuiet() const;
  lan::MasterClient* hubClient() const { return hubClient_.get(); }
  // The hub this till runs, when it runs one.
  lan::LanHub* hub() const { return hub_.get(); }
  // The hub exists and its room runs.
  bool masterRunning() const;
  // The screens attached to the hub here, less this till's own link.
  std::vector<lan::RoomPeer> masterClientList() const;
  const QString& publishedPrinters() const { return publishedPrinters_; }
  // The client order ids of the LAN order queue.
  const QSet<QString>& lanQueueCids() const;
  FeedLanQueue& lanQueue() { return *lanQueue_; }
  FeedStandby& standby() { return *standby_; }

  QCoro::Task<> syncLanClient();
  // The station and the hosting flag follow the session (and a hub whose start failed is tried again).
  QCoro::Task<> syncMasterFromSession();
  QCoro::Task<> startMaster();
  void onSessionChanged();
  void onHubMessage(const Json& message);
  void onHubConnection(bool up);
  QCoro::Task<> publishLanAddress();
  QCoro::Task<> publishPrinters();
  // Hands a new menu (the menu cache's document) to the hub here; nothing without one.
  void pushMenuToRoom(const Json& menu);
  // Tells the standby hubs of this shop (the peer link, and the standbys attached to the hub here).
  void tellPeers(const Json& message);

  // The hub this till runs took an order and printed it as it took it.
  void hubTookOrder(const QString& clientOrderId);
  // Whether the hub here printed the order with this client order id.
  bool hubPrinted(const QString& clientOrderId) const { return hubTook_.contains(clientOrderId); }
  // At a new trading day: orders the hub here took before yesterday and no list has brought since.
  void pruneHubTook(qint64 day);
  // Orders the hub here printed are remembered as printed once they are on the board.
  void settleHubTook(const QList<Order>& working);

 private:
  QCoro::Task<> stopHub();
  void hubStartFailed(const QString& why);
  QString loopbackAddress() const;
  // Logs a kind of bad input of the hub's messages once per feed.
  void badInputOnce(const QString& kind, const QString& sentence);

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  bool hosting_ = false;
  std::unique_ptr<FeedLanQueue> lanQueue_;
  std::unique_ptr<FeedStandby> standby_;
  // Client order ids the hub here printed, with the trading day it took them, until their order is on the board.
  QHash<QString, qint64> hubTook_;
  std::optional<QDateTime> lastRoomOrdersAt_;
  std::unique_ptr<lan::MasterClient> hubClient_;
  bool lanConnected_ = false;
  QList<RoomScreen> roomScreens_;
  std::function<void(const Json&)> hubMenuHook_;
  std::function<void()> hubGoneHook_;
  // The hub this till runs; a start that failed is tried again from `hubRetryAtMs_` on.
  std::unique_ptr<lan::LanHub> hub_;
  bool hubStarting_ = false;
  int hubFailures_ = 0;
  std::int64_t hubRetryAtMs_ = 0;
  QString publishedPrinters_;
  bool publishingPrinters_ = false;
  QSet<QString> badInputLogged_;
  TaskScope scope_;
};

}  // namespace tavrin
