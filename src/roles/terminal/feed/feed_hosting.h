#pragma once
// The feed's side of the shop hub: the one link that follows the hub (its "room", "menu" and "orders" messages),
// whether this till hosts the hub and the hub it runs, the orders that hub took and printed as it took them, the
// client order ids of the LAN order queue, and following the device session's station, name and realtime mode.
//
// Hosting grows here: the LAN order queue that delivers the hub's orders to the cloud, the standby peer link and
// its takeover, and publishing the LAN address and the printers to the cloud are not built yet; they belong to
// this part (or to parts of their own beside it, reached through `FeedCore`).

#include "roles/terminal/feed/feed_core.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace tavrin {

namespace lan {
class LanHub;
}

class FeedHosting : public QObject {
 public:
  explicit FeedHosting(FeedCore& core);
  ~FeedHosting() override;

  // At load: the hosting flag from the session and the stored LAN order queue.
  void load(DeviceSession& session);
  // Stops the hub link.
  void stop();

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
  lan::LanHub* hub() const;
  // The client order ids of the LAN order queue (filled by the hub till's order intake).
  const QSet<QString>& lanQueueCids() const { return lanQueueCids_; }

  QCoro::Task<> syncLanClient();
  // The station and the hosting flag follow the session.
  QCoro::Task<> syncMasterFromSession();
  void onSessionChanged();
  void onHubMessage(const Json& message);
  void onHubConnection(bool up);

  // The hub this till runs took an order and printed it as it took it.
  void hubTookOrder(const QString& clientOrderId);
  // Whether the hub here printed the order with this client order id.
  bool hubPrinted(const QString& clientOrderId) const { return hubTook_.contains(clientOrderId); }
  // At a new trading day: orders the hub here took before yesterday and no list has brought since.
  void pruneHubTook(qint64 day);
  // Orders the hub here printed are remembered as printed once they are on the board.
  void settleHubTook(const QList<Order>& working);

 private:
  void loadLanQueue();

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  bool hosting_ = false;
  QSet<QString> lanQueueCids_;
  // Client order ids the hub here printed, with the trading day it took them, until their order is on the board.
  QHash<QString, qint64> hubTook_;
  std::optional<QDateTime> lastRoomOrdersAt_;
  std::unique_ptr<lan::MasterClient> hubClient_;
  bool lanConnected_ = false;
  QList<RoomScreen> roomScreens_;
  std::function<void(const Json&)> hubMenuHook_;
  std::function<void()> hubGoneHook_;
};

}  // namespace tavrin
