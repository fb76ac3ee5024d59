/*
 * Runs the kiosk while its role is on: it builds the printers, state, menu sync and slips, joins
 * them, and gives the screens a face over them. Menu data flows from the menu sync into the state
 * and on to the face, which makes maps of it when a screen asks; the screens' calls go back
 * through the face to the state, and placed orders go from the state to the slips. An event filter
 * on the application notes touches and turns reader keys into partner passes or loyalty cards.
 * `onStart` builds in order because later parts borrow earlier ones, and `onStop` lets the
 * printers go last.
 */
#include "roles/kiosk/app/kiosk_role_app.h"

#include "core/domain/scan_codes.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/master_client.h"
#include "printing/station_printers.h"
#include "roles/kiosk/app/kiosk_menu_maps.h"
#include "roles/kiosk/checkout/checkout_link.h"
#include "roles/kiosk/menu/kiosk_menu_sync.h"
#include "roles/kiosk/pay/pay_screen_state.h"
#include "roles/kiosk/screens/kiosk_activity.h"
#include "roles/kiosk/slips/kiosk_slips.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "session/device_session.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariantMap>
#include <QWindow>

#include <algorithm>

namespace tavrin {

using kiosk::KioskState;

namespace {

// What the state's branch details are, from the menu's shop.
kiosk::KioskBranchInfo branchOf(const KioskMenuSync& menu) {
  const kiosk::KioskShop& shop = menu.shop();
  kiosk::KioskBranchInfo b;
  b.deviceName = shop.deviceName;
  b.branchName = shop.branchName;
  b.addressLine = shop.addressLine;
  b.postcode = shop.postcode;
  b.phone = shop.phone;
  b.vatNumber = shop.vatNumber;
  b.subdomain = shop.subdomain;
  b.menuVersion = menu.menuVersion();
  b.imageVersion = menu.imageVersion();
  b.currency = shop.currency;
  b.vatRegistered = shop.vatRegistered;
  b.hasScanner = shop.hasScanner;
  return b;
}

}  // namespace

// --- the screens' view of the state ---

KioskFace::KioskFace(KioskRoleApp& app, QObject* parent) : QObject(parent), app_(app) {}

// Runs on every change of the state, most of which need not touch the menu, so the maps are
// dropped only when a list differs. Without a state both lists count as empty.
void KioskFace::stateChanged() {
  static const QList<MenuItem> noItems;
  static const QList<Category> noCategories;
  const QList<MenuItem>& items = app_.state_ ? app_.state_->items() : noItems;
  const QList<Category>& categories = app_.state_ ? app_.state_->categories() : noCategories;
  // The lists held here keep their data alive, so a list of the state with the same data is the same list.
  const auto same = [](const auto& held, const auto& now) {
    // Compares the address of the data, never the items. A newly built list with equal contents
    // therefore counts as a change, and two empty lists count as the same whatever their
    // addresses.
    return held.size() == now.size() && (now.isEmpty() || held.constData() == now.constData());
  };
  if (!same(shownItems_, items) || !same(shownCategories_, categories)) {
    shownItems_ = items;
    shownCategories_ = categories;
    // The flag and the three caches must be reset together, because `buildMenu` appends to the
    // lists. It has to happen before the signal below, since a screen may read the items while
    // handling it.
    menuBuilt_ = false;
    itemMaps_.clear();
    categoryMaps_.clear();
    itemAt_.clear();
    Q_EMIT menuChanged();
  }
  Q_EMIT changed();
}

// Builds at the first read after a menu change, so several changes with no read between them cost
// one build. The getters that call it are const, hence so is this; what it fills are caches.
void KioskFace::buildMenu() const {
  if (menuBuilt_) return;
  menuBuilt_ = true;
  ++menuBuilds_;
  itemMaps_.reserve(shownItems_.size());
  for (qsizetype i = 0; i < shownItems_.size(); ++i) {
    const MenuItem& item = shownItems_.at(i);
    itemMaps_.push_back(kiosk::itemMap(item));
    // The first item wins when two share an id: for the ids a, b, a the index holds a at 0 and b
    // at 1. The positions refer to `shownItems_`, which is replaced only when this index is
    // cleared too.
    if (!itemAt_.contains(item.id)) itemAt_.insert(item.id, int(i));
  }
  categoryMaps_.reserve(shownCategories_.size());
  for (const Category& category : shownCategories_) categoryMaps_.push_back(kiosk::categoryMap(category));
}

QVariantList KioskFace::items() const {
  buildMenu();
  return itemMaps_;
}

QVariantList KioskFace::categories() const {
  buildMenu();
  return categoryMaps_;
}

// The getters below also answer when there is no state or menu: with 0, false, an empty text,
// "takeaway", "en" or, for a few, the session's own value.
int KioskFace::queuedCount() const { return app_.state_ ? app_.state_->queuedCount() : 0; }
int KioskFace::cartCount() const { return app_.state_ ? app_.state_->cartCount() : 0; }
double KioskFace::cartTotal() const { return app_.state_ ? app_.state_->cartTotal() : 0; }
QString KioskFace::currency() const {
  const QString currency = app_.state_ ? app_.state_->branch().currency : QString();
  // Covers both an absent state and a branch whose currency is still empty.
  return currency.isEmpty() ? QStringLiteral("GBP") : currency;
}
QString KioskFace::dineMode() const {
  return kiosk::dineModeName(app_.state_ ? app_.state_->dineMode() : kiosk::DineMode::takeaway);
}
QString KioskFace::whoLabel() const { return app_.state_ ? app_.state_->discounts().whoLabel() : QString(); }
int KioskFace::payScreensOpen() const { return app_.state_ ? app_.state_->cardSale().payScreensOpen() : 0; }
QString KioskFace::branchName() const {
  // The state's branch name wins; while it is empty, the session's name stands in.
  if (app_.state_ && !app_.state_->branch().branchName.isEmpty()) return app_.state_->branch().branchName;
  return app_.session().branchName();
}
QString KioskFace::firstName() const { return app_.state_ ? app_.state_->discounts().firstName() : QString(); }
QStringList KioskFace::avoidAllergens() const { return app_.state_ ? app_.state_->avoidAllergens() : QStringList{}; }
QString KioskFace::loyaltyCardName() const {
  return app_.state_ ? app_.state_->discounts().loyaltyCardName() : QString();
}
bool KioskFace::rewardReady() const { return app_.state_ && app_.state_->discounts().rewardReady(); }
double KioskFace::voucherAmount() const { return app_.state_ ? app_.state_->discounts().voucherAmount() : 0; }
bool KioskFace::precaching() const { return app_.menu_ && app_.menu_->precaching(); }
double KioskFace::precacheProgress() const { return app_.menu_ ? app_.menu_->precacheProgress() : 0; }
bool KioskFace::isPaired() const { return app_.state_ && app_.state_->isPaired(); }
QString KioskFace::locale() const { return app_.state_ ? app_.state_->locale() : QStringLiteral("en"); }
bool KioskFace::lowered() const { return app_.state_ && app_.state_->lowered(); }
bool KioskFace::loyaltyCardOn() const { return app_.session().loyaltyCard(); }

void KioskFace::setLowered(bool lowered) {
  if (app_.state_) app_.state_->setLowered(lowered);
}
void KioskFace::startFresh() {
  if (app_.state_) app_.state_->startFresh();
}
void KioskFace::refreshMenuIfChanged() {
  // Started without being awaited, like the two calls below it, so the calling screen goes on at
  // once and gets no result back.
  if (app_.menu_)
    runDetached(app_.menu_->refreshMenuIfChanged(), &app_.s_.log, QStringLiteral("kiosk"),
                QStringLiteral("checking the menu"));
}
void KioskFace::flushQueue() {
  if (app_.state_)
    runDetached(app_.state_->flushQueue(), &app_.s_.log, QStringLiteral("kiosk"), QStringLiteral("sending the queue"));
}
void KioskFace::flushLoyaltyStamps() {
  if (app_.state_)
    runDetached(app_.state_->discounts().flushLoyaltyStamps(), &app_.s_.log, QStringLiteral("kiosk"),
                QStringLiteral("sending loyalty stamps"));
}
void KioskFace::setLocale(const QString& code) {
  if (app_.state_) app_.state_->setLocale(code);
}
void KioskFace::resetLocale() {
  if (app_.state_) app_.state_->resetLocale();
}
void KioskFace::toggleAllergen(const QString& name) {
  if (app_.state_) app_.state_->toggleAllergen(name);
}
// True means that reading the card was started, not that the card was accepted.
bool KioskFace::applyLoyaltyCard(const QString& text) {
  if (!app_.state_) return false;
  QPointer<KioskState> state(app_.state_.get());
  // The pointer and the text are passed to the coroutine as parameters, not captured: parameters
  // are kept in its frame, while captures would go with the temporary lambda at the first
  // suspension. The guarded pointer makes the call do nothing if the state has gone when the body
  // runs.
  runDetached(
      [](QPointer<KioskState> state, QString text) -> QCoro::Task<> {
        if (state) co_await state->discounts().applyLoyaltyCard(std::move(text));
      }(state, text),
      &app_.s_.log, QStringLiteral("kiosk"), QStringLiteral("reading a loyalty card"));
  return true;
}
void KioskFace::setDineMode(const QString& mode) {
  // The match is exact: any other text, "eatin" included, means takeaway.
  if (app_.state_)
    app_.state_->setDineMode(mode == QLatin1String("eatIn") ? kiosk::DineMode::eatIn : kiosk::DineMode::takeaway);
}
void KioskFace::clearCart() {
  if (app_.state_) app_.state_->clearCart();
}
// Takes nothing but the id from the map a screen hands back. The item itself, with its price,
// comes from `shownItems_`, so a map kept from an earlier menu adds the present record, or gives
// false if that id has gone.
bool KioskFace::add(const QVariant& item, int quantity, const QVariant& options) {
  if (!app_.state_) return false;
  const QVariant plain = kiosk::plainValue(item);
  const QString id = plain.toMap().value(QStringLiteral("_id")).toString();
  // This may be the first call since a menu change cleared the index, so it is built before the
  // look-up.
  buildMenu();
  const auto at = itemAt_.constFind(id);
  if (id.isEmpty() || at == itemAt_.cend()) return false;
  // A quantity of 0 or below is raised to 1.
  app_.state_->add(shownItems_.at(*at), std::max(1, quantity), kiosk::chosenOptionsOf(options));
  return true;
}
void KioskFace::setQuantity(const QString& key, int quantity) {
  if (app_.state_) app_.state_->setQuantity(key, quantity);
}

// --- the role app ---

KioskRoleApp::KioskRoleApp(KioskAppServices services, DeviceSession& session, QString key, RoleEntry entry,
                           QObject* parent)
    : RoleApp(session, std::move(key), std::move(entry), parent), s_(std::move(services)) {
  // Sets the interval only; the tick starts in the `startOnline` hook and stops in the `stop` hook
  // or `onStop`.
  tick_.setInterval(s_.tickMs);
  connect(&tick_, &QTimer::timeout, this, [this] {
    if (menu_) menu_->syncTick();
  });
}

// An app destroyed without a stop is taken down in the same order. After an earlier stop the
// pointers are empty and the key flag is false, so those steps do nothing.
KioskRoleApp::~KioskRoleApp() { onStop(); }

QObject* KioskRoleApp::faceObject() const { return face_.get(); }
QObject* KioskRoleApp::printersObject() const { return printers_.get(); }
QObject* KioskRoleApp::checkoutObject() const { return checkout_.get(); }

void KioskRoleApp::onStart() {
  // A second start is ignored while the state exists; `onStop` resets it, so the app can be
  // started again.
  if (state_) return;
  DeviceSession& session = this->session();

  // 1. The printers, loaded from the preferences.
  if (s_.makePrinters) printers_ = s_.makePrinters();
  // Without a printer factory the set stays null, and the state and slips below are given that
  // null.
  if (printers_) printers_->load();

  // 2. The state, with its hub link.
  kiosk::KioskServices ks{s_.prefs, s_.log, s_.clock, s_.http, printers_.get()};
  // Without a LAN registry no link maker is set. The lambda copies the timings and bare pointers,
  // not `this`, so the registry, log and clock must outlive every link it makes.
  if (s_.lan) {
    lan::LanRegistry* registry = s_.lan;
    DevLog* log = &s_.log;
    const Clock* clock = &s_.clock;
    const lan::MasterClientTimings timings = s_.hubTimings;
    ks.hubLink = [registry, log, clock, timings](Json identity, lan::MasterClient::MessageFn onMessage,
                                                 lan::MasterClient::BusyFn busy) {
      return std::make_unique<lan::MasterClient>(std::move(identity), std::move(onMessage), [](bool) {}, *log, *clock,
                                                 *registry, nullptr, std::move(busy), timings);
    };
  }
  state_ = std::make_unique<KioskState>(std::move(ks));

  // 3. The menu.
  menu_ = std::make_unique<KioskMenuSync>(
      KioskMenuServices{s_.http, s_.prefs, s_.log, s_.pictures, &session, s_.stream});

  // 4. The slips.
  slips_ = std::make_unique<KioskSlips>(
      KioskSlipServices{s_.log, s_.clock, s_.ownRoll, printers_.get(), &session, s_.brand, s_.agent});

  // The joins.
  KioskState* state = state_.get();
  // The connections below end with their sender or receiver. The callbacks and hooks have no such
  // tie and hold these bare pointers, so they may be called only while the menu and slips exist.
  KioskMenuSync* menu = menu_.get();
  KioskSlips* slips = slips_.get();
  connect(menu, &KioskMenuSync::menuChanged, state, [state, menu, slips] {
    // Items, categories, disabled ids and branch details are handed over in one call, so the state
    // takes them all from the same moment of the menu.
    state->setMenu(menu->allItems(), menu->categories(), menu->disabledIds(), branchOf(*menu));
    slips->setShop(menu->shop());
  });
  // The cloud's "order.paid" goes to the pay screen open, through the state.
  connect(menu, &KioskMenuSync::orderPaid, state,
          [state](const QString& orderId, const QString& cid) { state->orderPaid(orderId, cid); });
  // A guarded pointer, because detached work may end later than the code that started it.
  const QPointer<DevLog> log(&s_.log);
  connect(state, &KioskState::placed, slips, [slips, log](const kiosk::PlacedOrder& placed) {
    // This join prints only orders marked for it; the checkout has its own way to the slips
    // through `printPlaced` below.
    if (!placed.printHere) return;
    // The second argument is the one `printPlaced` calls `always`: here it is true only for an
    // offline order, while an owed slip sets it every time.
    runDetached(slips->printSlip(kioskSlipOrderOf(placed), placed.offline), log, QStringLiteral("kiosk"),
                QStringLiteral("printing the slip"));
  });
  // Hands the task back instead of detaching it, so the state can wait for the slip. The lambda is
  // not itself a coroutine, so its captures need not last until the print ends.
  state->setOwedSlipPrinter([slips](kiosk::PlacedOrder placed) -> QCoro::Task<> {
    return slips->printSlip(kioskSlipOrderOf(placed), true);
  });
  // Through these hooks the state drives the menu sync. They are set before the state's load is
  // started further down, so that the load finds them in place.
  kiosk::KioskMenuHooks hooks;
  hooks.applyCached = [menu]() -> QCoro::Task<> { return menu->loadCached(); };
  hooks.startPrecache = [menu, log] {
    runDetached(menu->precacheAllImages(), log, QStringLiteral("kiosk"), QStringLiteral("fetching pictures"));
  };
  hooks.registerPrintHandler = [slips] { slips->registerPrintHandler(); };
  hooks.startOnline = [this, menu, state, log] {
    // The menu gets the hub link before its check starts. The check is not awaited, so the tick
    // and the event stream may start while it is still under way.
    menu->setHubLink(state->hub());
    runDetached(menu->refreshMenuIfChanged(), log, QStringLiteral("kiosk"), QStringLiteral("checking the menu"));
    tick_.start();
    menu->startEvents();
  };
  hooks.onHubMessage = [menu, state](const Json& message) {
    // Passed again with each message, so that the menu uses the link the state has now, even if it
    // has changed since `startOnline`.
    menu->setHubLink(state->hub());
    menu->onHubMessage(message);
  };
  hooks.stop = [this] { tick_.stop(); };
  state->setMenuHooks(std::move(hooks));

  face_ = std::make_unique<KioskFace>(*this);
  connect(state, &KioskState::changed, face_.get(), &KioskFace::stateChanged);
  // Called once by hand, because whatever the state already holds was set before the connection
  // above existed.
  face_->stateChanged();
  // These three signals bypass `stateChanged`: they leave the state's lists alone, so there is no
  // menu to compare.
  connect(menu, &KioskMenuSync::precacheChanged, face_.get(), &KioskFace::changed);
  connect(slips, &KioskSlips::changed, face_.get(), &KioskFace::changed);
  connect(&session, &DeviceSession::rulesChanged, face_.get(), &KioskFace::changed);
  // The hub the cloud names next (the standby, once it acts as the hub) is the one the kiosk's link dials.
  connect(&session, &DeviceSession::changed, state, [state] { state->orders().followHub(); });

  // The checkout's and the done page's services; a slip the checkout prints itself goes as the join's would.
  KioskCheckoutServices cs{*state, s_.clock, s_.log};
  cs.takeSlip = [slips] { return slips->takePendingSlip(); };
  cs.printRaw = [slips](Receipt receipt) -> QCoro::Task<> { return slips->printRaw(std::move(receipt)); };
  cs.printPlaced = [slips](kiosk::PlacedOrder placed, bool always) -> QCoro::Task<> {
    return slips->printSlip(kioskSlipOrderOf(placed), always);
  };
  checkout_ = std::make_unique<KioskCheckoutLink>(std::move(cs));

  // The state's load, started and not awaited.
  runDetached(state->load(session), log, QStringLiteral("kiosk"), QStringLiteral("starting the kiosk"));

  // The process's keys, for the barcode reader.
  if (s_.readKeys && QCoreApplication::instance()) {
    // Started before the filter is installed, so that the first key already has a time to be
    // measured by.
    keyClock_.start();
    QCoreApplication::instance()->installEventFilter(this);
    readingKeys_ = true;
  }
}

void KioskRoleApp::onStop() {
  // The key reader first, then the state (its hub link and the tick), the menu (its timers and stream), the slips
  // (the print handler); the printers stay the process's printer set until another role loads its own.
  if (readingKeys_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  readingKeys_ = false;
  // Closed before the state is reset, which is what `applyPartner` counts on after its wait.
  scope_.close();
  tick_.stop();
  // The face and the checkout refer to the state, so they go first; any change signalled while the
  // state is ending then reaches no screen.
  face_.reset();
  checkout_.reset();
  if (state_) state_->dispose();
  if (menu_) {
    // The link came from the state, which has just been disposed, so the menu must let go of it
    // here.
    menu_->setHubLink(nullptr);
    runDetached(menu_->dispose(), QPointer<DevLog>(&s_.log), QStringLiteral("kiosk"), QStringLiteral("ending the menu"));
  }
  if (slips_) slips_->dispose();
  slips_.reset();
  menu_.reset();
  state_.reset();
  // The state and the slips were built with a bare pointer to the printers, so these go after
  // both.
  printers_.reset();
}

bool KioskRoleApp::eventFilter(QObject* watched, QEvent* event) {
  // Every touch anywhere in the kiosk, its dialogs and sheets too, counts as activity.
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) &&
      qobject_cast<QWindow*>(watched))
    s_.activity.poke();
  // Each key reaches the window first and then its items: it is read once, at the window.
  if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Return and the keypad's Enter set the same flag, so a reader may end its code with either.
    kiosk::ScanKey k{true, key->isAutoRepeat(), key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter,
                     key->text()};
    if (std::optional<QString> scan = scan_.key(keyClock_.elapsed(), k)) processScan(*scan);
  }
  // Never swallows an event: keys and touches still go on to the fields and buttons they were
  // meant for, even when they complete a scan.
  return false;
}

// Tries the text as a partner pass first and as a loyalty card second; a text that is neither is
// dropped. The link host is read from the preferences at each scan, so a new value counts from the
// next one.
void KioskRoleApp::processScan(const QString& text) {
  if (!state_) return;
  const QString linkHost = PartnerScan::linkHostFrom(s_.prefs.getString(PartnerScan::kLinkHostKey));
  if (partnerScanOf(text, linkHost)) {
    // While a scan sheet is open the pass is dropped here, and it is not tried as a loyalty card
    // either.
    if (state_->discounts().scanSheetsOpen() > 0) return;
    runDetached(applyPartner(text), QPointer<DevLog>(&s_.log), QStringLiteral("kiosk"),
                QStringLiteral("applying a partner pass"));
    return;
  }
  // Serves only as a test; the card is applied from the text as it was read.
  if (!loyaltyScanOf(text)) return;
  if (attractReadsLoyalty_ || !session().loyaltyCard()) return;
  // A loyalty card is ignored once a partner pass is set or a voucher takes something off: with
  // 2.50 off, the scan does nothing.
  if (state_->discounts().partnerPass() || state_->discounts().voucherOff() != 0) return;
  // The key filter is installed after the face is built and removed before it is reset, so a scan
  // that comes from the keys finds a face.
  face_->applyLoyaltyCard(text);
  s_.activity.poke();
}

// Takes the text by value, so that the coroutine has its own copy, and parses it again because the
// caller passes no result on.
QCoro::Task<> KioskRoleApp::applyPartner(QString text) {
  KioskState* state = state_.get();
  const QString linkHost = PartnerScan::linkHostFrom(s_.prefs.getString(PartnerScan::kLinkHostKey));
  std::optional<PartnerScan> scan = partnerScanOf(text, linkHost);
  if (!scan || !state) co_return;
  s_.activity.poke();
  // The state goes only after the scope closes (when the app stops), so it is here whenever the wait goes on.
  const bool accepted = co_await scope_(state->discounts().applyPartnerPass(*scan));
  if (accepted) {
    // The answer may come long after the scan, so activity is marked once more when the pass is
    // accepted.
    s_.activity.poke();
    const QString label = state->discounts().partnerLabel();
    s_.log.add(QStringLiteral("kiosk"), QStringLiteral("Global barcode scan: %1 applied").arg(label));
    Q_EMIT partnerAccepted(label);
  } else {
    // The refusal is signalled even when the state has no error text; the message is then empty.
    Q_EMIT partnerRefused(state->discounts().partnerError().value_or(QString()));
  }
}

QObject* KioskRoleApp::stateObject() const { return state_.get(); }
QObject* KioskRoleApp::slipsObject() const { return slips_.get(); }

void registerKioskRoleApp(RoleAppFactory& factory, std::function<KioskAppServices(DeviceSession&)> services) {
  // `services` is copied into the maker, which outlives this call, and is run anew for each app
  // with that app's session.
  factory.set(QStringLiteral("KioskRoleApp"),
              [services](DeviceSession& session, const QString& key,
                         const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
                return std::make_unique<KioskRoleApp>(services(session), session, key, entry);
              });
}

}  // namespace tavrin
