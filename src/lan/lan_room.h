#pragma once
// The shop hub's server: the TCP listener (a plain HTTP request gets the status document, a WebSocket upgrade
// becomes a link), the UDP beacon by which devices find the hub, and the set of attached screens. It welcomes each
// link with a fresh nonce, admits it only when its hello proves it belongs to the shop, routes each message of an
// admitted link, and keeps the day's orders, tabs, takings, menu and sold-out list (with the store).
//
// Limits that a busy shop never reaches keep a misbehaving peer from hurting the hub: a link that has not proved
// its hello within the mute time is closed, the number of open links and the size of a frame or request head are
// capped, frames nested too deeply are refused before they are read, and each refusal is logged.

#include "core/domain/json.h"
#include "lan/lan_wire.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;
class QWebSocket;
class QWebSocketServer;

namespace tavrin {

class Clock;

namespace lan {

class LanCallout;
class LanMenu;
class LanStore;

// An attached screen as the room shows it to its owner.
struct RoomPeer {
  QString address;
  QString name;
  QString role;
  QDateTime since;
  QString station;
  bool proved = false;
  // The role and the station in upper case joined with " · ", each left out when empty.
  QString detail() const;
};

struct LanRoomSettings {
  quint16 wsPort = kHubPort;  // 0: any free port (tests)
  QHostAddress listenAddress = QHostAddress::AnyIPv4;
  quint16 beaconPort = kBeaconPort;
  std::optional<QStringList> beaconTargets;  // none: from this machine's interfaces
  int beaconIntervalMs = 3000;
  int muteMs = 10000;  // a link must have proved its hello by then
  int nonceLifeMs = 60000;
  int pingIntervalMs = 10000;
  int maxLinks = 200;         // open links
  int maxPending = 100;       // connections still sending their request head or not yet proved, all addresses
  int maxPendingPerAddress = 32;  // the same from one address
  int headTimeoutMs = 3000;   // to send a whole request head
  int ordersEveryMs = 100;    // the order list goes out at most this often (the first at once)
  // Frames are handled in turns, at most this many of each link in one turn, and the orders among them are written
  // down together at the turn's end: a link handing over a flood keeps another link's answer waiting for a turn or
  // two, not for the whole flood.
  int framesPerTurn = 100;
  qsizetype maxHeadBytes = 16 * 1024;
  FrameLimits frame;
};

class LanRoom : public QObject {
  Q_OBJECT

 public:
  using Settings = LanRoomSettings;
  using Log = std::function<void(const QString&)>;
  using OrderHook = std::function<void(const Json& payload, const QString& clientOrderId, const QString& from)>;
  // A screen's answer to a question the hub's owner asked it ("recapList", "recapPayloads").
  using AnswerHook = std::function<void(QWebSocket* socket, const Json& message)>;
  static constexpr int kMaxSales = 500;
  static constexpr std::int64_t kRefundWindowBackMs = 2'678'400'000LL;  // 31 days
  static constexpr std::int64_t kDayMs = 86'400'000LL;

  LanRoom(QString branch, std::optional<QString> branchId, QString branchKey, Log log, OrderHook onTook,
          LanStore& store, const Clock& clock, Settings settings = {}, QObject* parent = nullptr);
  ~LanRoom() override;

  // Restores the day, opens the listener and the beacon. Throws when the port or the beacon socket cannot be had.
  QCoro::Task<> start();
  // Closes every link ("the room is shutting down"), the beacon and the listener.
  QCoro::Task<> stop();

  quint16 port() const;
  bool running() const { return started_ && !stopped_; }
  const QStringList& beaconTargets() const { return beaconTargets_; }

  // The sockets of the admitted links and every open link, in the order they opened.
  QList<QWebSocket*> sockets() const;
  std::vector<RoomPeer> peers() const;
  int attached() const { return static_cast<int>(links_.size()); }

  static QStringList broadcastsFor(const QStringList& addresses) { return lan::broadcastsFor(addresses); }

  // Orders
  bool takeLocal(Json payload, const QString& clientOrderId);
  void publishOrders(const std::vector<std::shared_ptr<Json>>& list);
  void setStatus(const QString& clientOrderId, const QString& status, bool inferred = false);
  const std::vector<Json>& orders() const { return taken_; }
  // The order list that "orders" messages carry.
  Json everything() const;
  // The callout of a taken order, empty when the room has none.
  QString calloutOf(const QString& clientOrderId) const;

  // Tabs and takings
  void pushTab(const Json& tab);
  std::vector<Json> roomTabs() const;

  // Menu and sold-out items
  int handMenu(const Json& message);
  bool markSoldOut(const QString& itemId, bool off);
  LanMenu& menu() { return *menu_; }
  LanCallout& callouts() { return *callouts_; }

  // Sends a message on one link (ignored when the link has gone or the write fails).
  void send(QWebSocket* socket, const Json& message);
  // Sends a message on every admitted link whose hello gave this role.
  void sendToRole(const QString& role, const Json& message);
  void setAnswerHook(AnswerHook hook) { answerHook_ = std::move(hook); }

 Q_SIGNALS:
  // A status the room accepted, so that holders of published orders can follow it.
  void statusSet(const QString& clientOrderId, const QString& status);

 private:
  struct Link;
  struct Head;
  struct TurnedAway;
  struct Incoming;

  // Connections and links
  void onTcpConnection();
  // Closes a connection that cannot be served now with 503, and tells the log (once a minute per address).
  void turnAway(QTcpSocket* socket, const QString& address, const QString& why);
  // Connections still sending their request head or not yet proved: from one address, or from all.
  int pendingFrom(const QString& address) const;
  int pendingAll() const;
  void onHeadBytes(QTcpSocket* socket);
  void dropHead(QTcpSocket* socket);
  void answerStatus(QTcpSocket* socket);
  void onLinkOpened();
  // Reads the link's bytes a chunk at a time (more only while a frame larger than a chunk comes in).
  void readInChunks(QWebSocket* link);
  // Handles a message (as UTF-8); one that was held (`held`) and must wait still is left where it is: false.
  bool onMessage(QWebSocket* socket, const QByteArray& text, bool held = false);
  void onMuteTime(QWebSocket* socket);
  void onPingTime();
  void hello(Link& link, const Json& message);
  bool proves(const Link& link, const Json& message) const;
  void close(QWebSocket* socket, const QString& reason);
  void drop(QWebSocket* socket, const QString& reason);
  void retire(QWebSocket* socket);
  Link* linkOf(QWebSocket* socket) const;
  QString who(const Link& link) const;
  void logOnce(Link& link, const QString& kind, const QString& sentence);
  void sendText(QWebSocket* socket, const QString& text);
  void broadcast(const Json& message);
  void broadcastText(const QString& text, bool orders = false);
  void sendQueued();
  // Hands the newest order list to links that owe it and have room in their sockets: every one, or the first.
  void deliverOrders(bool one);
  // Hands the newest order list to one link, counting the time into the list's cost.
  void sendOrders(QWebSocket* socket);
  bool ordersOwed() const;
  void startBeacon();
  void shout();
  void say(const QString& sentence) const;

  // Orders
  void order(Link& link, Json& message);  // takes the order's payload out of the message
  void statusMessage(const Json& message);
  void stationise(Json& payload);
  Json entryOf(const Json& payload, const QString& id, const QString& callout, const QString& from) const;
  void scheduleOrders();
  void flushOrders();
  // Ends the turn: writes down the orders of the turn, answers each, and starts the next turn.
  void commitOrders();
  void answer(std::vector<Incoming>& batch);
  // Each link's share of a turn starts again, and the links take their held frames in turn, each at most its share.
  void nextTurn();
  void turnSoon();
  // The acknowledgement of an order already taken: its callout of today, or null for one of an earlier day.
  Json againOf(const QString& id) const;
  // Numbers an order taken here, journals it with its callout and queues it for the cloud, inside the caller's
  // transaction; its callout.
  QString journalNew(const QString& id, const Json& payload);
  // Whether the journal holds the order from before (an earlier trading day); a failed look-up is thrown on, with
  // `unread` set.
  bool takenBefore(const QString& id, char& unread);
  void takeCommitted(const QString& id, const Json& payload, const QString& callout, const QString& from,
                     const QString& source);
  // The whole order list at once (for a link that has just joined).
  std::string ordersFrame();
  struct ListMaking;
  ListMaking startList() const;
  // Writes out entries of the list until `bytes` more have been written or the list is whole: true when it is.
  bool writeSlice(ListMaking& making, std::size_t bytes) const;
  void restore();
  void tieSale(const Json* saleRef, const QString& id);
  QStringList tableOrders(const QString& table);

  // Tabs and takings
  void tab(const Json& message);
  Json tabsMessage() const;
  void markPaid(const QSet<QString>& ids);
  // The orders of a sitting let go (closed with the method "none", or forced) that what it paid did not cover: they
  // stay unpaid in the day but are marked "tabClosed", so that neither the next party seated at that table nor a
  // payment taken there later is tied to them. A close that paid by some method, or a merge, leaves the orders as
  // they were.
  void markTabClosed(const QSet<QString>& ids);
  // Notes `field` as `value` on each taken order of `ids` not paid yet and not so already, in the journal first;
  // `what` (with %1 for the order) says in the log what could not be written down.
  void markOrders(const QSet<QString>& ids, const char* field, const char* value, const QString& what);
  void taken(const Json& payment);
  void takingRefunded(const Json& message);
  void receiptPrinted(const Json& message, const QString& device);
  void takings(QWebSocket* socket, const std::optional<QString>& day);
  void dayOrders(QWebSocket* socket, const std::optional<QString>& day);
  void writeLine(const Json& taking);
  void bookChanged();
  Json takingsOf(std::int64_t startMs) const;
  void linkUpTakings();

  QString branch_;
  std::optional<QString> branchId_;
  QString branchKey_;
  Log log_;
  OrderHook onTook_;
  AnswerHook answerHook_;
  LanStore& store_;
  const Clock& clock_;
  Settings settings_;
  std::unique_ptr<LanMenu> menu_;
  std::unique_ptr<LanCallout> callouts_;

  QTcpServer* server_ = nullptr;
  QWebSocketServer* upgrader_ = nullptr;
  QUdpSocket* beaconSocket_ = nullptr;
  QTimer* beaconTimer_ = nullptr;
  QTimer* pingTimer_ = nullptr;
  QTimer* ordersTimer_ = nullptr;
  // Large broadcasts go out one link per turn of the event loop, so that an order arriving meanwhile is taken and
  // acknowledged without waiting for every copy to be written. Later broadcasts queue behind them, so each link
  // still receives the broadcasts in the order they were made.
  struct Outgoing {
    QString text;
    std::vector<QPointer<QWebSocket>> to;
  };
  std::deque<Outgoing> outgoing_;
  QTimer* outgoingTimer_ = nullptr;
  // The newest order list. Each link is owed at most this one: a newer list replaces an unsent older one, and a
  // link whose socket still holds more than a list's worth of unread bytes is sent the newest once it drains.
  std::shared_ptr<const QString> latestOrders_;
  QElapsedTimer ordersSentAt_;
  qint64 listNs_ = 0;  // what making the newest list and handing it to the links has taken so far
  std::unique_ptr<ListMaking> making_;  // the list being written out, a slice per turn
  bool remake_ = false;  // orders changed while the list was being written out
  // Orders that arrived in one turn, written down together at its end (each in a savepoint of its own, one sync for
  // all) before any of them is acknowledged. A link with an order waiting here holds its next messages other than
  // orders until the order is answered, so that its messages are still handled in the order they came.
  struct Incoming {
    QPointer<QWebSocket> socket;
    QString id;
    Json payload;
    QString from;
    bool repeat = false;  // the same id as an earlier order of this turn
  };
  std::vector<Incoming> incoming_;
  // A turn ends when this fires (at once, once the event loop has read what arrived): its orders are written down
  // and answered, and the next turn starts with the links' held frames.
  QTimer* turnTimer_ = nullptr;
  QByteArray beaconPayload_;
  QStringList beaconTargets_;
  std::vector<std::unique_ptr<Link>> links_;
  QHash<QTcpSocket*, std::shared_ptr<Head>> heads_;
  QList<QPointer<QTcpSocket>> upgrading_;  // connections handed to the WebSocket layer, until their link opens
  QHash<QString, TurnedAway> turnedAway_;
  bool started_ = false;
  bool stopped_ = false;
  bool broadcastFailed_ = false;

  std::vector<Json> taken_;
  std::vector<QString> takenIds_;       // each entry's client order id
  std::size_t lastFrameBytes_ = 0;     // the size of the last order list, to make room for the next at once
  QHash<QString, std::size_t> takenIndex_;
  QSet<QString> seen_;
  QHash<QString, QString> statuses_;
  QSet<QString> inferred_;
  std::vector<std::pair<QString, std::shared_ptr<Json>>> published_;
  std::vector<std::pair<QString, Json>> tabs_;
  std::vector<std::pair<QString, QString>> sales_;
};

}  // namespace lan
}  // namespace tavrin
