#pragma once
// A shop may run two hub tills: the acting hub, which the cloud names to the devices, and a standby, to which the
// cloud names the acting hub. The standby keeps a peer link to the acting hub (introduced as a hub), which tells
// it every order it takes ("mirror") and every order its LAN queue delivered ("forwarded"); the standby keeps the
// orders not yet delivered in its mirror ("terminal.peerMirror"). When the cloud stops naming a master, this till
// acts as the hub: it drops the peer link, moves the mirror into its LAN queue and delivers it, and then keeps
// asking the attached screens for the orders they sent (the takeover reconciliation), queueing what it does not
// know. Its peer link also hears the acting hub's room and day book (the open tabs, today's payments), which the
// standby's hub keeps as its own while it stands by: a takeover then seats the tables and counts the payments the
// acting hub had.

#include "core/platform/task_scope.h"
#include "feed/feed_core.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class QWebSocket;

namespace tavrin {

class FeedStandby : public QObject {
 public:
  static constexpr const char* kMirrorKey = "terminal.peerMirror";
  static constexpr int kRecapPages = 15;
  static constexpr int kRecapPage = 10;

  explicit FeedStandby(FeedCore& core);
  ~FeedStandby() override;

  // Reads the stored mirror (text that is not an object leaves it as it is).
  void load();
  // Opens the peer link to a named master, or, with none named, takes over (see above).
  QCoro::Task<> syncPeerLink();
  void onPeerMessage(const Json& message);
  void onMirrored(Json payload, const QString& clientOrderId);
  void onPeerForwarded(const QString& clientOrderId);
  QCoro::Task<> inheritMirrored();
  QCoro::Task<> reconcileAfterTakeover();
  // The order is known here: queued, mirrored, on the board or printed.
  bool knows(const QString& clientOrderId) const;
  // The number the acting hub gave an order this till holds from it (mirrored to it, or moved into the LAN queue at
  // a takeover); empty when it gave none, none when this till holds no such order.
  std::optional<QString> heldFromActing(const QString& clientOrderId) const;
  // A screen's order that reached this till's hub while it stands by, handed on over the peer link: the acting
  // hub's answer, or a refusal ("standing by") when it could not be handed on.
  static QCoro::Task<Json> handOn(QPointer<FeedStandby> standby, QString clientOrderId, Json payload);
  // A screen's answer to the reconciliation, from the hub's room.
  void onScreenAnswer(QWebSocket* socket, const Json& answer);
  void introduce(const Json& identity);
  // Stops the peer link.
  void stop();

  lan::MasterClient* peerLink() const { return peerLink_.get(); }
  const Json& mirrored() const { return mirrored_; }
  bool reconciling() const { return reconciling_; }

 private:
  void saveMirrored();
  // The acting hub numbered a mirrored order: this till's hub numbers after it, should it take over.
  void followCallout(const Json& payload);
  // The acting hub's "tabs" or "takings", kept by this till's hub while a master is named.
  void followActing(const QString& type, const Json& message);
  // The screen's answer of `type`, or none after the wait.
  QCoro::Task<std::optional<Json>> awaitRecap(QWebSocket* socket, QString type);
  // Walks one screen's journal; new orders join the LAN queue.
  QCoro::Task<> recapScreen(QPointer<QWebSocket> socket);

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  std::unique_ptr<lan::MasterClient> peerLink_;
  bool peerStarting_ = false;
  Json mirrored_ = Json::object();
  bool reconciling_ = false;
  struct Waiting {
    QString type;
    lan::OneShot<Json> answer;
  };
  QHash<QWebSocket*, Waiting> waiting_;
  // The screens' orders handed on to the acting hub while standing by, with the number it gave each.
  QHash<QString, QString> handedOn_;
  // The payments this hub booked itself that it handed on to the acting hub on the peer link's current connection.
  QSet<QString> handedBack_;
  TaskScope scope_;
};

}  // namespace tavrin
