/*
 * Holds what a signage screen shows: the menu, the held call, the board numbers and the advert
 * slides. `load` must come first: it takes the session's settings, shows the kept bootstrap and,
 * given a device token, starts two timed HTTP requests and the hub link. Answers pass through
 * `signage_rules` into the members, and `changed` tells the screen to read them again. Hub
 * messages bring no data in here; they only start the same requests sooner. `dispose` stops the
 * timers, the waiting tasks and the link.
 */
#include "roles/signage/signage_state.h"

#include "core/domain/brand.h"
#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/lan_session.h"
#include "net/http_client.h"
#include "session/device_session.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

namespace {

const QString kSignage = QStringLiteral("signage");
const QString kShell = QStringLiteral("shell");

// The client is a by-value parameter, so the coroutine's frame owns it until `stop` has finished,
// even when the state that held it is already gone.
QCoro::Task<> stopLink(std::unique_ptr<lan::MasterClient> client) {
  if (client) co_await client->stop();
}

// A bootstrap read on a worker: the kept form to store and what it gives; none when it is not one.
struct ReadBootstrap {
  Json kept;
  signage_rules::BootstrapView view;
};

// Runs on a worker thread, so it works from its argument alone and touches no member. One item the
// menu reader refuses makes the whole text count as unreadable, and the menu already held stays.
std::optional<ReadBootstrap> readBootstrapText(const QByteArray& text) {
  std::optional<Json> json = jr::parse(std::string_view(text.constData(), std::size_t(text.size())));
  if (!json || !json->is_object()) return std::nullopt;
  try {
    // The view is read from the stripped form, so the form that gets stored is the very one that
    // has just proved readable.
    ReadBootstrap r{signage_rules::keptBootstrap(std::move(*json)), {}};
    r.view = signage_rules::readBootstrap(r.kept);
    return r;
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

Json identityOf(const QString& name) { return Json{{"name", jr::ss(name)}, {"role", "signage"}, {"station", ""}}; }

}  // namespace

SignageState::SignageState(SignageServices services, SignageOptions options, QObject* parent)
    : QObject(parent), s_(services), o_(std::move(options)) {
  bootstrapTimer_.setInterval(o_.bootstrapEveryMs);
  callsTimer_.setInterval(o_.callsEveryMs);
  connect(&bootstrapTimer_, &QTimer::timeout, this,
          [this] { runDetached(refresh(), &s_.log, kSignage, QStringLiteral("refreshing the signage menu")); });
  connect(&callsTimer_, &QTimer::timeout, this,
          [this] { runDetached(refreshCalls(), &s_.log, kSignage, QStringLiteral("polling the signage call")); });
}

SignageState::~SignageState() { dispose(); }

// After `dispose` no more `changed` goes out, so a late task cannot make the screen read a state
// that is being taken down.
void SignageState::notify() {
  if (!disposed_) Q_EMIT changed();
}

// These are starting values: a board answer may replace them, and `readBoard` gets them as the
// last ones to fall back on.
void SignageState::takeSlot(DeviceSession& session) {
  numbers_.slot = session.slot();
  numbers_.slotCount = session.slotCount();
}

void SignageState::copySession(DeviceSession& session) {
  branchName_ = session.branchName();
  slides_ = session.fields().slides;
  dwellSeconds_ = session.dwellSeconds();
  fitSetting_ = session.slideFit();
}

QCoro::Task<> SignageState::load(DeviceSession& session) {
  session_ = &session;
  deviceToken_ = session.fields().deviceToken;
  deviceName_ = session.deviceName();
  copySession(session);
  takeSlot(session);

  // The bootstrap kept from the last run; one that cannot be read is let go. (The waits stand at the top of the
  // body, outside any block holding locals: the compiler's coroutines destroy such locals twice.)
  const Json* stored = s_.prefs.value(kBootstrapKey);
  // Noted now because the branch that needs it runs after a wait, and the pointer into the
  // preferences is not used across one.
  const bool present = stored != nullptr;
  QByteArray text;
  if (stored && stored->is_string()) text = QByteArray::fromStdString(stored->get<std::string>());
  std::optional<ReadBootstrap> read;
  QFuture<std::optional<ReadBootstrap>> reading;
  // An empty, oversized or non-string value skips the worker and leaves `read` empty, so with
  // `present` true it ends in the removal below.
  const bool readable = !text.isEmpty() && text.size() <= o_.maxBootstrapBytes;
  if (readable) reading = QtConcurrent::run(&readBootstrapText, text);
  if (readable) read = co_await scope_(reading);
  if (read) {
    apply(read->view);
  } else if (present) {
    s_.prefs.remove(kBootstrapKey);
    s_.log.add(kSignage, QStringLiteral("The kept signage menu could not be read — removed"), std::nullopt,
               LogLevel::warn);
  }
  notify();

  // The state may have been disposed of during the wait, and then nothing may start. Without a
  // token no request is sent and the kept menu is what shows.
  if (!deviceToken_ || disposed_) co_return;
  // Asked for at once, since a QTimer first fires after a full interval: with the default 600,000
  // ms the first refresh would otherwise come after ten minutes.
  runDetached(refresh(), &s_.log, kSignage, QStringLiteral("refreshing the signage menu"));
  bootstrapTimer_.start();
  runDetached(refreshCalls(), &s_.log, kSignage, QStringLiteral("polling the signage call"));
  callsTimer_.start();
  runDetached(initHubLink(), &s_.log, kSignage, QStringLiteral("starting the signage hub link"));
}

void SignageState::applySession(DeviceSession& session) {
  if (disposed_) return;
  // The shop's hub moved (the standby acts as the hub now): the link follows it.
  if (const std::optional<QString> master = session.masterUrl(); hubClient_ && master)
    runDetached(followHub(*master), &s_.log, kSignage, QStringLiteral("following the shop's hub"));
  takeSlot(session);
  const QString name = session.deviceName();
  if (!name.isEmpty() && name != deviceName_) {
    deviceName_ = name;
    if (hubClient_) hubClient_->introduce(identityOf(name));
  } else {
    deviceName_ = name;
  }
  copySession(session);
  notify();
}

// A missing name or currency keeps the one held, but the items are replaced as a whole, so an
// empty list clears the menu.
void SignageState::apply(const signage_rules::BootstrapView& view) {
  if (view.branchName) branchName_ = *view.branchName;
  if (view.currency) currency_ = *view.currency;
  menuItems_ = view.items;
}

QCoro::Task<> SignageState::refresh() {
  if (!deviceToken_ || !session_ || disposed_) co_return;
  // Tickets number the refreshes in the order they were asked for. If 1 and 2 are both out and 2
  // is applied first, `refreshApplied_` is 2 and the answer to 1 is dropped; if 2 fails,
  // `refreshApplied_` stays 0 and 1 still counts.
  const quint64 ticket = ++refreshAsked_;
  HttpRequest request;
  request.url = QUrl(session_->config().apiBase() + QStringLiteral("/api/device/bootstrap"));
  request.headers = {{"x-device-token", deviceToken_->toUtf8()}};
  request.timeoutMs = o_.bootstrapTimeoutMs;
  // A count, not a flag, because refreshes overlap: `loading` stays true until the last one ends.
  // A failed request also runs on to the decrement instead of returning early.
  ++loadingCount_;
  notify();
  HttpResponse answer;
  try {
    answer = co_await scope_(s_.http.send(std::move(request)));
  } catch (const std::exception&) {
    answer.status = 0;  // no answer: the last menu stays
  }
  std::optional<ReadBootstrap> read;
  QFuture<std::optional<ReadBootstrap>> reading;
  const bool readable = answer.status == 200 && answer.body.size() <= o_.maxBootstrapBytes;
  if (readable) reading = QtConcurrent::run(&readBootstrapText, answer.body);
  if (readable) read = co_await scope_(reading);
  // Only an answer newer than the one applied counts.
  if (read && ticket > refreshApplied_) {
    refreshApplied_ = ticket;
    apply(read->view);
    s_.prefs.setString(kBootstrapKey, QString::fromStdString(read->kept.dump()));
  }
  --loadingCount_;
  notify();
}

QCoro::Task<> SignageState::refreshCalls() {
  if (!deviceToken_ || !session_ || disposed_) co_return;
  const quint64 ticket = ++callsAsked_;
  HttpRequest request;
  request.url = QUrl(session_->config().apiBase() + QStringLiteral("/api/device/signage-board"));
  request.headers = {{"x-device-token", deviceToken_->toUtf8()}};
  request.timeoutMs = o_.callsTimeoutMs;
  HttpResponse answer;
  try {
    answer = co_await scope_(s_.http.send(std::move(request)));
  } catch (const std::exception&) {
    co_return;  // no answer: the last call stays
  }
  if (answer.status != 200 || answer.body.size() > o_.maxBoardBytes) co_return;
  const std::optional<Json> json =
      jr::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())), jr::kPeerLimits);
  if (!json || !json->is_object()) co_return;
  // An answer to an older poll than one already applied says nothing new.
  if (ticket <= callsApplied_) co_return;
  callsApplied_ = ticket;

  // The signature is taken before and after the change, so a poll that finds the same call in the
  // same state sends no `changed`.
  const QString before = mine_ ? mine_->signature() : QString();
  signage_rules::BoardView board = signage_rules::readBoard(*json, numbers_);
  if (board.mineRead) mine_ = std::move(board.mine);
  numbers_ = board.numbers;
  const QString after = mine_ ? mine_->signature() : QString();
  // The signature holds number and status, so a call whose status changes counts again. The set is
  // emptied once it passes 400 entries, which bounds its memory while `callsSeen_` goes on
  // counting.
  if (!after.isEmpty() && !seenCalls_.contains(after)) {
    seenCalls_.insert(after);
    ++callsSeen_;
    if (seenCalls_.size() > signage_rules::kMaxSeenCalls) seenCalls_.clear();
  }
  if (after != before) notify();
}

QCoro::Task<> SignageState::initHubLink() {
  if (!session_) co_return;
  try {
    co_await scope_(session_->ensureBranchKey());
  } catch (const std::exception&) {
    // Without a key the link still finds the hub; the hub decides.
  }
  if (!session_ || !s_.lan) co_return;
  if (hubClient_) runDetached(stopLink(std::move(hubClient_)), &s_.log, kSignage, QStringLiteral("stopping the hub link"));
  std::optional<Json> identity;
  if (!deviceName_.isEmpty()) identity = identityOf(deviceName_);
  // The link can outlive this object while `stopLink` finishes it, so its callbacks hold a
  // QPointer, which turns null, instead of a plain `this`.
  const QPointer<SignageState> weak(this);
  hubClient_ = std::make_unique<lan::MasterClient>(
      identity,
      [weak](const Json& m) {
        if (weak) weak->onHubMessage(m);
      },
      [weak](bool up) {
        if (weak) weak->onHubConnection(up);
      },
      s_.log, s_.clock, *s_.lan, s_.channels, lan::MasterClient::BusyFn{}, o_.hubTimings);
  hubClient_->setBranch(session_->fields().branchKey, session_->branchSubdomain());
  lan::MasterClient* client = hubClient_.get();
  co_await scope_(client->start(session_->masterUrl()));
  // `dispose` may have moved the link out while it was starting, so the member is tested again.
  if (identity && hubClient_) hubClient_->introduce(*identity);
}

QCoro::Task<> SignageState::followHub(QString url) {
  if (hubClient_) co_await scope_(hubClient_->retarget(std::move(url)));
}

void SignageState::onHubMessage(const Json& message) {
  if (disposed_) return;
  const QString type = jr::textOr(message, {"type"});
  if (type == QLatin1String("orders"))
    runDetached(refreshCalls(), &s_.log, kSignage, QStringLiteral("polling the signage call"));
  else if (type == QLatin1String("signageUpdate") || type == QLatin1String("menuUpdate"))
    runDetached(refresh(), &s_.log, kSignage, QStringLiteral("refreshing the signage menu"));
}

void SignageState::onHubConnection(bool up) {
  if (disposed_ || up == hubConnected_) return;
  hubConnected_ = up;
  notify();
}

void SignageState::dispose() {
  if (disposed_) return;
  // Set before the link is stopped, because its stopping reports once more and the handlers must
  // then find the flag.
  disposed_ = true;
  bootstrapTimer_.stop();
  callsTimer_.stop();
  scope_.close();
  if (hubClient_) runDetached(stopLink(std::move(hubClient_)), &s_.log, kSignage, QStringLiteral("stopping the hub link"));
}

std::vector<AdvertSlide> SignageState::advertSlides() const {
  static const Brand kDefault;
  return signage_rules::advertSlides(slides_, menuItems_, s_.brand ? s_.brand->brand() : kDefault, dwellSeconds_);
}

QString SignageState::fit() const {
  // A setting other than "contain" gives "cover", the empty one included.
  return fitSetting_ == QLatin1String("contain") ? QStringLiteral("contain") : QStringLiteral("cover");
}

namespace {

QVariantMap itemForScreens(const MenuItem& item) {
  QVariantMap m;
  m.insert(QStringLiteral("id"), item.id);
  m.insert(QStringLiteral("name"), item.name);
  m.insert(QStringLiteral("price"), item.price);
  if (item.wasPrice) m.insert(QStringLiteral("wasPrice"), *item.wasPrice);
  return m;
}

}  // namespace

QVariantList SignageState::slidesForScreens() const {
  QVariantList out;
  for (const AdvertSlide& s : advertSlides()) {
    QVariantMap m;
    m.insert(QStringLiteral("url"), s.url);
    m.insert(QStringLiteral("key"), s.key());
    m.insert(QStringLiteral("dwellMs"), s.dwellSeconds * 1000);
    // A slide without an item carries an invalid QVariant, which QML sees as undefined.
    m.insert(QStringLiteral("item"), s.item ? QVariant(itemForScreens(*s.item)) : QVariant());
    out << m;
  }
  return out;
}

QVariantMap SignageState::mineForScreens() const {
  if (!mine_) return {};
  QVariantMap m;
  m.insert(QStringLiteral("orderNumber"), mine_->orderNumber);
  m.insert(QStringLiteral("callNumber"), mine_->callNumber());
  m.insert(QStringLiteral("status"), mine_->status);
  m.insert(QStringLiteral("ready"), mine_->ready);
  m.insert(QStringLiteral("signature"), mine_->signature());
  return m;
}

QVariantMap SignageState::heldItemForScreens() const {
  const MenuItem* item = heldItem();
  return item ? itemForScreens(*item) : QVariantMap{};
}

double SignageState::blinkLeftMs() const {
  if (!mine_ || !mine_->blinking(numbers_.blinkSeconds, s_.clock.now())) return 0;
  const qint64 since = mine_->readyAt->msecsTo(s_.clock.now());
  // With 60 seconds and a call ready 45 seconds ago, 60,000 - 45,000 leaves 15,000 ms. A ready
  // time ahead of the clock counts as zero elapsed, so the result never exceeds the full 60,000.
  return double(std::max<qint64>(0, qint64(numbers_.blinkSeconds) * 1000 - std::max<qint64>(0, since)));
}

QString SignageState::money(double amount) const { return format::money(amount, currency_); }

void SignageState::noteLongPress(const QString& what) {
  if (what == QLatin1String("askCode"))
    s_.log.add(kShell, QStringLiteral("Signage: the long press asked for the venue code before the device setup"));
  else if (what == QLatin1String("setupAfterCode"))
    s_.log.add(kShell, QStringLiteral("Signage: the venue code was right; the device setup opened"));
  else
    s_.log.add(kShell, QStringLiteral("Signage: the long press opened the device setup"));
}

}  // namespace tavrin
