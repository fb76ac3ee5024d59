// The live room map's state.
#include "roles/terminal/board/live_map_state.h"

#include "core/platform/tasks.h"
#include "feed/terminal_state.h"

#include <QUrl>

namespace tavrin::board {

namespace {

// Gathers what the map draws from two sources, the feed's changes and the cloud's room answer, and
// both end in `rebuild`. That compares the present orders, screens and sync time with what the
// last build remembered, and turns the differences into pulses and flashes. The frame ticker then
// ages the pulses and asks for a new drawing. `opened` starts the timers and `closed` stops them
// with the memory kept, while `dispose` ends everything for good.
const QString kRoomPath = QStringLiteral("/api/device/room");
constexpr int kRoomTimeoutMs = 12000;
// Must agree with the 4000 ms over which `live_map::flashStrength` fades, or flashes would be cut
// short or kept on at strength 0.
constexpr qint64 kFlashMs = 4000;
constexpr qint64 kLostMinutes = 60;

QString textOf(const std::function<QString()>& f) { return f ? f() : QString(); }

// The request for the cloud's room; made outside the coroutine.
HttpRequest roomRequest(const QString& base, const QString& token) {
  HttpRequest request;
  request.method = "GET";
  request.url = QUrl(base + kRoomPath);
  request.headers = {{QByteArrayLiteral("x-device-token"), token.toUtf8()}};
  request.timeoutMs = kRoomTimeoutMs;
  return request;
}

}  // namespace

LiveMapState::LiveMapState(LiveMapServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)), feed_(&s_.feed) {
  ticker_.setInterval(s_.frameMs);
  ticker_.setTimerType(Qt::PreciseTimer);
  connect(&ticker_, &QTimer::timeout, this, &LiveMapState::onFrame);
  reload_.setInterval(s_.reloadMs);
  connect(&reload_, &QTimer::timeout, this, &LiveMapState::reloadRoom);
  // Changes are passed over while the map is hidden; `opened` catches up with a build of its own.
  feedConnection_ = connect(feed_.data(), &TerminalState::changed, this, [this] {
    if (shown_) rebuild();
  });
}

LiveMapState::~LiveMapState() { dispose(); }

void LiveMapState::dispose() {
  if (disposed_) return;
  // Set first, so that `opened`, `reloadRoom` and `rebuild` do nothing from here on. The
  // destructor calls this again, which the check above makes harmless.
  disposed_ = true;
  shown_ = false;
  ticker_.stop();
  reload_.stop();
  disconnect(feedConnection_);
  scope_.close();
}

void LiveMapState::opened() {
  if (disposed_ || shown_) return;
  // Must be set before the room is loaded, because `loadRoom` drops an answer that comes while the
  // map is not shown.
  shown_ = true;
  reload_.start();
  ticker_.start();
  // Builds from what is known at once; the cloud's answer brings a second build later.
  rebuild();
  reloadRoom();
}

void LiveMapState::reloadRoom() {
  if (disposed_) return;
  runDetached(loadRoom(), s_.log, QStringLiteral("lan"), QStringLiteral("reading the room"));
}

// A request under way is not stopped here; its answer is dropped by the `shown_` check in
// `loadRoom`.
void LiveMapState::closed() {
  shown_ = false;
  ticker_.stop();
  reload_.stop();
}

QCoro::Task<> LiveMapState::loadRoom() {
  const std::optional<QString> token = s_.token ? s_.token() : std::nullopt;
  if (!token || token->isEmpty() || disposed_) co_return;
  // A local of the coroutine, so the request lives on while the send is awaited.
  const HttpRequest request = roomRequest(textOf(s_.apiBase), *token);
  HttpClient& http = s_.http;
  HttpResponse answer;
  try {
    answer = co_await scope_(http.send(request));
  } catch (const std::exception&) {
    co_return;  // best effort: the previous room stays
  }
  // Asked again after the wait, since the map may have been closed or disposed of meanwhile.
  if (answer.status != 200 || !shown_) co_return;
  const jr::Parsed parsed = jr::read(std::string_view(answer.body.constData(), std::size_t(answer.body.size())),
                                     jr::kPeerLimits);
  if (!parsed.json) {
    // Logged once in the life of this state, so a reload every 30 s does not fill the log. An
    // answer that is not JSON at all is passed over silently.
    if (parsed.refusal != jr::Refusal::notJson && !refusalLogged_ && s_.log) {
      refusalLogged_ = true;
      s_.log->add(QStringLiteral("lan"), QStringLiteral("the room's answer was not read"), jr::refusalText(parsed),
                  LogLevel::warn);
    }
    co_return;
  }
  std::optional<QList<RoomScreen>> room = live_map::roomFromAnswer(*parsed.json);
  if (!room) co_return;
  cloudRoom_ = std::move(*room);
  rebuild();
}

QList<RoomScreen> LiveMapState::room() const {
  // The feed's list wins whenever it holds a screen; the cloud's is the fallback and may come from
  // an earlier load.
  if (feed_ && !feed_->roomScreens().isEmpty()) return feed_->roomScreens();
  return cloudRoom_;
}

void LiveMapState::rebuild() {
  if (disposed_ || !feed_) return;
  const QList<RoomScreen> current = room();
  noteArrivals(feed_->orders());
  noteRoom(current);
  // Only a sync time not noted yet sends a pulse, so builds caused by an order or the cloud's
  // answer add none.
  if (feed_->lastSync() && feed_->lastSync() != lastUpdate_) {
    lastUpdate_ = feed_->lastSync();
    if (primed_) pulses_.push_back({live_map::kCloud, s_.clock.nowMs(), QString()});
  }
  inProgress_ = 0;
  for (const Order& o : feed_->orders())
    if (o.status == QLatin1String("received") || o.status == QLatin1String("accepted") ||
        o.status == QLatin1String("preparing"))
      ++inProgress_;
  // `changed` refreshes the bound properties, and `frame` has the map drawn without waiting for
  // the next tick.
  Q_EMIT changed();
  Q_EMIT frame();
}

void LiveMapState::see(const QString& key) {
  seen_.insert(key);
  seenOrder_.push_back(key);
  // The set answers look-ups and the deque remembers the age of the keys, so both must change
  // together. A forgotten key counts as new if its order is still listed, so the limit has to stay
  // above the number of orders the feed holds at once.
  while (seenOrder_.size() > std::size_t(kSeenLimit)) {
    seen_.remove(seenOrder_.front());
    seenOrder_.pop_front();
  }
}

void LiveMapState::noteArrivals(const QList<Order>& orders) {
  const qint64 now = s_.clock.nowMs();
  for (const Order& o : orders) {
    const QString key = live_map::arrivalKey(o);
    if (seen_.contains(key)) continue;
    see(key);
    // The first pass only learns the keys of the orders already there.
    if (!primed_) continue;
    pulses_.push_back({live_map::kArrival, now, live_map::arrivalCaption(o)});
    // Starts half a second later: until then its age is negative, so `pulseAt` gives nothing and
    // `onFrame` keeps it.
    pulses_.push_back({live_map::kPassedOn, now + 500, QString()});
    if (o.paymentStatus == QLatin1String("paid")) pulses_.push_back({live_map::kPaid, now, QString()});
  }
  primed_ = true;
}

void LiveMapState::noteRoom(const QList<RoomScreen>& room) {
  const QDateTime now = s_.clock.now();
  QSet<QString> names;
  // Screens are told apart by name alone, so two of the same name count as one.
  for (const RoomScreen& r : room) names.insert(r.name);
  if (!lastRoom_.isEmpty() || primed_) {
    QSet<QString> before;
    for (const RoomScreen& r : lastRoom_) before.insert(r.name);
    for (const QString& name : names)
      if (!before.contains(name)) {
        // Replaces an earlier flash of the same name, so a screen that is soon back flashes as
        // joined.
        flashes_.insert(name, Flash{now, true});
        lost_.remove(name);
      }
    for (const RoomScreen& r : lastRoom_)
      if (!names.contains(r.name)) {
        flashes_.insert(r.name, Flash{now, false});
        lost_.insert(r.name, Lost{now, r.role.isEmpty() ? QStringLiteral("kiosk") : r.role});
      }
  }
  // Only after both comparisons, which need the previous room.
  lastRoom_ = room;
  // Counted in whole minutes: at 60 min 59 s the screen still stands, at 61 min it goes.
  for (auto it = lost_.begin(); it != lost_.end();)
    it = it->lost.secsTo(now) / 60 > kLostMinutes ? lost_.erase(it) : std::next(it);
  for (auto it = flashes_.begin(); it != flashes_.end();)
    it = it->at.msecsTo(now) > kFlashMs ? flashes_.erase(it) : std::next(it);
}

void LiveMapState::onFrame() {
  const qint64 now = s_.clock.nowMs();
  // Strictly older than the life, in step with `pulseAt`, which still answers at exactly 2000 ms.
  std::erase_if(pulses_, [now](const live_map::Pulse& p) { return now - p.startAtMs > live_map::kPulseLifeMs; });
  Q_EMIT frame();
}

bool LiveMapState::lanConnected() const { return feed_ && feed_->lanConnected(); }

QString LiveMapState::barTitle() const {
  if (lanConnected()) return QStringLiteral("Room connected");
  if (room().isEmpty()) return QStringLiteral("No room");
  return QStringLiteral("Not on the shop network");
}

QString LiveMapState::barCounts() const {
  int kiosks = 0;
  const QList<RoomScreen> r = room();
  for (const RoomScreen& s : r)
    if (s.role == QLatin1String("kiosk")) ++kiosks;
  // The second number includes the kiosks: two kiosks and three other screens read "2 kiosks · 5
  // screens".
  return QString::number(kiosks) + QStringLiteral(" kiosks · ") + QString::number(r.size()) +
         QStringLiteral(" screens");
}

QString LiveMapState::barOrders() const {
  return inProgress_ > 0 ? QString::number(inProgress_) + QStringLiteral(" on the way")
                         : QStringLiteral("nothing waiting");
}

live_map::CardMachine LiveMapState::cardMachine() const {
  return live_map::cardMachine(s_.tenders ? s_.tenders() : QStringList(), textOf(s_.terminalId));
}

// True when the feed names no screens and the list shown is therefore the cloud's.
bool LiveMapState::cloudOnly() const { return feed_ && feed_->roomScreens().isEmpty() && !room().isEmpty(); }

bool LiveMapState::cloudReachable() const { return feed_ && !feed_->offline(); }

}  // namespace tavrin::board
