#include "lan/lan_server.h"

#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "lan/lan_wire.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tavrin::lan {

using jr::ss;

QString RoomPeer::detail() const {
  QStringList parts;
  if (!role.isEmpty()) parts << role;
  if (!station.isEmpty()) parts << station.toUpper();
  return parts.join(QStringLiteral(" · "));
}

namespace {

constexpr qint64 kReadChunk = 256 * 1024;  // read off a link's socket at a time
constexpr qint64 kLargestHead = 14;        // a frame's head at its longest

QString addressText(const QHostAddress& address) {
  if (address.isNull()) return QStringLiteral("unknown");
  bool v4 = false;
  const quint32 ip4 = address.toIPv4Address(&v4);
  if (v4) return QHostAddress(ip4).toString();
  return address.toString();
}

QString shortText(const QString& text, int max = 40) {
  QString t = text;
  t.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral(" "));
  return t.size() > max ? t.left(max) + QStringLiteral("…") : t;
}

// Timers are let go with deleteLater: one may be the sender of the signal that is running.
struct LaterDelete {
  void operator()(QObject* object) const {
    if (!object) return;
    object->disconnect();
    object->deleteLater();
  }
};
using TimerPtr = std::unique_ptr<QTimer, LaterDelete>;

}  // namespace

struct LanServer::Link {
  QWebSocket* socket = nullptr;
  QPointer<QTcpSocket> tcp;  // the connection under it, which the order lists are written to as made frames
  QString address;
  QString nonce;
  std::int64_t nonceExpiresMs = 0;
  QDateTime since;
  std::int64_t sinceMs = 0;
  QString name, role, station, id;
  bool spoke = false;
  bool proved = false;
  bool nonceSpent = false;
  QString menuVersion;
  std::optional<QString> closeReason;
  TimerPtr muteTimer;
  bool pongDue = false;
  bool waiting = false;      // an order of this link is being written down
  // Messages that came while it was, or past the link's share of a turn, in the order they came (as UTF-8: half
  // the room of a QString).
  std::deque<QByteArray> held;
  int handled = 0;           // frames handled in this turn
  QSet<QString> logged;      // the kinds of bad input already logged for this link
  bool ordersOwed = false;   // the newest order list has not gone out to it yet
};

struct LanServer::Head {
  TimerPtr timer;
  QString address;
};

// Turned-away connections of one address and reason, told at most once a minute.
struct LanServer::TurnedAway {
  std::int64_t toldAtMs = 0;
  int since = 0;  // turned away since it was last told
};

LanServer::LanServer(QString branch, std::optional<QString> branchId, QString branchKey, Log log, LanServerHost& host,
                     const Clock& clock, Settings settings, QObject* parent)
    : QObject(parent),
      branch_(std::move(branch)),
      branchId_(std::move(branchId)),
      branchKey_(std::move(branchKey)),
      log_(std::move(log)),
      host_(host),
      clock_(clock),
      settings_(std::move(settings)) {
  if (branchId_ && branchId_->isEmpty()) branchId_.reset();
  ordersTimer_ = new QTimer(this);
  ordersTimer_->setSingleShot(true);
  ordersTimer_->setInterval(0);
  connect(ordersTimer_, &QTimer::timeout, this, [this] { flushOrders(); });
  turnTimer_ = new QTimer(this);
  turnTimer_->setSingleShot(true);
  turnTimer_->setInterval(0);
  connect(turnTimer_, &QTimer::timeout, this, &LanServer::commitOrders);
  outgoingTimer_ = new QTimer(this);
  outgoingTimer_->setSingleShot(true);
  outgoingTimer_->setInterval(0);
  connect(outgoingTimer_, &QTimer::timeout, this, &LanServer::sendQueued);
}

LanServer::~LanServer() {
  for (auto& link : links_) {
    if (link->socket) {
      link->socket->disconnect(this);
      link->socket->abort();
      link->socket->deleteLater();
    }
  }
  for (auto it = heads_.begin(); it != heads_.end(); ++it) {
    it.key()->disconnect(this);
    it.key()->abort();
    it.key()->deleteLater();
  }
}

void LanServer::say(const QString& sentence) const {
  if (log_) log_(QStringLiteral("LAN: ") + sentence);
}

quint16 LanServer::port() const { return server_ ? server_->serverPort() : settings_.wsPort; }

void LanServer::start() {
  server_ = new QTcpServer(this);
  server_->setMaxPendingConnections(settings_.maxLinks);
  if (!server_->listen(settings_.listenAddress, settings_.wsPort)) {
    const QString why = server_->errorString();
    delete server_;
    server_ = nullptr;
    throw std::runtime_error("could not listen on port " + std::to_string(settings_.wsPort) + ": " + ss(why));
  }
  upgrader_ = new QWebSocketServer(QStringLiteral("tavrin-master"), QWebSocketServer::NonSecureMode, this);
  upgrader_->setHandshakeTimeout(settings_.headTimeoutMs);
  connect(server_, &QTcpServer::newConnection, this, &LanServer::onTcpConnection);
  connect(upgrader_, &QWebSocketServer::newConnection, this, &LanServer::onLinkOpened);
  pingTimer_ = new QTimer(this);
  pingTimer_->setInterval(settings_.pingIntervalMs);
  connect(pingTimer_, &QTimer::timeout, this, &LanServer::onPingTime);
  pingTimer_->start();
  startBeacon();
  started_ = true;
}

void LanServer::stop() {
  if (stopped_) return;
  // What came in is written down and answered before the links close; what is still held is not taken.
  if (!incoming_.empty()) {
    std::vector<Incoming> batch = std::move(incoming_);
    incoming_.clear();
    answer(batch);
  }
  stopped_ = true;
  turnTimer_->stop();
  if (beaconTimer_) beaconTimer_->stop();
  if (beaconSocket_) beaconSocket_->close();
  if (pingTimer_) pingTimer_->stop();
  ordersTimer_->stop();
  outgoingTimer_->stop();
  outgoing_.clear();
  std::vector<QWebSocket*> open;
  for (auto& link : links_) open.push_back(link->socket);
  for (QWebSocket* s : open) close(s, QStringLiteral("the room is shutting down"));
  const auto heads = heads_.keys();
  for (QTcpSocket* s : heads) dropHead(s);
  if (server_) server_->close();
}

// ---- connections -------------------------------------------------------------------------------------------------

void LanServer::onTcpConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (stopped_) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Links that proved keep their room: connections still sending their request or not yet proved are capped
    // apart, all together and per address, so that a flood from one address keeps neither the shop's screens
    // nor another address out.
    const QString address = addressText(socket->peerAddress());
    const int open = static_cast<int>(links_.size());
    if (open >= settings_.maxLinks) {
      turnAway(socket, address, QStringLiteral("%1 connections are open, the most this hub serves").arg(open));
      continue;
    }
    if (const int here = pendingFrom(address); here >= settings_.maxPendingPerAddress) {
      turnAway(socket, address,
               QStringLiteral("%1 of its connections have not finished their request or proved their hello").arg(here));
      continue;
    }
    if (const int all = pendingAll(); all >= settings_.maxPending) {
      turnAway(socket, address,
               QStringLiteral("%1 connections have not finished their request or proved their hello").arg(all));
      continue;
    }
    // Acknowledgements are small frames that must not wait for the rest of a segment.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto head = std::make_shared<Head>();
    head->address = address;
    head->timer.reset(new QTimer());
    head->timer->setSingleShot(true);
    connect(head->timer.get(), &QTimer::timeout, this, [this, socket] {
      say(QStringLiteral("closed a connection from %1 that did not finish its request in time")
              .arg(addressText(socket->peerAddress())));
      dropHead(socket);
    });
    head->timer->start(settings_.headTimeoutMs);
    heads_.insert(socket, head);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHeadBytes(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropHead(socket); });
    if (socket->bytesAvailable() > 0) onHeadBytes(socket);
  }
}

void LanServer::turnAway(QTcpSocket* socket, const QString& address, const QString& why) {
  const std::int64_t now = clock_.monotonicMs();
  const QString key = address + QChar(0) + why.section(u' ', 1);  // the kind of reason, not its count
  if (turnedAway_.size() > 256) turnedAway_.clear();
  TurnedAway& t = turnedAway_[key];
  if (t.toldAtMs == 0 || now - t.toldAtMs >= 60'000 || now < t.toldAtMs) {
    say(QStringLiteral("turned away %1 — ").arg(address) + why +
        (t.since > 0 ? QStringLiteral(" (and %1 more since the last time this was said)").arg(t.since) : QString()));
    t.toldAtMs = now;
    t.since = 0;
  } else {
    ++t.since;
  }
  socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  socket->disconnectFromHost();
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(2000, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
}

int LanServer::pendingFrom(const QString& address) const {
  int n = 0;
  for (const auto& head : heads_)
    if (head->address == address) ++n;
  for (const auto& link : links_)
    if (!link->proved && link->address == address) ++n;
  return n;
}

int LanServer::pendingAll() const {
  int n = static_cast<int>(heads_.size());
  for (const auto& link : links_)
    if (!link->proved) ++n;
  return n;
}

void LanServer::dropHead(QTcpSocket* socket) {
  if (!heads_.remove(socket)) return;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void LanServer::onHeadBytes(QTcpSocket* socket) {
  if (!heads_.contains(socket)) return;
  const QByteArray head = socket->peek(settings_.maxHeadBytes + 4);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > settings_.maxHeadBytes) {
      say(QStringLiteral("closed a connection from %1 whose request was larger than this hub reads")
              .arg(addressText(socket->peerAddress())));
      dropHead(socket);
    }
    return;
  }
  const QByteArray lower = head.left(end).toLower();
  const bool upgrade = lower.contains("\nupgrade:") && lower.contains("websocket");
  heads_.remove(socket);
  socket->disconnect(this);
  if (upgrade) {
    // Bytes are read off a link's socket a chunk at a time, so that a link sending a flood is read in turns with
    // the others too (the link's reader is given the socket once the link opens).
    socket->setReadBufferSize(kReadChunk);
    upgrading_.removeAll(nullptr);
    upgrading_.push_back(socket);
    // The WebSocket layer reads the request itself: it was only peeked at.
    upgrader_->handleConnection(socket);
  } else {
    answerStatus(socket);
  }
}

void LanServer::answerStatus(QTcpSocket* socket) {
  StatusCounts counts = host_.counts();
  counts.branch = branch_;
  counts.branchId = branchId_;
  counts.attached = attached();
  const QByteArray body = QByteArray::fromStdString(statusDocument(counts).dump());
  QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ";
  response += QByteArray::number(body.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += body;
  socket->readAll();
  socket->write(response);
  socket->disconnectFromHost();
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(5000, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
}

void LanServer::onLinkOpened() {
  while (QWebSocket* socket = upgrader_->nextPendingConnection()) {
    if (stopped_) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setParent(this);
    QTcpSocket* tcp = readInChunks(socket);
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(settings_.frame.maxBytes));
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(settings_.frame.maxBytes));
    auto link = std::make_unique<Link>();
    link->socket = socket;
    link->tcp = tcp;
    link->address = addressText(socket->peerAddress());
    link->nonce = makeNonce(*QRandomGenerator::system());
    link->since = clock_.now();
    link->sinceMs = clock_.nowMs();
    link->nonceExpiresMs = link->sinceMs + settings_.nonceLifeMs;
    link->muteTimer.reset(new QTimer());
    link->muteTimer->setSingleShot(true);
    connect(link->muteTimer.get(), &QTimer::timeout, this, [this, socket] { onMuteTime(socket); });
    Link& l = *link;
    links_.push_back(std::move(link));

    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { onMessage(socket, text.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
      if (Link* link = linkOf(socket)) {
        link->spoke = true;
        logOnce(*link, QStringLiteral("binary"), who(*link) + QStringLiteral(" sent a binary frame — ignoring it"));
      }
    });
    connect(socket, &QWebSocket::pong, this, [this, socket](quint64, const QByteArray&) {
      if (Link* link = linkOf(socket)) link->pongDue = false;
    });
    connect(socket, &QWebSocket::bytesWritten, this, [this, socket](qint64) {
      // A link that was owed the newest list while its socket was full gets it once the socket has drained.
      if (Link* link = linkOf(socket); link && link->ordersOwed && !outgoingTimer_->isActive())
        outgoingTimer_->start();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
      Link* link = linkOf(socket);
      if (!link) {
        socket->deleteLater();
        return;
      }
      if (closeCodeOf(*socket) == QWebSocketProtocol::CloseCodeTooMuchData)
        say(who(*link) + QStringLiteral(" sent a frame larger than this hub takes — its link is closed"));
      drop(socket, link->closeReason.value_or(QStringLiteral("the socket closed")));
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
              if (linkOf(socket)) drop(socket, QStringLiteral("the socket failed: ") + socket->errorString());
            });

    send(socket, welcome(branch_, branchId_, l.nonce, port(), host_.menuVersion(), host_.soldOut()));
    l.muteTimer->start(settings_.muteMs);
  }
}

QTcpSocket* LanServer::readInChunks(QWebSocket* link) {
  // The socket's reader takes only whole frames out of the socket's buffer: a frame larger than a chunk needs a
  // larger buffer, and has it until it is through. Watched after the reader has had each read.
  const qint64 largest = qint64(settings_.frame.maxBytes) + kLargestHead;
  upgrading_.removeAll(nullptr);
  QTcpSocket* tcp = nullptr;
  for (const QPointer<QTcpSocket>& s : std::as_const(upgrading_))
    if (s->peerPort() == link->peerPort() && s->peerAddress() == link->peerAddress()) tcp = s.data();
  if (!tcp) {
    link->setReadBufferSize(largest);  // not found (never seen): bounded by the largest frame alone
    return nullptr;
  }
  upgrading_.removeAll(tcp);
  connect(tcp, &QIODevice::readyRead, this, [tcp, largest] {
    const qint64 size = tcp->readBufferSize();
    if (size < largest && tcp->bytesAvailable() >= size)
      tcp->setReadBufferSize(largest);
    else if (size == largest && tcp->bytesAvailable() < kReadChunk)
      tcp->setReadBufferSize(kReadChunk);
  });
  return tcp;
}

LanServer::Link* LanServer::linkOf(QWebSocket* socket) const {
  for (const auto& link : links_)
    if (link->socket == socket) return link.get();
  return nullptr;
}

QString LanServer::who(const Link& link) const { return link.name.isEmpty() ? link.address : link.name; }

void LanServer::logOnce(Link& link, const QString& kind, const QString& sentence) {
  // Each kind of bad input once per link, and only so many kinds: a peer cannot fill the log.
  constexpr int kMostKinds = 20;
  if (link.logged.contains(kind) || link.logged.size() >= kMostKinds) return;
  link.logged.insert(kind);
  say(sentence);
}

void LanServer::onMuteTime(QWebSocket* socket) {
  Link* link = linkOf(socket);
  if (!link) return;
  if (!link->spoke) {
    close(socket, QStringLiteral("it opened a socket and never spoke"));
  } else if (!link->proved) {
    // Beats and other frames do not buy a link time: only a hello that proves does.
    close(socket, QStringLiteral("it did not prove in time that it belongs to this shop"));
  } else if (link->name.isEmpty()) {
    say(link->address + QStringLiteral(" said hello with no name — serving it anyway. That screen does not know what "
                                       "it is called: its session had not been filled in when it dialled."));
  }
}

void LanServer::onPingTime() {
  std::vector<QWebSocket*> late;
  for (auto& link : links_) {
    if (link->pongDue)
      late.push_back(link->socket);
    else {
      link->pongDue = true;
      link->socket->ping();
    }
  }
  for (QWebSocket* s : late) {
    if (!linkOf(s)) continue;
    s->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("no answer to a ping"));
    drop(s, QStringLiteral("the socket closed"));
  }
}

void LanServer::close(QWebSocket* socket, const QString& reason) {
  if (Link* link = linkOf(socket)) link->closeReason = reason;
  socket->close(QWebSocketProtocol::CloseCodeNormal, cutReason(reason));
  drop(socket, reason);
}

void LanServer::drop(QWebSocket* socket, const QString& reason) {
  auto it = std::find_if(links_.begin(), links_.end(), [socket](const auto& l) { return l->socket == socket; });
  if (it == links_.end()) return;
  std::unique_ptr<Link> link = std::move(*it);
  links_.erase(it);
  link->muteTimer.reset();
  const std::int64_t seconds = (clock_.nowMs() - link->sinceMs) / 1000;
  say(who(*link) + QStringLiteral(" dropped off — %1 attached · ").arg(links_.size()) + reason +
      QStringLiteral(" · it had been here %1s").arg(seconds));
  retire(socket);
  Json room = Json::object();
  room["type"] = "room";
  room["attached"] = links_.size();
  broadcast(room);
}

void LanServer::retire(QWebSocket* socket) {
  // The socket stays until its close has gone out (or a few seconds have passed), then goes.
  disconnect(socket, nullptr, this, nullptr);
  if (socket->state() == QAbstractSocket::UnconnectedState) {
    socket->deleteLater();
    return;
  }
  connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
  QTimer::singleShot(3000, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
}

QList<QWebSocket*> LanServer::sockets() const {
  QList<QWebSocket*> out;
  for (const auto& link : links_)
    if (link->proved) out.push_back(link->socket);
  return out;
}

std::vector<RoomPeer> LanServer::peers() const {
  std::vector<RoomPeer> out;
  for (const auto& l : links_) out.push_back({l->address, l->name, l->role, l->since, l->station, l->proved});
  return out;
}

void LanServer::sendText(QWebSocket* socket, const QString& text) {
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
  // A text that may take more than one frame is cut here, on whole characters.
  if (quint64(text.size()) * 3 > socket->outgoingFrameSize()) {
    if (Link* link = linkOf(socket)) {
      sendUtf8(*link, text.toUtf8());
      return;
    }
  }
  socket->sendTextMessage(text);
}

void LanServer::sendUtf8(Link& link, const QByteArray& utf8) {
  QWebSocket* socket = link.socket;
  if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
  // Written under the WebSocket layer, between its own whole frames (it writes each message whole, on this thread).
  if (link.tcp && quint64(utf8.size()) > socket->outgoingFrameSize())
    link.tcp->write(serverTextFrames(utf8, qint64(socket->outgoingFrameSize())));
  else
    socket->sendTextMessage(QString::fromUtf8(utf8));
}

bool LanServer::sendSmall(Link& link, const Json& message) {
  QWebSocket* socket = link.socket;
  if (!link.tcp || !socket || socket->state() != QAbstractSocket::ConnectedState) return false;
  std::string text;
  try {
    text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    return true;  // an encoding failure is ignored, as `send` ignores it
  }
  const std::size_t n = text.size();
  if (n > 0xffff || n > socket->outgoingFrameSize()) return false;
  // One text frame as the WebSocket layer would write it (a server's frames are not masked), made in a buffer kept
  // for the purpose and written under the layer, between its own whole frames, as the order lists are.
  smallFrame_.resize(0);
  smallFrame_.append(char(0x81));
  if (n < 126) {
    smallFrame_.append(char(n));
  } else {
    smallFrame_.append(char(126)).append(char((n >> 8) & 0xff)).append(char(n & 0xff));
  }
  smallFrame_.append(text.data(), qsizetype(n));
  link.tcp->write(smallFrame_);
  return true;
}

void LanServer::send(QWebSocket* socket, const Json& message) {
  if (!linkOf(socket)) return;
  try {
    sendText(socket, QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
  } catch (...) {
    // An encoding or write failure is ignored; the link's end, when it comes, drops it.
  }
}

int LanServer::sendToAdmitted(const Json& message) {
  const QString text = QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace));
  int sent = 0;
  for (const auto& link : links_) {
    if (!link->proved) continue;
    sendText(link->socket, text);
    ++sent;
  }
  return sent;
}

QString LanServer::roleOf(QWebSocket* socket) const {
  const Link* link = linkOf(socket);
  return link ? link->role : QString();
}

void LanServer::sendToRole(const QString& role, const Json& message) {
  std::vector<QWebSocket*> to;
  for (const auto& link : links_)
    if (link->proved && link->role == role) to.push_back(link->socket);
  for (QWebSocket* socket : to) send(socket, message);
}

namespace {

constexpr qsizetype kLarge = 64 * 1024;
// A socket holding more unread bytes than this is not given another order list until it has drained.
constexpr qint64 kBacklogBytes = 1024 * 1024;

}  // namespace

bool LanServer::ordersOwed() const {
  for (const auto& link : links_)
    if (link->ordersOwed) return true;
  return false;
}

void LanServer::deliverOrders(bool one, bool evenWaiting) {
  if (!latestOrders_) return;
  // A link whose order is being written down gets its answer first: a list started on it now would hold the answer
  // back behind the whole list, so its list goes once the turn has answered it. Only when every link owed the list
  // waits so (one that orders without a pause) does one of them get it after a turn, so that it is never kept from
  // the newest list for long.
  bool sent = false;
  for (const bool waitingToo : {false, true}) {
    if (waitingToo && (sent || !evenWaiting)) break;
    for (const auto& link : links_) {
      if (!link->ordersOwed || !link->proved || (link->waiting && !waitingToo)) continue;
      QWebSocket* socket = link->socket;
      if (!socket || socket->bytesToWrite() > kBacklogBytes) continue;  // its turn comes when it drains
      link->ordersOwed = false;
      sendOrders(*link);
      sent = true;
      if (one) break;
    }
  }
  if (!ordersOwed()) latestOrders_.reset();  // a long day's list is not kept once every link has it
}

void LanServer::sendOrders(Link& link) {
  QElapsedTimer t;
  t.start();
  QWebSocket* socket = link.socket;
  const OrderList& list = *latestOrders_;
  if (socket && socket->state() == QAbstractSocket::ConnectedState) {
    // The frames are made once and the same bytes written to every link, under the WebSocket layer between its own
    // whole frames (it writes each message whole, on this thread), instead of each link's own copies of the list.
    if (link.tcp && socket->outgoingFrameSize() == quint64(list.frameBytes)) {
      if (!list.frames)
        list.frames = std::make_unique<SharedFrames>(serverTextFrames(list.bytes(), list.frameBytes));
      const QByteArray& frames = list.frames->bytes();
      // Straight to the connection only while nothing of its own waits to be written before the list; what it does
      // not take now goes at once into the connection's own buffer, before anything else can be written to it.
      const qint64 handed = frames.size() >= kLarge && link.tcp->bytesToWrite() == 0
                                ? list.frames->handTo(link.tcp->socketDescriptor())
                                : 0;
      if (handed == 0)
        link.tcp->write(frames);
      else if (handed < frames.size())
        link.tcp->write(frames.constData() + handed, frames.size() - handed);
      // Handed to the system here, so that the time it takes counts in the pace of the lists.
      link.tcp->flush();
    } else {
      sendUtf8(link, list.bytes());
    }
  }
  listNs_ += t.nsecsElapsed();
}

void LanServer::broadcastOrders(std::string utf8) {
  // Each link is owed the newest list only: an older one not yet sent to it is dropped for this one.
  bool any = false;
  quint64 frameBytes = 0;
  for (const auto& link : links_) {
    if (!link->proved) continue;
    link->ordersOwed = any = true;
    if (frameBytes == 0 && link->socket) frameBytes = link->socket->outgoingFrameSize();
  }
  if (!any) {
    latestOrders_.reset();
    return;
  }
  const bool small = qsizetype(utf8.size()) < kLarge;
  latestOrders_ = std::make_shared<OrderList>(OrderList{std::move(utf8), {}, qint64(frameBytes)});
  if (small) deliverOrders(false);
  if (ordersOwed() && !outgoingTimer_->isActive()) outgoingTimer_->start();
}

void LanServer::broadcastText(const QString& text) {
  std::vector<QPointer<QWebSocket>> admitted;
  for (const auto& link : links_)
    if (link->proved) admitted.emplace_back(link->socket);
  if (admitted.empty()) return;
  // Nothing overtakes an order list still owed to a link: while one is, this goes behind it.
  if (outgoing_.empty() && text.size() < kLarge && !ordersOwed()) {
    for (const auto& s : admitted) sendText(s, text);
    return;
  }
  outgoing_.push_back(Outgoing{text, std::move(admitted)});
  if (!outgoingTimer_->isActive()) outgoingTimer_->start();
}

void LanServer::sendQueued() {
  // Orders waiting for the end of their turn go first: they are written down and answered before another large
  // copy is written out (the turn's end starts this again), one copy going out after each turn whatever comes.
  const bool afterTurn = std::exchange(copyDue_, false);
  if (!incoming_.empty() && !afterTurn) return;
  // One link per turn: whatever arrived meanwhile is handled first.
  while (!outgoing_.empty()) {
    Outgoing& front = outgoing_.front();
    if (front.to.empty()) {
      outgoing_.pop_front();
      continue;
    }
    QPointer<QWebSocket> socket = front.to.back();
    front.to.pop_back();
    if (Link* link = socket ? linkOf(socket) : nullptr) {
      if (link->ordersOwed && latestOrders_ && socket->bytesToWrite() <= kBacklogBytes) {
        link->ordersOwed = false;  // the list made before this broadcast goes first
        sendOrders(*link);
      }
      sendText(socket, front.text);
      break;
    }
  }
  while (!outgoing_.empty() && outgoing_.front().to.empty()) outgoing_.pop_front();
  // And the newest order list to one more link that owes it (one per turn: orders arriving meanwhile go first).
  deliverOrders(true, afterTurn);
  bool more = !outgoing_.empty();
  for (const auto& link : links_)
    if (link->ordersOwed && link->proved && !link->waiting && link->socket &&
        link->socket->bytesToWrite() <= kBacklogBytes)
      more = true;  // a link that waits for its answer is started again by the turn's end
  if (more) outgoingTimer_->start();
}

void LanServer::broadcast(const Json& message) {
  try {
    broadcastText(QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
  } catch (const std::exception& e) {
    if (!broadcastFailed_) say(QStringLiteral("could not send a message to the screens: ") + QString::fromUtf8(e.what()));
    broadcastFailed_ = true;  // told once
  }
}

// ---- messages ----------------------------------------------------------------------------------------------------

bool LanServer::onMessage(QWebSocket* socket, const QByteArray& text, bool held) {
  Link* link = linkOf(socket);
  if (!link) return true;
  link->spoke = true;
  // Frames are handled in turns, at most `framesPerTurn` of one link in each: past its share, or behind frames of
  // its own still held, a frame waits for a later turn, in the order it came.
  if (!held && (!link->held.empty() || link->handled >= settings_.framesPerTurn)) {
    link->held.push_back(text);
    turnSoon();
    return true;
  }
  Frame frame = readFrame(text, settings_.frame);
  const QString type = frame.fault == FrameFault::none ? jr::textOr(frame.message, {"type"}) : QString();
  // While an order of this link is being written down, its next messages wait for the answer, in the order they
  // came; more orders straight after it join the same writing (one sync for all, each answered in turn).
  if (link->waiting && !(link->proved && type == QLatin1String("order"))) {
    if (held) return false;  // it stays where it is
    link->held.push_back(text);
    return true;
  }
  ++link->handled;
  if (frame.fault != FrameFault::none) {
    logOnce(*link, QStringLiteral("frame:%1").arg(static_cast<int>(frame.fault)),
            who(*link) + QStringLiteral(" sent ") + QString::fromLatin1(frameFaultText(frame.fault)) +
                QStringLiteral(" — ignoring it (and any more like it)"));
    return true;
  }
  Json& m = frame.message;
  try {
    if (type == QLatin1String("beat")) {
      send(socket, Json{{"type", "beat"}});
      return true;
    }
    if (type == QLatin1String("hello")) {
      hello(*link, m);
      return true;
    }
    if (!link->proved) {
      logOnce(*link, QStringLiteral("unproved"),
              who(*link) + QStringLiteral(" sent \"") + shortText(type) +
                  QStringLiteral("\" before it proved it belongs to this shop — ignoring it"));
      return true;
    }
    if (type == QLatin1String("order"))
      order(*link, m);
    else if (type == QLatin1String("menuAck"))
      link->menuVersion = jr::textOr(m, {"version"});
    else if (type == QLatin1String("recapList") || type == QLatin1String("recapPayloads")) {
      if (answerHook_) answerHook_(socket, m);
    } else if (!host_.message(socket, type, m, link->name))
      logOnce(*link, QStringLiteral("type:") + type,
              who(*link) + QStringLiteral(" sent a message of a type this hub does not take (\"") + shortText(type) +
                  QStringLiteral("\") — ignoring it"));
  } catch (const JsonError& e) {
    if (Link* still = linkOf(socket))
      logOnce(*still, QStringLiteral("read:") + type + QString::fromUtf8(e.what()),
              who(*still) + QStringLiteral(" sent a \"") + shortText(type) +
                  QStringLiteral("\" this hub cannot read (") + QString::fromUtf8(e.what()) +
                  QStringLiteral(") — ignoring it"));
  } catch (const std::exception& e) {
    say(QStringLiteral("could not handle \"") + shortText(type) + QStringLiteral("\" from ") +
        (linkOf(socket) ? who(*linkOf(socket)) : QStringLiteral("a screen")) + QStringLiteral(": ") +
        QString::fromUtf8(e.what()));
  }
  return true;
}

bool LanServer::proves(const Link& link, const Json& m) const {
  if (branchKey_.isEmpty()) return false;
  const QString nonce = jr::textOr(m, {"nonce"});
  if (link.nonceSpent || nonce.isEmpty() || !sameInConstantTime(nonce, link.nonce)) return false;
  if (clock_.nowMs() >= link.nonceExpiresMs) return false;
  const QString expected = signature(branchKey_, jr::textOr(m, {"branch"}), jr::textOr(m, {"id"}), link.nonce);
  return sameInConstantTime(jr::textOr(m, {"sig"}), expected);
}

void LanServer::hello(Link& link, const Json& m) {
  QWebSocket* socket = link.socket;
  const QString branch = trimmedText(m, {"branch"});
  if (!branch.isEmpty() && branchId_ && branch != *branchId_) {
    send(socket, Json{{"type", "refused"}, {"reason", "wrong-branch"}});
    close(socket, QStringLiteral("it belongs to ") + branch + QStringLiteral(" and dialled ") + *branchId_);
    return;
  }
  link.name = trimmedText(m, {"name"});
  link.role = trimmedText(m, {"role"});
  link.station = trimmedText(m, {"station"});
  link.id = trimmedText(m, {"id"});
  if (!link.proved) {
    if (!proves(link, m)) {
      send(socket, Json{{"type", "refused"}, {"reason", "not-on-roster"}});
      close(socket, QStringLiteral("it did not prove that it belongs to this shop"));
      return;
    }
    link.proved = true;
    link.nonceSpent = true;
  }
  const std::unique_ptr<OrderListSlices> list = host_.startList();
  list->writeSlice(std::numeric_limits<std::size_t>::max());
  sendUtf8(link, QByteArray::fromStdString(list->text));
  link.ordersOwed = false;  // an older list still owed to this link would undo the one just sent
  host_.joined(socket);
  say(who(link) + QStringLiteral(" joined — %1 attached").arg(links_.size()));
}

// ---- beacon ------------------------------------------------------------------------------------------------------

void LanServer::startBeacon() {
  beaconSocket_ = new QUdpSocket(this);
  if (!beaconSocket_->bind(QHostAddress::AnyIPv4, 0)) {
    const QString why = beaconSocket_->errorString();
    throw std::runtime_error("could not open the beacon socket: " + ss(why));
  }
  beaconSocket_->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
  if (settings_.beaconTargets) {
    beaconTargets_ = *settings_.beaconTargets;
  } else {
    QStringList addresses;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
      if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal()) continue;
      addresses << a.toString();
    }
    beaconTargets_ = broadcastsFor(addresses);
  }
  say(QStringLiteral("shouting on ") + beaconTargets_.join(QStringLiteral(", ")));
  beaconPayload_ = beaconText(branch_, port(), branchId_);
  beaconTimer_ = new QTimer(this);
  beaconTimer_->setInterval(settings_.beaconIntervalMs);
  connect(beaconTimer_, &QTimer::timeout, this, &LanServer::shout);
  shout();
  beaconTimer_->start();
}

void LanServer::shout() {
  if (!beaconSocket_) return;
  for (const QString& target : beaconTargets_) {
    const QHostAddress address(target);
    if (address.isNull()) continue;
    beaconSocket_->writeDatagram(beaconPayload_, address, settings_.beaconPort);
  }
}


// ---- turns -------------------------------------------------------------------------------------------------------

bool LanServer::holdsOrder(const QString& id) const {
  return std::any_of(incoming_.begin(), incoming_.end(), [&](const Incoming& i) { return i.order.id == id; });
}

void LanServer::order(Link& link, Json& m) {
  QWebSocket* socket = link.socket;
  const QString id = jr::textOr(m, {"clientOrderId", "cid"});
  if (id.isEmpty()) {
    send(socket, Json{{"type", "nack"}, {"reason", "no order id"}});
    return;
  }
  // An order taken before is answered at once; one of an earlier trading day is looked for in the journal when
  // the turn's orders are written down (a look-up of its own here would cost every new order a read of the file).
  if (std::optional<Json> again = host_.takenAlready(id)) {
    send(socket, *again);
    return;
  }
  Json payload = Json::object();
  if (m.contains("payload") && !m["payload"].is_null()) {
    if (!m["payload"].is_object()) throw JsonError("\"payload\" is not a map");
    payload = std::move(m["payload"]);
  } else if (m.contains("order") && !m["order"].is_null()) {
    if (!m["order"].is_object()) throw JsonError("\"order\" is not a map");
    payload = std::move(m["order"]);
  }
  // A screen that does not price its orders (the kiosk) sends the amount beside them: the day's figures count it.
  if (const Json* total = jr::field(m, "total");
      total && total->is_number() && std::isfinite(total->get<double>()) && total->get<double>() >= 0) {
    const Json* own = jr::field(payload, "totalAmount");
    if (!own || !own->is_number()) payload["totalAmount"] = total->get<double>();
  }
  host_.prepare(payload);
  // Taken here, it would be in no day but this hub's while the screens follow the acting one. One another hub
  // handed on is taken here: two tills that both think the other acts would hand it to and fro.
  if (link.role != QLatin1String("hub") && host_.handsOrdersOn()) {
    runDetached(handOn(QPointer<QWebSocket>(socket), id, std::move(payload)), [log = log_](const QString& failure) {
      if (log) log(QStringLiteral("an order could not be handed on to the acting hub: ") + failure);
    });
    return;
  }
  const bool repeat = holdsOrder(id);
  incoming_.push_back(
      Incoming{socket, ArrivedOrder{id, std::move(payload), link.name.isEmpty() ? link.address : link.name, repeat}});
  link.waiting = true;
  turnSoon();
}

QCoro::Task<> LanServer::handOn(QPointer<QWebSocket> socket, QString id, Json payload) {
  const Json answer = co_await scope_(host_.handOn(std::move(id), std::move(payload)));
  if (socket && linkOf(socket)) send(socket, answer);
}

void LanServer::turnSoon() {
  if (!stopped_ && !turnTimer_->isActive()) turnTimer_->start();
}

void LanServer::commitOrders() {
  // Orders of other links that are already on their way join the turn: it ends once two passes of the event loop
  // in a row have brought no new order (a link's bytes are read in one pass and its frames handled in the next), so
  // that the orders many tills send at the same moment share one commit and one sync, while a lone order waits for
  // two quick passes only, and for at most `gatherMs` in all.
  if (!incoming_.empty() && gatherPasses_ == 0) gatheringSince_.start();
  if (!incoming_.empty() && gatherPasses_ < kMostGatherPasses && gatheringSince_.elapsed() < settings_.gatherMs) {
    if (incoming_.size() > gathered_) {
      gathered_ = incoming_.size();
      quietPasses_ = 0;
    } else {
      ++quietPasses_;
    }
    if (quietPasses_ < kQuietPasses) {
      ++gatherPasses_;
      turnTimer_->start();
      return;
    }
  }
  gathered_ = 0;
  gatherPasses_ = 0;
  quietPasses_ = 0;
  std::vector<Incoming> batch = std::move(incoming_);
  incoming_.clear();
  if (!batch.empty()) answer(batch);
  nextTurn();
  // What waited for the orders goes on: at least one copy before the next turn's orders, so that a steady stream of
  // orders never keeps the screens' copies waiting.
  copyDue_ = true;
  if (!stopped_ && (!outgoing_.empty() || ordersOwed()) && !outgoingTimer_->isActive()) outgoingTimer_->start();
  if (!stopped_ && std::exchange(listAfterTurn_, false)) {
    sliceDue_ = true;
    ordersTimer_->start(0);
  }
}

void LanServer::answer(std::vector<Incoming>& batch) {
  std::vector<ArrivedOrder> orders;
  orders.reserve(batch.size());
  for (Incoming& in : batch) orders.push_back(std::move(in.order));
  host_.takeOrders(orders, [this, &batch](std::size_t i, const Json& reply) {
    Link* link = batch[i].socket ? linkOf(batch[i].socket) : nullptr;
    if (!link) return;
    QWebSocket* socket = link->socket;
    if (!sendSmall(*link, reply)) send(socket, reply);
    // An acknowledgement goes out before the rest of the order's road.
    if (jr::textOr(reply, {"type"}) == QLatin1String("ack") && !jr::trueOnly(reply, {"again"}) && socket->isValid())
      socket->flush();
  });
}

void LanServer::nextTurn() {
  if (stopped_) return;
  // Every order of the turn has been answered: the links that waited go on with the messages they sent meanwhile,
  // each link at most its share of the new turn, so that a long backlog of one is taken over many turns while the
  // others' new messages are taken in each.
  std::vector<QPointer<QWebSocket>> queued;
  for (const auto& link : links_) {
    link->waiting = false;
    link->handled = 0;
    if (!link->held.empty()) queued.emplace_back(link->socket);
  }
  bool more = false;
  for (const auto& socket : queued) {
    Link* link = socket ? linkOf(socket) : nullptr;
    while (link && !link->held.empty() && link->handled < settings_.framesPerTurn) {
      const QByteArray text = link->held.front();
      if (!onMessage(socket, text, true)) break;  // it waits for an order taken from before it
      link = socket ? linkOf(socket) : nullptr;
      if (link) link->held.pop_front();
    }
    if (link && !link->held.empty()) more = true;
  }
  if (more || !incoming_.empty()) turnSoon();
}

void LanServer::scheduleOrders() {
  // Orders taken in one pass of the event loop share one broadcast, sent after their acknowledgements; and a list
  // goes out at most every `ordersEveryMs` (the first at once), so that a steady stream of orders is not slowed
  // by a whole list made and sent for each.
  // A day so long that its list takes a while to make and hand out waits a few times as long, so that lists never
  // take more than a small share of the hub's time.
  if (making_) {
    remake_ = true;  // the list on its way may have missed it: another follows
    return;
  }
  if (ordersTimer_->isActive()) return;
  // The cost is the last whole list's (the newest may still be on its way to the links, its cost not yet all in).
  const qint64 cost = std::max(listNs_, lastListNs_);
  const qint64 every = std::max<qint64>(settings_.ordersEveryMs, 4 * (cost / 1'000'000));
  const qint64 since = ordersSentAt_.isValid() ? ordersSentAt_.elapsed() : std::numeric_limits<qint64>::max();
  ordersTimer_->start(since >= every ? 0 : int(every - since));
}

void LanServer::flushOrders() {
  if (stopped_) return;
  // Orders waiting for the end of their turn go first: the list is made (a slice of it written out) once they have
  // been written down and answered, when the turn's end starts this again; one slice after each turn whatever comes,
  // so that a steady stream of orders never keeps the list from being made.
  const bool due = std::exchange(sliceDue_, false);
  if (!incoming_.empty() && !due) {
    listAfterTurn_ = true;
    return;
  }
  // A long day's list is written out a slice per turn, so that the orders that arrive meanwhile are taken and
  // answered between the slices; it goes out once it is whole.
  constexpr std::size_t kSliceBytes = 512 * 1024;
  QElapsedTimer slice;
  slice.start();
  if (!making_) {
    making_ = host_.startList();
    ordersSentAt_.start();
    lastListNs_ = listNs_;
    listNs_ = 0;
  }
  const bool whole = making_->writeSlice(kSliceBytes);
  listNs_ += slice.nsecsElapsed();
  if (!whole) {
    ordersTimer_->start(0);
    return;
  }
  const std::unique_ptr<OrderListSlices> made = std::move(making_);
  broadcastOrders(std::move(made->text));  // the links it is handed to add their time
  if (std::exchange(remake_, false)) scheduleOrders();
}

}  // namespace tavrin::lan
