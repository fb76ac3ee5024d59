/*
 * Keeps one WebSocket link to a hub going and carries JSON messages over it. An address comes from
 * start, retarget or a beacon datagram; dial opens the socket, stores it in socket_ and wires its
 * signals, and onFrame then handles welcomes, refusals and order answers here and passes other
 * messages to the owner. A link that fails or ends by itself goes through onDisconnected, which
 * reports it and arms redialTimer_; onRedial picks the next address until stopped_ is set. Signals
 * of a socket being let go are cut from this object first, so an old socket cannot disturb the
 * state of a new one.
 */
#include "lan/master_client.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/tasks.h"
#include "lan/lan_session.h"
#include "lan/lan_wire.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QWebSocket>

#include <limits>

namespace tavrin::lan {

using jr::ss;

namespace {

QTimer* makeTimer(QObject* parent, bool singleShot) {
  auto* t = new QTimer(parent);
  t->setSingleShot(singleShot);
  return t;
}

// The replace handler puts a substitute character where text is not valid UTF-8; the default
// handler would throw and the whole message would be lost.
std::string dumpOf(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// Only builds and wires the timers. Nothing dials and stopped_ stays true until start runs. The
// log, clock and registry are held by reference, so they must outlive this object.
MasterClient::MasterClient(std::optional<Json> identity, MessageFn onMessage, ConnectionFn onConnection, DevLog& devLog,
                           const Clock& clock, LanRegistry& registry, NativeChannels* channels, BusyFn busyWhy,
                           Timings timings, QObject* parent)
    : QObject(parent),
      identity_(std::move(identity)),
      onMessage_(std::move(onMessage)),
      onConnection_(std::move(onConnection)),
      log_(devLog),
      clock_(clock),
      registry_(registry),
      channels_(channels),
      busyWhy_(std::move(busyWhy)),
      t_(timings) {
  redialTimer_ = makeTimer(this, true);
  connect(redialTimer_, &QTimer::timeout, this, &MasterClient::onRedial);
  beatTimer_ = makeTimer(this, false);
  connect(beatTimer_, &QTimer::timeout, this, &MasterClient::onBeat);
  helloTimer_ = makeTimer(this, true);
  // Covers a hub that sends no welcome. The timer starts when a dial succeeds, and both sayHello
  // and forgetSocket stop it.
  connect(helloTimer_, &QTimer::timeout, this, [this] {
    if (!socket_ || helloSaid_) return;
    if (canSign()) {
      // An unsigned hello would be refused and lock this screen out for five minutes: wait for the welcome and
      // its nonce instead, and sign.
      log(QStringLiteral("no welcome after three seconds - waiting for it to sign the hello"), std::nullopt, 1);
      return;
    }
    log(QStringLiteral("no welcome after three seconds - saying hello unheard"), std::nullopt, 1);
    sayHello(true);
  });
  pingTimer_ = makeTimer(this, false);
  connect(pingTimer_, &QTimer::timeout, this, &MasterClient::onPing);
  loopTimer_ = makeTimer(this, false);
  connect(loopTimer_, &QTimer::timeout, this, &MasterClient::onLoopTick);
}

MasterClient::~MasterClient() {
  registry_.clearCurrentClient(this);
  if (socket_) {
    // Signals are cut before the abort because abort can emit disconnected, which would run
    // onDisconnected and arm a redial on an object being destroyed.
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
  }
}

// Level 2 is logged as an error, 1 as a warning and any other number as info.
void MasterClient::log(const QString& message, std::optional<QString> detail, int level) const {
  log_.add(QStringLiteral("lan"), message, std::move(detail),
           level == 2   ? LogLevel::error
           : level == 1 ? LogLevel::warn
                        : LogLevel::info);
}

// The state is checked as well as the pointer, since socket_ can still be set while the socket is
// closing.
bool MasterClient::isOpen() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

// The port really bound, which differs from the setting when that is 0 and the system picks one.
quint16 MasterClient::beaconPort() const { return beaconSocket_ ? beaconSocket_->localPort() : 0; }

// The nonce is not asked about here: this can be true before a welcome has come, and
// signedIdentity checks for the nonce itself.
bool MasterClient::canSign() const { return !branchId_.isEmpty() && !branchKey_.isEmpty(); }

// A name of blanks only counts as no name, which keeps dial from connecting.
QString MasterClient::nameOf(const std::optional<Json>& identity) const {
  return identity ? jr::textOr(*identity, {"name"}).trimmed() : QString();
}

void MasterClient::setBranch(const QString& branchKey, const QString& branchId) {
  // Taken before the fields change, so that only the step from unable to able to sign brings the
  // redial forward; a later call with the same key returns below.
  const bool couldSign = canSign();
  if (!branchKey.isEmpty()) branchKey_ = branchKey;
  if (!branchId.isEmpty()) branchId_ = branchId;
  if (couldSign || !canSign() || !refusedUnsigned_ || stopped_ || !refusalPending_) return;
  // The wait was for a hello that could not prove; a signed one can: the first step of the short back-off.
  refusedUnsigned_ = false;
  log(QStringLiteral("the shop's key has come - dialling the hub again"));
  // Starting the running timer again replaces its delay: with the default settings a wait of
  // 300000 ms becomes 1000 ms. The refusal mark stays on, so the end of the refused socket does
  // not change the delay again.
  armRedial(t_.refusalMs.front(), true);
}

// Later fields win: an "id" in the identity replaces the registry's device id, while the branch
// and menu version set here replace those in the identity. The nonce and its signature go in
// together or not at all.
Json MasterClient::signedIdentity() const {
  Json out = Json::object();
  if (!registry_.deviceId.isEmpty()) out["id"] = ss(registry_.deviceId);
  if (identity_ && identity_->is_object())
    for (auto it = identity_->begin(); it != identity_->end(); ++it) out[it.key()] = it.value();
  if (!branchId_.isEmpty()) out["branch"] = ss(branchId_);
  if (const QString menu = registry_.currentMenuVersion(); !menu.isEmpty()) out["menuVersion"] = ss(menu);
  if (canSign() && nonce_ && !nonce_->isEmpty()) {
    out["nonce"] = ss(*nonce_);
    out["sig"] = ss(signature(branchKey_, branchId_, registry_.deviceId, *nonce_));
  }
  return out;
}

// ---- starting and dialling ---------------------------------------------------------------------------------------

QCoro::Task<> MasterClient::start(std::optional<QString> address, std::optional<QString> fallbackUrl,
                                  bool listenBeacon) {
  if (!registry_.dialAllowed()) {
    log(QStringLiteral("not dialling the shop hub — this device has not been paired yet"));
    co_return;
  }
  // The link started last is the process's current one, whose hub this device's payments, receipt marks and
  // statuses go to. A standby's peer link to the acting hub is not: it is introduced as a hub, and what comes over
  // it is kept where it arrives, while the till's own link falls back to its own hub when the acting one goes.
  if (registry_.peerLink() != this) registry_.setCurrentClient(this);
  stopped_ = false;
  // The lateness figures start afresh; otherwise the time spent stopped would count as one very
  // late tick.
  lastTick_ = clock_.monotonicMs();
  worstThisMinute_ = 0;
  ticks_ = 0;
  loopTimer_->start(t_.loopTickMs);
  if (fallbackUrl && !fallbackUrl->isEmpty())
    fallback_ = fallbackUrl;
  else
    fallback_.reset();
  if (channels_) {
    // A failure to take the lock is logged and start goes on, because dialling a known address
    // does not depend on it.
    try {
      channels_->invoke(QStringLiteral("tavrin/printer"), QStringLiteral("multicastLock"), true);
    } catch (const std::exception& e) {
      log_.addLimited(QStringLiteral("lan"), QStringLiteral("the multicast lock could not be taken"),
                      QString::fromUtf8(e.what()));
    }
  }
  // The given address comes first and the fallback stands in for it. With neither, nothing is
  // dialled until a beacon supplies an address.
  if (address && !address->isEmpty()) {
    current_ = *address;
    dialSoon(*address);
  } else if (fallback_) {
    current_ = *fallback_;
    dialSoon(*fallback_);
  }
  if (listenBeacon && !beaconSocket_) {
    auto* udp = new QUdpSocket(this);
    // Sharing the port lets another socket on the same machine listen to the same beacons. A
    // failed bind leaves beaconSocket_ null, so a later start tries again.
    if (udp->bind(QHostAddress::AnyIPv4, t_.beaconPort,
                  QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
      beaconSocket_ = udp;
      connect(udp, &QUdpSocket::readyRead, this, &MasterClient::onBeacon);
      connect(udp, &QUdpSocket::errorOccurred, this,
              [udp](QAbstractSocket::SocketError) { qInfo().noquote() << "cd udp err:" << udp->errorString(); });
      qInfo().noquote() << "CD listening for master beacon on :" + QString::number(t_.beaconPort);
    } else {
      qInfo().noquote() << "CD udp bind failed:" << udp->errorString();
      delete udp;
    }
  }
  co_return;
}

// Lets plain handlers, such as those of the timer and the datagrams, begin a dial without waiting
// for it. The address is passed by value because the coroutine can outlive the caller's string.
void MasterClient::dialSoon(QString address) {
  runDetached(dial(std::move(address)), QPointer<DevLog>(&log_), QStringLiteral("lan"),
              QStringLiteral("dialling the hub"));
}

QCoro::Task<> MasterClient::dial(QString address) {
  // One dial runs at a time, and a second call is dropped rather than queued. The beacon handler
  // and retarget store their address in current_ beforehand, so a later redial still finds it.
  if (stopped_ || dialling_) co_return;
  if (nameOf(identity_).isEmpty()) {
    // The address is put aside until introduce brings a name and dials it.
    held_ = address;
    qInfo().noquote() << "CD not dialling yet — this screen has no name";
    co_return;
  }
  dialling_ = true;
  // A nonce belongs to the welcome of one socket. Kept over, it would let the next hello be signed
  // with an old one.
  nonce_.reset();
  forgetSocket(true);
  // The new socket belongs to this dial until it opens; it is deleted later, never inside its own signal.
  std::unique_ptr<QWebSocket, DeleteLaterPtr> ws(new QWebSocket());
  ws->setMaxAllowedIncomingFrameSize(static_cast<quint64>(t_.maxFrameBytes));
  ws->setMaxAllowedIncomingMessageSize(static_cast<quint64>(t_.maxFrameBytes));
  ws->open(QUrl(address));
  // Other code runs during this wait, so stop may have been called by the time it ends; hence the
  // check of stopped_ before the result is used.
  const bool ok = co_await scope_(OpenWait(ws.get(), t_.dialMs));
  dialling_ = false;
  if (stopped_) co_return;
  if (!ok) {
    qInfo().noquote() << "CD connect failed to" << address + ":" << ws->errorString();
    ws->abort();
    // There is no socket_ to compare with here, so null is passed. The failed flag adds to
    // failures_ and selects the longer redial delay.
    onDisconnected(nullptr, true);
    co_return;
  }
  // Ownership moves from the smart pointer to this object, and forgetSocket sees to the deletion
  // from now on.
  QWebSocket* s = ws.release();
  s->setParent(this);
  socket_ = s;
  connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString& text) { onFrame(s, text); });
  connect(s, &QWebSocket::pong, this, [this, s](quint64, const QByteArray&) {
    if (s == socket_) pingDue_ = false;
  });
  connect(s, &QWebSocket::disconnected, this, [this, s] {
    // A socket that ended without a close frame has no close code.
    const bool frame = s->error() == QAbstractSocket::UnknownSocketError;
    onDisconnected(s, false, frame ? std::optional<int>(closeCodeOf(*s)) : std::nullopt);
  });
  pingDue_ = false;
  pingTimer_->start(t_.pingMs);
  unansweredBeats_ = 0;
  beatTimer_->start(t_.beatMs);
  // No hello on this socket yet, also while the connection report below runs.
  helloSaid_ = false;
  lastTabs_.reset();
  helloSigned_ = false;
  deliverConn(true);
  helloTimer_->start(t_.helloMs);
}

// Lets the socket go without a word to the owner: the disconnect below keeps onDisconnected from
// running, so a caller that wants the loss reported calls deliverConn(false) itself. socket_ is
// cleared first, so nothing called from here on can take the old socket for the live one.
void MasterClient::forgetSocket(bool close, int code, const QString& reason) {
  if (!socket_) return;
  QWebSocket* s = socket_;
  socket_ = nullptr;
  beatTimer_->stop();
  pingTimer_->stop();
  helloTimer_->stop();
  s->disconnect(this);
  if (close && s->state() != QAbstractSocket::UnconnectedState) {
    connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
    closeWith(*s, code, reason);
    // A peer that does not answer the close gets two seconds. The socket is the timer's context,
    // so the call is dropped if the socket has been deleted by then.
    QTimer::singleShot(2000, s, [s] {
      s->abort();
      s->deleteLater();
    });
  } else {
    s->abort();
    s->deleteLater();
  }
}

// ---- frames ------------------------------------------------------------------------------------------------------

void MasterClient::onFrame(QWebSocket* socket, const QString& text) {
  if (socket != socket_) return;
  // Done before parsing: even a frame that cannot be read shows that the hub is alive.
  unansweredBeats_ = 0;
  const Frame frame = readFrame(text.toUtf8(), FrameLimits{t_.maxFrameBytes, 256});
  if (frame.fault != FrameFault::none) return;
  const Json& m = frame.message;
  try {
    const QString type = jr::textOr(m, {"type"});
    if (type == QLatin1String("welcome"))
      onWelcome(m);
    else if (type == QLatin1String("refused"))
      onRefused(m);
    else if (type == QLatin1String("ack"))
      onAnswer(m, true);
    else if (type == QLatin1String("nack"))
      onAnswer(m, false);
    else {
      // Stored before the callbacks run, so a handler that calls lastTabs() already gets this
      // list.
      if (type == QLatin1String("tabs")) lastTabs_ = m;
      if (onMessage_) onMessage_(m);
      emit event(m);
    }
  } catch (const std::exception& e) {
    // A frame the hub sent that cannot be read changes nothing.
  }
}

void MasterClient::onWelcome(const Json& m) {
  // Each welcome replaces the whole set, so abilities of a hub linked earlier do not linger.
  capabilities_.clear();
  if (const Json* can = jr::field(m, "can"); can && can->is_array())
    for (const Json& c : *can) capabilities_.insert(jr::textOf(c));
  QStringList caps(capabilities_.begin(), capabilities_.end());
  caps.sort();
  log(QStringLiteral("the hub takes on"),
      caps.isEmpty() ? QStringLiteral("nothing (an older hub)") : caps.join(QStringLiteral(", ")));
  const QString theirs = trimmedText(m, {"branchId"});
  // Two ids must be known to differ; when either is empty the hub is accepted.
  if (!theirs.isEmpty() && !branchId_.isEmpty() && theirs != branchId_) {
    log(QStringLiteral("left a hub belonging to another shop"),
        QStringLiteral("it is ") + theirs + QStringLiteral(", we are ") + branchId_, 1);
    // Setting stopped_ makes this final until start is called again: later beacons still update
    // current_, but dial returns at once.
    stopped_ = true;
    redialTimer_->stop();
    forgetSocket(true, 4003, QStringLiteral("wrong branch"));
    deliverConn(false);
    return;
  }
  const QString nonce = jr::textOr(m, {"nonce"});
  if (nonce.isEmpty())
    nonce_.reset();
  else
    nonce_ = nonce;
  refusals_ = 0;
  failures_ = 0;
  // The welcome normally triggers the first hello. If one went out unsigned before it, a second,
  // signed one follows; a hello already signed is not repeated.
  if (!helloSaid_)
    sayHello(true);
  else if (!helloSigned_ && canSign() && nonce_)
    sayHello(true);  // the unheard hello could not prove: prove now
  qInfo().noquote() << "CD welcomed by Master LAN Hub (" + jr::textOr(m, {"branch"}) + ") -> Operating as Client/Slave";
  // The owner hears true twice for a welcomed link, once when the socket opens and again here,
  // when the capabilities are known.
  deliverConn(true);
}

// The full form adds the boot fields; introduce uses the short one to pass on a changed name over
// an open link.
void MasterClient::sayHello(bool full) {
  if (!socket_) return;
  helloTimer_->stop();
  helloSaid_ = true;
  Json hello = Json::object();
  hello["type"] = "hello";
  const Json id = signedIdentity();
  for (auto it = id.begin(); it != id.end(); ++it) hello[it.key()] = it.value();
  if (full) {
    hello["bootAt"] = clock_.nowMs();
    hello["willSign"] = true;
  }
  // Read from the message itself, because the key, branch id and nonce must all have been there
  // for a signature. onRefused uses this to tell an unproved hello from a rejected one.
  helloSigned_ = hello.contains("sig");
  send(hello);
}

void MasterClient::onRefused(const Json& m) {
  const QString reason = jr::textOr(m, {"reason"}, QStringLiteral("no reason given"));
  int delay = 0;
  // An unsigned hello may have been turned away only for lack of proof. With a key at hand the
  // retry is quick; without one the long wait begins, and setBranch may cut it short.
  const bool unproved = reason == QLatin1String("not-on-roster") && !helloSigned_;
  if (unproved && canSign()) {
    // The hello went out before the shop's key came; the next one proves.
    log(QStringLiteral("the hub refused a hello sent before the shop's key came; asking again signed"), reason, 1);
    delay = t_.cleanRedialMs;
  } else if (reason == QLatin1String("wrong-branch") || reason == QLatin1String("not-on-roster")) {
    log(QStringLiteral("the hub refused this screen; asking again in five minutes"), reason, 2);
    delay = t_.lockoutMs;
    refusedUnsigned_ = unproved;
  } else {
    refusedUnsigned_ = false;
    ++refusals_;
    log(QStringLiteral("the hub refused this screen; asking again shortly"), reason, 2);
    // With the default table the first refusal in a row gives index 0 and 1000 ms, and the fifth
    // gives min(5, 4) - 1 = 3 and 8000 ms. A welcome sets the count back to zero.
    delay = t_.refusalMs[std::min<std::size_t>(refusals_, t_.refusalMs.size()) - 1];
  }
  // The socket is not closed here. When it ends, onDisconnected finds the mark and the running
  // timer and leaves this delay alone.
  armRedial(delay, true);
  deliverConn(false);
}

void MasterClient::onAnswer(const Json& m, bool ack) {
  const QString id = jr::textOr(m, {"clientOrderId"});
  // Callout and voucher are stored before the waiting order is answered, so the caller of
  // submitOrder can take them as soon as it resumes. They are kept for a late answer too.
  if (const QString callout = jr::textOr(m, {"callout"}); !callout.isEmpty()) callouts_.insert(id, callout);
  if (const QString code = jr::textOr(m, {"voucherCode"}); !code.isEmpty()) {
    vouchers_.insert(id, EarnedVoucher{code, jr::numberOr(m, {"voucherValue"}, 0),
                                       jr::numberOr(m, {"voucherMinSpend"}, 0), jr::textOr(m, {"voucherUntil"})});
  }
  const auto it = waiting_.find(id);
  if (!ack && it != waiting_.end())
    if (const QString reason = jr::textOr(m, {"reason"}); !reason.isEmpty()) refusalOf_.insert(id, reason);
  if (it != waiting_.end()) {
    OneShot<bool> shot = it.value();
    waiting_.erase(it);
    // A false result means nobody was waiting any more, and the answer is then treated as late.
    if (shot.give(ack)) return;
  }
  if (ack)
    log(QStringLiteral("the hub answered after we stopped waiting — it was busy, not gone"),
        QStringLiteral("clientOrderId ") + id);
}

// ---- connection reports, disconnects and redials -----------------------------------------------------------------

void MasterClient::deliverConn(bool up) {
  if (onConnection_) onConnection_(up);
  emit connectivity(up);
  if (up) {
    // The list is moved out first, since a resumed waiter could call waitConnected again and add
    // to the vector during the loop.
    auto waiters = std::move(connectWaiters_);
    connectWaiters_.clear();
    for (auto& w : waiters) w.give(true);
  }
}

// A null socket stands for a dial that did not open. A call for a socket that is no longer the
// current one is ignored, so one link's end is handled once.
void MasterClient::onDisconnected(QWebSocket* socket, bool failed, std::optional<int> closeCode, bool codeKnown) {
  if (socket && socket != socket_) return;
  QString reason;
  if (socket && codeKnown) reason = socket->closeReason();
  const bool hasCode = codeKnown && closeCode.has_value();
  const int code = hasCode ? *closeCode : 0;
  QStringList detail;
  if (hasCode) detail << QStringLiteral("close %1").arg(code);
  if (!reason.isEmpty()) detail << reason;
  detail << QStringLiteral("loop was %1ms late at worst in the last minute").arg(worstLastMinute_);
  if (hasCode && code == 1001)
    log(QStringLiteral("we closed the hub socket ourselves — the answer to our ping was late"),
        detail.join(QStringLiteral(" · ")), 1);
  else
    log(QStringLiteral("the hub socket ended (") + (hasCode ? QString::number(code) : QStringLiteral("no code")) + u')',
        detail.join(QStringLiteral(" · ")));
  forgetSocket(false);
  deliverConn(false);
  // Checked after the report because the owner's callback may have stopped the client.
  if (stopped_) return;
  // Codes 1000 and 1005 count as a clean end and give 600 ms by default; 1006, for example, is a
  // failure and gives 4000 ms. An end without a code is clean too, unless the dial itself failed.
  const bool failure = failed || (hasCode && code != 1000 && code != 1005);
  if (failure) ++failures_;
  if (refusalPending_ && redialTimer_->isActive()) return;  // the retry after a refusal keeps its own delay
  armRedial(failure ? t_.failedRedialMs : t_.cleanRedialMs, false);
}

int MasterClient::lastRedialMs() const { return redialTimer_->interval(); }

// There is one redial timer, so arming it again replaces the pending redial instead of adding
// another.
void MasterClient::armRedial(int delayMs, bool afterRefusal) {
  refusalPending_ = afterRefusal;
  redialTimer_->start(delayMs);
}

void MasterClient::onRedial() {
  const bool afterRefusal = refusalPending_;
  refusalPending_ = false;
  if (stopped_ || socket_) return;
  std::optional<QString> target;
  // After three failures in a row the fallback is dialled, until a welcome or redialNow clears the
  // count. A retry after a refusal stays with current_, as that hub did answer. current_ itself is
  // not changed here.
  if (!afterRefusal && failures_ >= 3 && fallback_)
    target = fallback_;
  else if (current_)
    target = current_;
  else
    target = fallback_;
  if (target) dialSoon(*target);
}

void MasterClient::onBeat() {
  if (!socket_ || stopped_) {
    beatTimer_->stop();
    return;
  }
  // Counted before sending: with the default 10 s, silent beats at 10 s and 20 s still send, and
  // the one at 30 s finds 3 and gives up. Any text frame resets the count in onFrame; a pong does
  // not.
  ++unansweredBeats_;
  if (unansweredBeats_ < 3) {
    Json beat = Json::object();
    beat["type"] = "beat";
    if (busyWhy_)
      if (auto busy = busyWhy_()) beat["busy"] = ss(*busy);
    if (const QString menu = registry_.currentMenuVersion(); !menu.isEmpty()) beat["menuVersion"] = ss(menu);
    send(beat);
    return;
  }
  beatTimer_->stop();
  log(QStringLiteral("the hub has not said anything for thirty seconds — treating it as gone"), std::nullopt, 1);
  QWebSocket* s = socket_;
  s->disconnect(this);
  s->close();
  // No code is known, so this counts as a clean end: the short redial delay applies and failures_
  // does not grow.
  onDisconnected(s, false, std::nullopt, false);
}

void MasterClient::onPing() {
  if (!socket_) {
    pingTimer_->stop();
    return;
  }
  if (pingDue_) {
    // The WebSocket layer's rule: an answer that has not come by the next ping closes the socket as going away.
    QWebSocket* s = socket_;
    s->disconnect(this);
    s->close(QWebSocketProtocol::CloseCodeGoingAway);
    // The code is passed by hand because the signal was cut above. As neither 1000 nor 1005, it
    // counts as a failure.
    onDisconnected(s, false, 1001);
    return;
  }
  pingDue_ = true;
  socket_->ping();
}

void MasterClient::onLoopTick() {
  const std::int64_t now = clock_.monotonicMs();
  // Example: last tick at 10000, now 13500, interval 1000, so the tick is 2500 ms late and above
  // the default warning limit of 2000. A tick that comes early counts as 0.
  const std::int64_t late = std::max<std::int64_t>(0, now - lastTick_ - t_.loopTickMs);
  lastTick_ = now;
  worstThisMinute_ = std::max(worstThisMinute_, late);
  if (++ticks_ < t_.loopTicksPerMinute) return;
  ticks_ = 0;
  // The finished minute's worst value is kept apart, as onDisconnected quotes it when a link ends.
  worstLastMinute_ = worstThisMinute_;
  if (worstLastMinute_ > t_.loopWarnMs)
    log(QStringLiteral("this app blocked its own thread for %1ms — long enough to lose the hub for something that "
                       "was never the network")
            .arg(worstLastMinute_),
        std::nullopt, 1);
  worstThisMinute_ = 0;
}

void MasterClient::onBeacon() {
  // All pending datagrams are read, because readyRead is not emitted again while some are left
  // unread.
  while (beaconSocket_ && beaconSocket_->hasPendingDatagrams()) {
    try {
      const QNetworkDatagram d = beaconSocket_->receiveDatagram(4096);
      const auto beacon = parseBeacon(d.data());
      if (!beacon) continue;
      // An IPv4 address wrapped in IPv6 form is turned back into the plain dotted form, so one
      // sender gives the same text each time.
      bool v4 = false;
      const quint32 ip = d.senderAddress().toIPv4Address(&v4);
      const QString sender = v4 ? QHostAddress(ip).toString() : d.senderAddress().toString();
      if (!beacon->branchId.isEmpty() && !branchId_.isEmpty() && beacon->branchId != branchId_) {
        const QString pair = beacon->branchId + u'|' + sender;
        // Beacons repeat, so each pair of branch and sender is logged once.
        if (!foreignHubs_.contains(pair)) {
          foreignHubs_.insert(pair);
          log(QStringLiteral("ignored a hub belonging to another shop"),
              beacon->branchId + QStringLiteral(" beaconing at ") + sender + QStringLiteral(", we are ") + branchId_,
              1);
        }
        continue;
      }
      // The host is the datagram's sender and only the port comes from its content. current_ is
      // updated even while a link is open, so the next redial goes to the hub heard last.
      current_ = QStringLiteral("ws://") + sender + u':' + beacon->port;
      if (!socket_ && !dialling_ && !redialTimer_->isActive()) dialSoon(*current_);
    } catch (...) {
      // A datagram that cannot be handled is ignored.
    }
  }
}

// ---- operations --------------------------------------------------------------------------------------------------

void MasterClient::introduce(const Json& identity) {
  const QString name = nameOf(identity);
  // Only a new, non-blank name is acted on; an identity that differs in other fields alone is not
  // taken over.
  if (name.isEmpty() || name == nameOf(identity_)) return;
  identity_ = identity;
  if (!socket_) {
    // During a dial nothing more is needed, as the hello sent after it is built from the new
    // identity.
    if (held_ && !stopped_ && !dialling_) {
      const QString address = *held_;
      held_.reset();
      dialSoon(address);
    }
    return;
  }
  sayHello(false);
}

QCoro::Task<> MasterClient::retarget(QString address) {
  if (address.isEmpty() || address == current_.value_or(QString())) co_return;
  // Stored before dialling, so that redials go to the new address even if this attempt fails.
  current_ = address;
  co_await dial(address);
}

QCoro::Task<> MasterClient::redialNow() {
  if (stopped_) co_return;
  redialTimer_->stop();
  refusalPending_ = false;
  failures_ = 0;
  if (socket_) {
    // forgetSocket is silent, so the loss is reported by hand before the new dial.
    forgetSocket(true);
    deliverConn(false);
  }
  if (current_)
    co_await dial(*current_);
  else if (fallback_)
    co_await dial(*fallback_);
}

void MasterClient::send(const Json& message) {
  // Messages are not queued: one sent while the link is down is dropped.
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return;
  try {
    socket_->sendTextMessage(QString::fromStdString(dumpOf(message)));
  } catch (const std::exception& e) {
    log_.addLimited(QStringLiteral("lan"), QStringLiteral("a message could not be sent to the hub"),
                    QString::fromUtf8(e.what()));
  }
}

void MasterClient::sendStatus(const QString& orderId, const QString& status, const StatusFlags& flags) {
  if (!socket_ || orderId.isEmpty()) return;
  Json m = Json::object();
  m["type"] = "status";
  m["orderId"] = ss(orderId);
  m["status"] = ss(status);
  // Extras are added only when set, so a plain status carries just type, orderId and status.
  if (!flags.station.isEmpty()) m["station"] = ss(flags.station);
  if (flags.undo) m["undo"] = true;
  if (flags.allowUnpaid) m["allowUnpaid"] = true;
  if (flags.moneyBack) m["moneyBack"] = true;
  send(m);
}

QCoro::Task<bool> MasterClient::submitOrder(Json payload, QString clientOrderId, std::optional<double> total) {
  if (!isOpen() || clientOrderId.isEmpty()) co_return false;
  // An old reason is removed so that takeRefusal cannot return one from an earlier try.
  refusalOf_.remove(clientOrderId);
  OneShot<bool> shot;
  // Registered before the send, so the answer finds its entry however soon it comes.
  waiting_.insert(clientOrderId, shot);
  Json m = Json::object();
  m["type"] = "order";
  m["clientOrderId"] = ss(clientOrderId);
  m["payload"] = std::move(payload);
  if (total) m["total"] = *total;
  std::string text;
  try {
    text = dumpOf(m);
  } catch (...) {
    waiting_.remove(clientOrderId);
    co_return false;
  }
  if (socket_->sendTextMessage(QString::fromStdString(text)) < 0) {
    waiting_.remove(clientOrderId);
    co_return false;
  }
  std::optional<bool> answer;
  try {
    answer = co_await scope_(shot.wait(t_.ackMs));
  } catch (const OwnerGone&) {
    // The link went while the order waited: for the one who handed it over, not taken, as after no answer.
    co_return false;
  }
  // After a time-out the entry may belong to a newer submission of the same id, which replaced
  // this one; only our own is removed.
  if (auto it = waiting_.find(clientOrderId); it != waiting_.end() && it.value().same(shot)) waiting_.erase(it);
  // True only for an ack: a nack and a time-out both give false.
  co_return answer.value_or(false);
}

QString MasterClient::takeCallout(const QString& clientOrderId) { return callouts_.take(clientOrderId); }

QString MasterClient::takeRefusal(const QString& clientOrderId) { return refusalOf_.take(clientOrderId); }

std::optional<EarnedVoucher> MasterClient::takeVoucher(const QString& clientOrderId) {
  // Checked first because take on a missing key returns a default voucher, which would look like
  // an earned one worth 0.
  if (!vouchers_.contains(clientOrderId)) return std::nullopt;
  return vouchers_.take(clientOrderId);
}

QCoro::Task<bool> MasterClient::waitConnected() {
  if (isOpen()) co_return true;
  OneShot<bool> shot;
  connectWaiters_.push_back(shot);
  std::optional<bool> answer;
  try {
    answer = co_await scope_(shot.wait(t_.connectWaitMs));
  } catch (const OwnerGone&) {
    co_return false;  // the link went meanwhile: not connected, as after the wait ran out
  }
  if (answer) co_return *answer;
  // The wait ran out, so our entry is removed, or the list would keep it until the next
  // connection.
  std::erase_if(connectWaiters_, [&](const OneShot<bool>& w) { return w.same(shot); });
  co_return isOpen();
}

QCoro::Task<> MasterClient::stop() {
  registry_.clearCurrentClient(this);
  // Set before the socket goes, so a dial still waiting ends without taking up its new socket.
  stopped_ = true;
  if (channels_) {
    try {
      channels_->invoke(QStringLiteral("tavrin/printer"), QStringLiteral("multicastLock"), false);
    } catch (const std::exception& e) {
      log_.addLimited(QStringLiteral("lan"), QStringLiteral("the multicast lock could not be let go"),
                      QString::fromUtf8(e.what()));
    }
  }
  redialTimer_->stop();
  refusalPending_ = false;
  beatTimer_->stop();
  loopTimer_->stop();
  helloTimer_->stop();
  pingTimer_->stop();
  if (beaconSocket_) {
    beaconSocket_->close();
    beaconSocket_->deleteLater();
    beaconSocket_ = nullptr;
  }
  // Closes without calling deliverConn, so the owner gets no connection report from stop.
  forgetSocket(true);
  co_return;
}

}  // namespace tavrin::lan
