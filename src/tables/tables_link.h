#pragma once
// The table store's link to the shop hub: the one the role app lends (the till's live order feed's), else one of
// its own that it dials itself (the waiter's handset; the hub till dials its own hub on loopback) and dials again
// when the application comes back after five seconds away. Every part tells the hub through `send`; the link
// hands each message and each change of connection to the hooks the store wires.

#include "core/domain/json.h"
#include "lan/master_client.h"
#include "tables/tables_context.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin {


struct TablesLinkHooks {
  // One message of the hub (replies go back on `link`).
  std::function<void(const Json& message, lan::MasterClient* link)> event;
  // The link came up or went down (`up()` says so already).
  std::function<void(bool up)> connectivity;
  // What the link tells the hub is still waiting here; none when nothing is.
  std::function<std::optional<QString>()> stillToSend;
};

class TablesLink : public TablesPart {
  Q_OBJECT

 public:
  TablesLink(TablesContext& context, TablesLinkHooks hooks);

  // Joins the hub: dials or retargets the link of its own, or follows the lent one when it changed.
  QCoro::Task<> join();
  // The link every operation tells the hub through: the store's own, else the lent one; none.
  lan::MasterClient* sender() const;
  bool senderUp() const;
  // Sends on the link when it is greeted; dropped otherwise.
  void send(const Json& message);
  // The hub link is up (as its last connectivity said).
  bool up() const { return up_; }
  // The link of its own; none when the store follows a lent one.
  lan::MasterClient* own() const { return ownLink_.get(); }
  // The application woke from the background within the last 20 s.
  bool wokeRecently() const;
  // A shop hub is named (this till runs it, or the profile gives its address), the link has not been greeted by it
  // since the store started, and the hub's first chance has not run out: what the queue holds is the hub's to take
  // first (it may have taken an order already, before this till was stopped), so nothing is posted past it yet.
  bool waitsForHub() const;
  void onLifecycleChange(Qt::ApplicationState state);
  // Stops following the lent link and lets the own one go once it has stopped.
  void dispose();

 private:
  void connectivity(bool up);

  TablesLinkHooks hooks_;
  std::unique_ptr<lan::MasterClient> ownLink_;
  QPointer<lan::MasterClient> lentLink_;
  QMetaObject::Connection lentEvents_;
  QMetaObject::Connection lentConn_;
  QMetaObject::Connection lifecycleConnection_;
  bool up_ = false;
  mutable bool greetedOnce_ = false;  // the link was seen greeted by the hub since the store started
  std::int64_t startedAtMs_ = 0;
  std::optional<std::int64_t> pausedAtMs_;
  std::optional<std::int64_t> wokeAtMs_;
};

}  // namespace tavrin
