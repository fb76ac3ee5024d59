#pragma once
// The shop hub as the till that runs it sees it: one object that owns the hub's store, its outbox to the cloud and
// its server (the room), starts and stops them together, prints each order the hub takes on this till's own roll
// and the shop's network kitchen printers, and gives the rest of the till a small set of operations.

#include "core/domain/json.h"
#include "core/domain/order_payload.h"
#include "lan/lan_printer.h"
#include "core/platform/task_scope.h"
#include "lan/lan_room.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tavrin {

class Clock;

namespace lan {

class LanCloud;
class LanOutbox;
class LanRegistry;
class LanStore;

struct LanHubSettings {
  LanRoom::Settings room;
  int outboxIntervalMs = 20000;
  int outboxAfterOrderMs = 50;  // the pass that takes new orders up, after the first of a burst
  int printTimeoutMs = 5000;
};

class LanHub : public QObject {
  Q_OBJECT

 public:
  using Log = std::function<void(const QString&)>;
  using OrderHook = LanRoom::OrderHook;
  // Prints raw ticket bytes on this device's own roll; true when it printed.
  using OwnRoll = std::function<QCoro::Task<bool>(QByteArray)>;

  using Settings = LanHubSettings;

  // Opens the store in `storeDirectory` (throws when it cannot).
  LanHub(QString branch, std::optional<QString> branchId, QString branchKey, QString storeDirectory, Log log,
         OrderHook onOrder, OwnRoll ownRoll, std::vector<lan_printer::StationPrinter> printers, LanCloud& cloud,
         const Clock& clock, LanRegistry* registry = nullptr, Settings settings = {}, QObject* parent = nullptr);
  ~LanHub() override;

  // Starts the outbox, then the room; a failure of the room (port taken) is thrown after the outbox has started.
  QCoro::Task<> start();
  QCoro::Task<> stop();

  // This machine's first address that is neither loopback nor link-local; none when there is none.
  static std::optional<QString> lanAddress();

  void broadcastOrders(const std::vector<std::shared_ptr<Json>>& orders);
  void pushTab(const Json& tab);
  // A status of the whole order, or (with a station) of that kitchen station's part of it; `undo` takes one back.
  void setStatus(const QString& clientOrderId, const QString& status, const QString& station = {}, bool undo = false);
  bool markSoldOut(const QString& itemId, bool off);
  // A new branch key for the hub's room, which proves the screens' hellos with it from now on.
  void setBranchKey(const QString& key);
  int handMenu(const Json& message);
  bool submitLocal(const Json& payload, const QString& clientOrderId);
  // An order this till made, under its own id.
  bool submitLocal(const OrderPayload& payload) { return submitLocal(payload.toJson(), payload.clientOrderId); }
  const std::vector<Json>& orders() const;
  std::vector<Json> roomTabs() const;
  std::vector<RoomPeer> clients() const;
  QList<QWebSocket*> displaySockets() const;
  void ask(QWebSocket* socket, const Json& message);
  // The owner keeps the order it was handed in a record of its own that is now on disk: journalled, so that a start
  // hands on again only the orders whose owner may have lost them (killed between the hub's journal and its own).
  void ownerHolds(const QString& clientOrderId);
  // The screens' answers to what `ask` asked; set before `start`.
  void setAnswerHook(LanRoom::AnswerHook hook) { answerHook_ = std::move(hook); }
  // The orders this till holds from another hub of the shop, which the room answers as taken; set before `start`.
  void setHeldElsewhere(HubDay::HeldElsewhere held) { heldElsewhere_ = std::move(held); }
  // Sends a message to every attached hub of this shop (a standby's peer link introduces itself as "hub").
  void tellPeerHubs(const Json& message);
  // This hub stands by: the cloud names another as the shop's, so this till's own payments and orders are not its
  // to book (its owner says so as the cloud names a master or stops).
  void setStandingBy(bool standingBy) { standingBy_ = standingBy; }
  // Whether this till reaches the acting hub now (its peer link to it is up), and how it hands an order on to it
  // (the acting hub's answer): while it stands by and does, the screens' orders that reach it are handed on, so that
  // every order is in the acting hub's day. One that cannot reach it takes them (the acting hub has gone, and this
  // till has not been named yet). Set before `start`.
  void setActingHub(std::function<bool()> inReach, LanRoom::HandOn handOn, LanRoom::PassOn passOn) {
    actingInReach_ = std::move(inReach);
    handOn_ = std::move(handOn);
    passOn_ = std::move(passOn);
  }
  bool standingBy() const { return standingBy_; }

  LanRoom* room() const { return room_.get(); }
  LanOutbox* outbox() const { return outbox_.get(); }
  LanStore* store() const { return store_.get(); }
  int port() const { return room_ ? room_->port() : kHubPort; }

 private:
  // Prints an order the hub took on its own roll (when `ownRoll`) and on `printers`, and journals the printers that
  // took its ticket.
  void took(const Json& payload, const QString& id, const QString& from, bool ownRoll,
            std::vector<lan_printer::StationPrinter> printers);
  class TicketMarks;
  // The orders of today taken before the hub last stopped that the owner did not say it holds are handed on again
  // (the owner knows one it has), and those whose tickets were not all printed are printed on the printers that
  // have not taken them.
  void finishUnprinted();
  QString calloutOf(const QString& id) const;
  void say(const QString& text) const;

  QString branch_;
  std::optional<QString> branchId_;
  QString branchKey_;
  bool standingBy_ = false;
  Log log_;
  OrderHook onOrder_;
  LanRoom::AnswerHook answerHook_;
  HubDay::HeldElsewhere heldElsewhere_;
  std::function<bool()> actingInReach_;
  LanRoom::HandOn handOn_;
  LanRoom::PassOn passOn_;
  OwnRoll ownRoll_;
  std::vector<lan_printer::StationPrinter> printers_;
  LanCloud& cloud_;
  const Clock& clock_;
  LanRegistry* registry_;
  Settings settings_;
  std::shared_ptr<LanStore> store_;
  std::shared_ptr<LanOutbox> outbox_;
  // The ticket marks (and the owner's word that it holds an order) of one pass of the event loop, journalled
  // together in the next.
  std::shared_ptr<TicketMarks> marks_;
  std::unique_ptr<LanRoom> room_;
  bool stopped_ = false;
  TaskScope scope_;  // last: closes before the members above go
};

}  // namespace lan
}  // namespace tavrin
