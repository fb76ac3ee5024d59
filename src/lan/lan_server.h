#pragma once
// The shop hub's server: the TCP listener (a plain HTTP request gets the status document, a WebSocket upgrade
// becomes a link), the UDP beacon by which devices find the hub, and the set of attached screens. It welcomes each
// link with a fresh nonce, admits it only when its hello proves it belongs to the shop, takes the frames of the
// links in turns, and hands what an admitted link says to the one it serves (`LanServerHost`): the server keeps no
// orders and writes nothing down.
//
// Limits that a busy shop never reaches keep a misbehaving peer from hurting the hub: a link that has not proved
// its hello within the mute time is closed, the number of open links and the size of a frame or request head are
// capped, frames nested too deeply are refused before they are read, and each refusal is logged.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "lan/lan_wire.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

// An attached screen as the server shows it to its owner.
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

struct LanServerSettings {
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
  // The orders that other links have on their way join a turn's orders, for at most this long (a pass of the event
  // loop is short, but on a till drawing its screen it may not be).
  int gatherMs = 3;
  qsizetype maxHeadBytes = 16 * 1024;
  FrameLimits frame;
};

// The order list being written out a slice at a time: the text so far.
class OrderListSlices {
 public:
  virtual ~OrderListSlices() = default;
  // Writes out entries until `bytes` more have been written or the list is whole: true when it is.
  virtual bool writeSlice(std::size_t bytes) = 0;
  std::string text;
};

// An order a link handed over, waiting for the end of its turn.
struct ArrivedOrder {
  QString id;
  Json payload;
  QString from;         // the link's name, else its address
  bool repeat = false;  // the same id as an earlier order of this turn
};

// What the server asks of the one it serves.
class LanServerHost {
 public:
  virtual ~LanServerHost() = default;
  // The welcome's menu version and sold-out items.
  virtual QString menuVersion() const = 0;
  virtual QStringList soldOut() const = 0;
  // The status document's counts of the day (orders, tables, menu); the server adds its own.
  virtual StatusCounts counts() const = 0;
  // The answer to an order that arrived on a link when it was taken before (sent at once), else none.
  virtual std::optional<Json> takenAlready(const QString& id) = 0;
  // A hub that takes no order from a screen now (it stands by while the acting hub is there) hands each on to the
  // acting hub: its answer (`handOn`'s) is the screen's, so that every order is in the day the screens follow. What
  // another hub sends is never handed on.
  virtual bool handsOrdersOn() const = 0;
  virtual QCoro::Task<Json> handOn(QString id, Json payload) = 0;
  // Fills in what an arriving order's payload leaves out, before it waits for the turn's end.
  virtual void prepare(Json& payload) = 0;
  // The orders of a turn, written down together; each is answered through `answer` (its index in `batch`).
  virtual void takeOrders(std::vector<ArrivedOrder>& batch,
                          const std::function<void(std::size_t, const Json&)>& answer) = 0;
  // A message of an admitted link (other than the hello, a beat, an order or a menu acknowledgement): false when
  // its type is not one the hub takes. A JsonError it throws is logged as input the hub cannot read.
  virtual bool message(QWebSocket* socket, const QString& type, const Json& message, const QString& from) = 0;
  // A link was admitted and has been sent the order list.
  virtual void joined(QWebSocket* socket) = 0;
  // The order list as it is now, written out in slices.
  virtual std::unique_ptr<OrderListSlices> startList() = 0;
};

class LanServer : public QObject {
  Q_OBJECT

 public:
  using Settings = LanServerSettings;
  using Log = std::function<void(const QString&)>;
  // A screen's answer to a question the hub's owner asked it ("recapList", "recapPayloads").
  using AnswerHook = std::function<void(QWebSocket* socket, const Json& message)>;

  LanServer(QString branch, std::optional<QString> branchId, QString branchKey, Log log, LanServerHost& host,
            const Clock& clock, Settings settings = {}, QObject* parent = nullptr);
  ~LanServer() override;

  // Opens the listener and the beacon. Throws when the port or the beacon socket cannot be had.
  void start();
  // Answers the orders that came in, then closes every link ("the room is shutting down"), the beacon and the
  // listener.
  void stop();

  quint16 port() const;
  bool running() const { return started_ && !stopped_; }
  bool stopped() const { return stopped_; }
  const QStringList& beaconTargets() const { return beaconTargets_; }

  // The sockets of the admitted links, and every open link, in the order they opened.
  QList<QWebSocket*> sockets() const;
  std::vector<RoomPeer> peers() const;
  int attached() const { return static_cast<int>(links_.size()); }
  // Whether an order of this id waits for the end of the turn.
  bool holdsOrder(const QString& id) const;

  // Sends a message on one link (ignored when the link has gone or the write fails).
  void send(QWebSocket* socket, const Json& message);
  // Sends a message on every admitted link whose hello gave this role.
  void sendToRole(const QString& role, const Json& message);
  // The role a link said in its hello; empty for a socket that is not a link.
  QString roleOf(QWebSocket* socket) const;
  // Sends a message to every admitted link at once; how many.
  int sendToAdmitted(const Json& message);
  // Sends a message to every admitted link, behind an order list still owed to one.
  void broadcast(const Json& message);
  // The order list changed: it goes out soon, at most every `ordersEveryMs`.
  void scheduleOrders();
  void setAnswerHook(AnswerHook hook) { answerHook_ = std::move(hook); }
  // The shop's key arrived after the server started (a till paired as the hub learns it just afterwards): the
  // hellos from now on are proved with it.
  void setBranchKey(QString key) { branchKey_ = std::move(key); }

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
  // The connection under the link, or null when it was not seen.
  QTcpSocket* readInChunks(QWebSocket* link);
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
  void broadcastText(const QString& text);
  // A new order list (its text as UTF-8), owed to every admitted link.
  void broadcastOrders(std::string utf8);
  void sendQueued();
  // Hands the newest order list to links that owe it and have room in their sockets: every one, or the first.
  // A link whose order waits for the turn's end is passed over, unless `evenWaiting` and no other link could be
  // given it.
  void deliverOrders(bool one, bool evenWaiting = false);
  // Hands the newest order list to one link, counting the time into the list's cost.
  void sendOrders(Link& link);
  // One message of UTF-8 text on one link.
  void sendUtf8(Link& link, const QByteArray& utf8);
  // A small message (an answer) written as one frame straight to the link's connection: false when it cannot be
  // (no connection seen under the link, or a message larger than one frame), and then `send` sends it.
  bool sendSmall(Link& link, const Json& message);
  bool ordersOwed() const;
  void startBeacon();
  void shout();
  void say(const QString& sentence) const;

  // Turns
  void order(Link& link, Json& message);  // takes the order's payload out of the message
  // Hands an order on (see `LanServerHost::handsOrdersOn`) and sends the screen the answer, if it is still here.
  QCoro::Task<> handOn(QPointer<QWebSocket> socket, QString id, Json payload);
  void flushOrders();
  // Ends the turn: the orders of the turn are written down and answered, and the next turn starts.
  void commitOrders();
  void answer(std::vector<Incoming>& batch);
  // Each link's share of a turn starts again, and the links take their held frames in turn, each at most its share.
  void nextTurn();
  void turnSoon();

  QString branch_;
  std::optional<QString> branchId_;
  QString branchKey_;
  Log log_;
  LanServerHost& host_;
  AnswerHook answerHook_;
  const Clock& clock_;
  Settings settings_;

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
  struct OrderList {
    std::string utf8;
    // The text without a copy of it.
    QByteArray bytes() const { return QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size())); }
    mutable std::unique_ptr<SharedFrames> frames;  // as they go on the wire, made when first sent
    qint64 frameBytes = 0;  // the most payload in one frame, as the links' sockets cut their own messages
  };
  std::shared_ptr<const OrderList> latestOrders_;
  QElapsedTimer ordersSentAt_;
  qint64 listNs_ = 0;  // what making the newest list and handing it to the links has taken so far
  qint64 lastListNs_ = 0;  // the same for the list before it, once the next was started
  std::unique_ptr<OrderListSlices> making_;  // the list being written out, a slice per turn
  bool remake_ = false;  // orders changed while the list was being written out
  bool listAfterTurn_ = false;  // the list (or its next slice) waits for the turn's orders to be answered
  bool sliceDue_ = false;       // a turn ended: the next pass makes a slice even when orders wait again
  // Orders that arrived in one turn, written down together at its end (each in a savepoint of its own, one sync for
  // all) before any of them is acknowledged. A link with an order waiting here holds its next messages other than
  // orders until the order is answered, so that its messages are still handled in the order they came.
  struct Incoming {
    QPointer<QWebSocket> socket;
    ArrivedOrder order;
  };
  std::vector<Incoming> incoming_;
  // A turn ends when this fires (at once, once the event loop has read what arrived): its orders are written down
  // and answered, and the next turn starts with the links' held frames.
  QTimer* turnTimer_ = nullptr;
  // Passes of the event loop the turn has waited for more orders to join it, how many of the last ones brought none,
  // and how many orders there were after the last.
  static constexpr int kMostGatherPasses = 10;
  static constexpr int kQuietPasses = 2;
  QElapsedTimer gatheringSince_;
  int gatherPasses_ = 0;
  int quietPasses_ = 0;
  std::size_t gathered_ = 0;
  bool copyDue_ = false;  // a turn ended: the next pass writes out a copy even when orders wait again
  QByteArray smallFrame_;  // the frame `sendSmall` writes, its room kept from one answer to the next
  QByteArray beaconPayload_;
  QStringList beaconTargets_;
  std::vector<std::unique_ptr<Link>> links_;
  QHash<QTcpSocket*, std::shared_ptr<Head>> heads_;
  QList<QPointer<QTcpSocket>> upgrading_;  // connections handed to the WebSocket layer, until their link opens
  QHash<QString, TurnedAway> turnedAway_;
  bool started_ = false;
  bool stopped_ = false;
  bool broadcastFailed_ = false;
  TaskScope scope_;  // last: the orders handed on end before the members above go
};

}  // namespace lan
}  // namespace tavrin
