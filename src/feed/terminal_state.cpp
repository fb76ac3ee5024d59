// The live order feed: the parts made and wired, the load, the settings chosen on the device, and the names the
// screens and the role app use, each handed to the part that does the job.
#include "feed/terminal_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "printing/station_printers.h"
#include "feed/feed_hosting.h"
#include "feed/feed_kitchen.h"
#include "feed/feed_lan_queue.h"
#include "feed/feed_memory.h"
#include "feed/feed_merge.h"
#include "feed/feed_panel.h"
#include "feed/feed_payments.h"
#include "feed/feed_sources.h"
#include "feed/feed_standby.h"
#include "feed/feed_status.h"
#include "session/device_session.h"

#include <exception>

namespace tavrin {

namespace {

const QString kOrder = QStringLiteral("order");

}  // namespace

// The parts share the one context `c_` and reach each other through it. Its pointers to them are
// filled only once all of them exist, so no part may use another from its own constructor.
TerminalState::TerminalState(FeedServices services, FeedLinks links, FeedOptions options, QObject* parent)
    : QObject(parent),
      c_(*this, services, std::move(links), std::move(options)),
      sources_(std::make_unique<FeedSources>(c_)),
      hosting_(std::make_unique<FeedHosting>(c_)),
      merge_(std::make_unique<FeedMerge>(c_)),
      kitchen_(std::make_unique<FeedKitchen>(c_)),
      status_(std::make_unique<FeedStatus>(c_)),
      payments_(std::make_unique<FeedPayments>(c_)),
      panel_(std::make_unique<FeedPanel>(c_)) {
  // Plain pointers for the parts' use; the unique pointers of this object stay the owners.
  c_.sources = sources_.get();
  c_.hosting = hosting_.get();
  c_.merge = merge_.get();
  c_.kitchen = kitchen_.get();
  c_.status = status_.get();
  c_.payments = payments_.get();
  c_.panel = panel_.get();
  // The first listener of the feed's own signal: its groups are told before anyone else hears of the change.
  groups_ = std::make_unique<NotifyGroups>(*this);
  connect(this, &TerminalState::changed, this, [this] { groups_->refresh(); });
}

// Runs while the parts still exist, since members go only after this body. A dispose called
// earlier makes this one do nothing.
TerminalState::~TerminalState() {
  dispose();
}

// Kept, not owned, and may be null: toggleOwnRollWide checks before use.
void TerminalState::setPrinters(StationPrinters* printers) { c_.printers = printers; }

// --- load ---------------------------------------------------------------------------------------------------------

QCoro::Task<> TerminalState::load(DeviceSession& session) {
  // The order matters: the shared context is filled from the session and the preferences, then the
  // parts load, then listeners are told, and polling and hosting start last. Nothing in here
  // waits, so the whole load is done when the call returns.
  Preferences& prefs = c_.s.prefs;
  c_.s.memory.load();

  // A second load must first let go of the earlier session; otherwise its changes would still
  // reach hosting, or the same session would report each change twice.
  if (sessionConnection_) disconnect(sessionConnection_);
  // Only the address is kept, so the session has to outlive its use by the feed.
  c_.session = &session;
  sessionConnection_ = connect(&session, &DeviceSession::changed, hosting_.get(), &FeedHosting::onSessionChanged);

  c_.deviceToken = session.fields().deviceToken;
  // An empty token counts as none, so later checks need only ask whether there is one.
  if (c_.deviceToken && c_.deviceToken->isEmpty()) c_.deviceToken.reset();
  c_.deviceName = session.deviceName();
  c_.branchName = session.branchName();
  c_.station = session.station();

  // A till that has never stored a choice prints.
  c_.printerEnabled = prefs.getBool(kPrinterEnabledKey).value_or(true);

  // Carries a bell choice from the preferences over to the session's settings. The key is removed
  // afterwards, or each start would put the old choice back over a newer one.
  if (const auto bell = prefs.getBool(kBellEnabledKey)) {
    session.settings().setBellHere(*bell);
    prefs.remove(kBellEnabledKey);
  }
  // Read after the move above, so that a choice just carried over can count.
  c_.bellOn = session.bell();

  c_.showProducts = prefs.getBool(kShowProductsKey).value_or(true);
  c_.loaded = true;

  // The console's layout is a default that staff can override on the till until the console
  // changes it. Say the console said "list" and staff chose "grid": while the console still says
  // "list", the till keeps "grid". Once the console differs from the value remembered, its layout
  // wins and replaces the choice. A first start has nothing remembered and so takes the console's
  // layout.
  const QString console = session.ordersAsList() ? QStringLiteral("list") : QStringLiteral("grid");
  if (prefs.getString(kConsoleLayoutKey).value_or(QString()) == console) {
    const QString chosen = prefs.getString(kLayoutKey).value_or(console);
    // A stored text that is neither layout falls back to the console's.
    c_.layout = (chosen == QLatin1String("list") || chosen == QLatin1String("grid")) ? chosen : console;
  } else {
    c_.layout = console;
    prefs.setString(kLayoutKey, console);
    // Remembered beside the choice, so the next load can tell a change on the console from a
    // choice made here.
    prefs.setString(kConsoleLayoutKey, console);
  }

  c_.feed = prefs.getString(kFeedKey).value_or(QStringLiteral("lan-online"));
  // A stored empty text gets the same default as a missing one.
  if (c_.feed.isEmpty()) c_.feed = QStringLiteral("lan-online");

  // The parts load after the context's fields are set and before the notify below, so listeners do
  // not see a half-loaded feed.
  hosting_->load(session);
  status_->load();
  kitchen_->loadDesigns();
  merge_->load();

  // Started but not waited for: a slow fetch of the designs does not hold up the load.
  c_.spawn(kitchen_->syncPrintTemplate(), "fetching the ticket designs");
  c_.notify();

  // Without a token the till has loaded its settings and stored state, but this load starts no
  // polling, cloud events or hosting.
  if (c_.deviceToken) {
    sources_->startPolling();
    sources_->startCloudEvents();
    hosting_->start();
  }
  co_return;
}

void TerminalState::dispose() {
  // Makes a second call harmless; the destructor relies on it after an explicit dispose.
  if (c_.disposed) return;
  // Set before the parts stop, so that anything a stop sets off already finds the feed disposed.
  c_.disposed = true;
  // The session may live on, and its next change must not reach a hosting part that has been
  // stopped.
  if (sessionConnection_) disconnect(sessionConnection_);
  sources_->stop();
  hosting_->stop();
  kitchen_->dispose();
  c_.s.memory.alive(true);
}

// --- settings --------------------------------------------------------------------------------------------------------

void TerminalState::setView(const QString& view) {
  // Choosing the view already shown causes neither a notify nor a refresh.
  if (view == c_.view) return;
  c_.view = view;
  // Screens hear of the new view at once, before the refresh brings its orders. The view is not
  // written to the preferences.
  c_.notify();
  c_.spawnRefresh();
}

void TerminalState::setLayout(const QString& layout) {
  if (layout == c_.layout) return;
  c_.layout = layout;
  // Only the till's own choice is stored. The remembered console layout stays as it is, which lets
  // load keep this choice until the console changes. The text is not checked here; load does that
  // at the next start.
  c_.s.prefs.setString(kLayoutKey, layout);
  c_.notify();
}

QCoro::Task<> TerminalState::setPrinterEnabled(bool on) {
  c_.printerEnabled = on;
  // Stored on every call, even when the value is the same, and read back by load.
  c_.s.prefs.setBool(kPrinterEnabledKey, on);
  c_.notify();
  co_return;
}

QCoro::Task<> TerminalState::setBellEnabled(bool on) {
  c_.spawn(c_.bell->ring(1, false), "ringing the bell");
  c_.bellOn = on;
  // The choice goes to the session's settings, where load also puts a bell choice found in the
  // preferences. Before a session is loaded it lasts only in memory, and load then replaces it.
  if (c_.session) c_.session->settings().setBellHere(on);
  c_.notify();
  co_return;
}

QCoro::Task<> TerminalState::setShowProducts(bool on) {
  c_.showProducts = on;
  // Before load has run the choice is not stored, and load then sets the value from the
  // preferences; an early call cannot overwrite what was saved.
  if (c_.loaded) c_.s.prefs.setBool(kShowProductsKey, on);
  c_.notify();
  co_return;
}

QCoro::Task<> TerminalState::setFeedMode(QString feed) {
  // The mode already in use leaves the link alone and writes no log line.
  if (feed == c_.feed) co_return;
  // Set before the link is synced, so that hosting decides by the new mode.
  c_.feed = feed;
  c_.s.prefs.setString(kFeedKey, feed);
  c_.s.log.add(kOrder, QStringLiteral("this till now reads the day from ") + feed);
  co_await scope_(hosting_->syncLanClient());
  // Told only after the wait, so listeners that ask about the link see it as the sync left it.
  c_.notify();
}

QCoro::Task<> TerminalState::toggleOwnRollWide() {
  // Without printers only the notify remains. A list that cannot be saved is logged and goes no
  // further, so the caller's task does not fail for it.
  if (c_.printers) {
    try {
      c_.printers->setIntegratedWide(!c_.printers->integratedWide());
    } catch (const std::exception& e) {
      c_.s.log.add(QStringLiteral("print"), QStringLiteral("The printer list could not be saved"),
                   QString::fromUtf8(e.what()), LogLevel::warn);
    }
  }
  // Sent after a failure too, so the screens show whatever width the printers now hold.
  c_.notify();
  co_return;
}

// --- the parts' names ------------------------------------------------------------------------------------------------

void TerminalState::setHubMenuHook(std::function<void(const Json&)> hook) {
  // Hooks are moved into the part that calls them; nothing is kept here, so setting one again goes
  // straight to that part.
  hosting_->setHubMenuHook(std::move(hook));
}
void TerminalState::setHubGoneHook(std::function<void()> hook) { hosting_->setHubGoneHook(std::move(hook)); }
void TerminalState::setReservationsHook(std::function<void()> hook) {
  sources_->setReservationsHook(std::move(hook));
}
void TerminalState::setMenuChangedHook(std::function<void()> hook) {
  sources_->setMenuChangedHook(std::move(hook));
}
void TerminalState::setActiveListHook(std::function<void(const QList<Order>&)> hook) {
  sources_->setActiveListHook(std::move(hook));
}

void TerminalState::startPolling() { sources_->startPolling(); }
void TerminalState::onTick() { sources_->onTick(); }
int TerminalState::tickDivisor() const { return sources_->tickDivisor(); }
// Returns the part's own task instead of waiting for it here: whoever awaits this awaits the part,
// and its result or exception comes through unchanged. The other task methods that only forward do
// the same.
QCoro::Task<> TerminalState::refresh() { return sources_->refresh(); }
void TerminalState::onCloudEvent(const Json& event) { sources_->onCloudEvent(event); }
void TerminalState::onCloudConnection(bool live) { sources_->onCloudConnection(live); }
bool TerminalState::cloudLive() const { return sources_->cloudLive(); }
int TerminalState::ticks() const { return sources_->ticks(); }
int TerminalState::lastLiveCount() const { return sources_->lastLiveCount(); }

bool TerminalState::usesLan() const { return hosting_->usesLan(); }
bool TerminalState::isLanActive() const { return hosting_->isLanActive(); }
bool TerminalState::roomHasGoneQuiet() const { return hosting_->roomHasGoneQuiet(); }
lan::MasterClient* TerminalState::hubClient() const { return hosting_->hubClient(); }
lan::LanHub* TerminalState::hub() const { return hosting_->hub(); }
QCoro::Task<> TerminalState::syncLanClient() { return hosting_->syncLanClient(); }
void TerminalState::hubTookOrder(const QString& clientOrderId) { hosting_->hubTookOrder(clientOrderId); }
void TerminalState::onHubMessage(const Json& message) { hosting_->onHubMessage(message); }
void TerminalState::onHubConnection(bool up) { hosting_->onHubConnection(up); }
bool TerminalState::hosting() const { return hosting_->hosting(); }
bool TerminalState::lanConnected() const { return hosting_->lanConnected(); }
// A reference into the part, not a copy: it must not outlive the feed, and a caller that needs the
// list across a change or a wait should copy it.
const QList<RoomScreen>& TerminalState::roomScreens() const { return hosting_->roomScreens(); }
const QSet<QString>& TerminalState::lanQueueCids() const { return hosting_->lanQueueCids(); }
void TerminalState::pushMenuToRoom(const Json& menu) { hosting_->pushMenuToRoom(menu); }
bool TerminalState::masterRunning() const { return hosting_->masterRunning(); }
std::vector<lan::RoomPeer> TerminalState::masterClientList() const { return hosting_->masterClientList(); }
// Counted from the list at each call, so there is no separate counter to keep in step.
int TerminalState::masterClients() const { return int(hosting_->masterClientList().size()); }
const QString& TerminalState::publishedPrinters() const { return hosting_->publishedPrinters(); }
QCoro::Task<> TerminalState::publishLanAddress() { return hosting_->publishLanAddress(); }
QCoro::Task<> TerminalState::publishPrinters() { return hosting_->publishPrinters(); }
QCoro::Task<> TerminalState::syncMasterFromSession() { return hosting_->syncMasterFromSession(); }
void TerminalState::onLanOrder(const Json& payload, const QString& clientOrderId) {
  // The LAN queue and the standby belong to hosting and are reached only through it; `c_` gets no
  // pointer to them in the constructor.
  hosting_->lanQueue().onLanOrder(payload, clientOrderId);
}
QCoro::Task<> TerminalState::drainLanQueue(bool force) { return hosting_->lanQueue().drain(force); }
// The live queue by reference, so its contents can change as orders arrive or are delivered.
const std::vector<Json>& TerminalState::lanQueue() const { return hosting_->lanQueue().entries(); }
QCoro::Task<> TerminalState::syncPeerLink() { return hosting_->standby().syncPeerLink(); }
lan::MasterClient* TerminalState::peerLink() const { return hosting_->standby().peerLink(); }
// Also a reference; copy the mirror before waiting on anything that may change it.
const Json& TerminalState::mirrored() const { return hosting_->standby().mirrored(); }
bool TerminalState::reconciling() const { return hosting_->standby().reconciling(); }
QCoro::Task<> TerminalState::reconcileAfterTakeover() { return hosting_->standby().reconcileAfterTakeover(); }

// The list is taken by value and moved on, so the merge has its own and the caller's may change
// meanwhile.
QCoro::Task<> TerminalState::applyOrders(QList<Order> list) { return merge_->applyOrders(std::move(list)); }
QList<Order> TerminalState::keepTheNewerStatus(const QList<Order>& list) { return merge_->keepTheNewerStatus(list); }
void TerminalState::webArrivalsSeen() { merge_->webArrivalsSeen(); }
bool TerminalState::primed() const { return merge_->primed(); }
const QDateTime& TerminalState::startedAt() const { return merge_->startedAt(); }
QList<Order> TerminalState::webArrivals() const { return merge_->webArrivals(); }
// Builds the whole list to count it; a caller that needs both should fetch the list once.
int TerminalState::webArrivalCount() const { return int(merge_->webArrivals().size()); }
int TerminalState::newestCopyCount() const { return merge_->newestCopyCount(); }

QString TerminalState::ticketKind() const { return kitchen_->ticketKind(); }
Receipt TerminalState::ticketFor(const Order& order, bool tallIsWide) const {
  return kitchen_->ticketFor(order, tallIsWide);
}
std::optional<Json> TerminalState::getTemplateBlocks() const { return kitchen_->getTemplateBlocks(); }
// The order is the task's own copy, so the board may replace its orders while the ticket prints.
QCoro::Task<PrintResult> TerminalState::printKitchen(Order order) { return kitchen_->printKitchen(std::move(order)); }
QCoro::Task<> TerminalState::syncPrintTemplate() { return kitchen_->syncPrintTemplate(); }
QCoro::Task<PrintResult> TerminalState::printRuler() { return kitchen_->printRuler(); }
bool TerminalState::printQueueIdle() const { return kitchen_->printQueueIdle(); }
const Json& TerminalState::printTemplates() const { return kitchen_->printTemplates(); }
// Empty while no version is known.
const std::optional<QString>& TerminalState::printTemplateVersion() const { return kitchen_->printTemplateVersion(); }

// All three values are moved into the status part, which also holds the queues that the calls
// below read.
QCoro::Task<> TerminalState::setStatus(Order order, QString status, StatusChange change) {
  return status_->setStatus(std::move(order), std::move(status), std::move(change));
}
QCoro::Task<> TerminalState::drainStatusQueue() { return status_->drainStatusQueue(); }
std::vector<Json> TerminalState::deadLetters() const { return status_->deadLetters(); }
// This queue, the hub's and the dead letters come back as copies, unlike the LAN queue: a caller
// may keep one, but it does not follow later changes.
std::vector<Json> TerminalState::statusQueue() const { return status_->statusQueue(); }
std::vector<Json> TerminalState::hubStatusQueue() const { return status_->hubStatusQueue(); }
int TerminalState::statusQueueCount() const { return int(status_->statusQueue().size()); }
int TerminalState::deadLetterCount() const { return int(status_->deadLetters().size()); }
bool TerminalState::statusDraining() const { return status_->statusDraining(); }

QCoro::Task<> TerminalState::payOrder(Order order, QString method, std::optional<QString> discountReason,
                                      double discount, double serviceCharge) {
  // Amounts are passed on unchanged; nothing is checked or rounded at this level.
  return payments_->payOrder(std::move(order), std::move(method), std::move(discountReason), discount,
                             serviceCharge);
}
// The result may be none, so the caller has to check before using the order.
QCoro::Task<std::optional<Order>> TerminalState::changeService(Order order, std::optional<QString> by, bool toTable,
                                                               QString tableNumber, std::optional<QString> reason) {
  return payments_->changeService(std::move(order), std::move(by), toTable, std::move(tableNumber),
                                  std::move(reason));
}
QCoro::Task<> TerminalState::recordRefundByHand(QString orderId, double amount) {
  return payments_->recordRefundByHand(std::move(orderId), amount);
}
QCoro::Task<TerminalResult> TerminalState::refundCardById(QString orderId, QString orderRef,
                                                          std::function<bool()> cancelRequested,
                                                          std::function<void(const QString&)> onStatus,
                                                          SignatureQuestion askSignature, double amount) {
  // The callbacks are moved along and may be called while the refund runs, so whatever they
  // capture must live until the task has finished.
  return payments_->refundCardById(std::move(orderId), std::move(orderRef), std::move(cancelRequested),
                                   std::move(onStatus), std::move(askSignature), amount);
}

QCoro::Task<> TerminalState::handleDiag(QString action) { return panel_->handleDiag(std::move(action)); }
// The job is handed over whole, and the answer is the panel's own.
QCoro::Task<bool> TerminalState::acceptPrintJobs(Json job) { return panel_->acceptPrintJobs(std::move(job)); }

}  // namespace tavrin
