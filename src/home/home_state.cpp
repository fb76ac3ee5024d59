// The till's home screen: its layout of tiles, their faces, the name plate, and the arrange mode.
#include "home/home_state.h"

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "tables/tables_state.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "shell/side_sessions.h"
#include "ui/approval_rules.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"

#include <QQmlEngine>

#include <algorithm>

namespace tavrin {

namespace {

QVariantMap rectMap(const QRectF& r) {
  return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()}, {QStringLiteral("width"), r.width()},
          {QStringLiteral("height"), r.height()}};
}

}  // namespace

// Two timers act without the user: `tick_` repeats `relayout`, which keeps the time in the detail
// line current, and `idle_` ends the arrange mode through `done` unless it is restarted.
TerminalHomeState::TerminalHomeState(QObject* parent) : QObject(parent) {
  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, &TerminalHomeState::relayout);
  idle_.setSingleShot(true);
  connect(&idle_, &QTimer::timeout, this, &TerminalHomeState::done);
}

TerminalHomeState::~TerminalHomeState() = default;

void TerminalHomeState::componentComplete() {
  // Must be set before the `relayout` below, which returns at once while it is false. Setters
  // called earlier therefore just store their values.
  complete_ = true;
  // Without an engine there are no preferences: tiles start at their defaults, and changes last as
  // long as this object.
  if (QQmlEngine* engine = qmlEngine(this)) {
    elements_ = &qml_services::elementsOf(*engine);
    brand_ = qml_services::brandOf(engine);
    watch(brand_, brandConn_);
    // The saved places of both orientations and the rail's order; until read, every tile stands at its default.
    Preferences& prefs = elements_->prefs();
    order_ = home_order::load(prefs);
    if (auto p = home_places::load(prefs, true); !p.empty()) portrait_ = std::move(p);
    if (auto l = home_places::load(prefs, false); !l.empty()) landscape_ = std::move(l);
  }
  tick_.start();
  relayout();
}

// Moves the `changed()` connection from the previously watched object to this one; null just drops
// it. The lookup by name lets objects of any class be passed, and one without that signal stays
// unconnected.
void TerminalHomeState::watch(QObject* object, QMetaObject::Connection& connection) {
  if (connection) disconnect(connection);
  connection = {};
  if (object && object->metaObject()->indexOfSignal("changed()") >= 0)
    connection = connect(object, SIGNAL(changed()), this, SLOT(relayoutSlot()));
}

// --- inputs ----------------------------------------------------------------------------------------------------------

void TerminalHomeState::setTabs(const QStringList& tabs) {
  if (tabs == tabs_) return;
  tabs_ = tabs;
  Q_EMIT inputsChanged();
  relayout();
}

void TerminalHomeState::setTillShell(bool on) {
  if (on == tillShell_) return;
  tillShell_ = on;
  Q_EMIT inputsChanged();
  relayout();
}

void TerminalHomeState::setAreaWidth(double w) {
  // Width and height arrive one at a time, and `relayout` shows no tiles until both are positive.
  if (w == area_.width()) return;
  area_.setWidth(w);
  Q_EMIT inputsChanged();
  relayout();
}

void TerminalHomeState::setAreaHeight(double h) {
  if (h == area_.height()) return;
  area_.setHeight(h);
  Q_EMIT inputsChanged();
  relayout();
}

QObject* TerminalHomeState::session() const { return session_.data(); }
void TerminalHomeState::setSession(QObject* session) {
  session_ = qobject_cast<DeviceSession*>(session);
  watch(session_, sessionConn_);
  Q_EMIT inputsChanged();
  relayout();
}

QObject* TerminalHomeState::tables() const { return tables_.data(); }
void TerminalHomeState::setTables(QObject* tables) {
  tables_ = qobject_cast<TableStoreLink*>(tables);
  watch(tables_, tablesConn_);
  Q_EMIT inputsChanged();
  relayout();
}

QObject* TerminalHomeState::menu() const { return menu_.data(); }
void TerminalHomeState::setMenu(QObject* menu) {
  // Kept as a plain object, since `staff` accepts either of two classes and decides at each call.
  menu_ = menu;
  watch(menu, menuConn_);
  Q_EMIT inputsChanged();
  relayout();
}

QObject* TerminalHomeState::manager() const { return manager_.data(); }
void TerminalHomeState::setManager(QObject* manager) {
  manager_ = qobject_cast<ManagerSessionLink*>(manager);
  watch(manager_, managerConn_);
  Q_EMIT inputsChanged();
  relayout();
}

void TerminalHomeState::setWaitingBookings(int waiting) {
  if (waiting == waitingBookings_) return;
  waitingBookings_ = waiting;
  Q_EMIT inputsChanged();
  // The bookings matter only while the rail has a Reservations tile.
  if (tabs_.contains(QStringLiteral("Reservations"))) relayout();
}

void TerminalHomeState::setBuild(int build) {
  if (build == build_) return;
  build_ = build;
  Q_EMIT inputsChanged();
  relayout();
}

void TerminalHomeState::setIdleMs(int ms) {
  if (ms == idleMs_) return;
  // A countdown already running keeps its old length; the new one applies from the next `awake`.
  idleMs_ = ms;
  Q_EMIT inputsChanged();
}

// --- what the screen shows -----------------------------------------------------------------------------------------

QList<StaffMember> TerminalHomeState::staff() const {
  if (auto* repo = qobject_cast<MenuRepo*>(menu_.data())) return repo->staff();
  if (auto* link = qobject_cast<MenuRepoLink*>(menu_.data())) return link->staff();
  return {};
}

QString TerminalHomeState::brandName() const { return brand_ ? brand_->brand().displayName : Brand::kProductName; }
QString TerminalHomeState::heroImage() const {
  return brand_ ? brand_->brand().heroImage.value_or(QString()).trimmed() : QString();
}
QString TerminalHomeState::address() const { return session_ ? session_->fields().branchAddress : QString(); }
QString TerminalHomeState::phone() const { return session_ ? session_->fields().branchPhone : QString(); }

const HomeBox* TerminalHomeState::boxOf(const QString& id) const {
  for (const HomeBox& b : boxes())
    if (b.id == id) return &b;
  return nullptr;
}

double TerminalHomeState::unitOf(const QString& id) const {
  // A resize in progress wins over the settled size, so the tile follows its handle before
  // anything is stored.
  if (picked_ == id && sizing_) return *sizing_;
  const HomeBox* box = boxOf(id);
  const QRectF* r = settled_ ? settled_->find(id) : nullptr;
  if (!box || !r) return 0;
  return r->width() / box->span.width();
}

QRectF TerminalHomeState::rectOf(const QString& id) const {
  const HomeBox* box = boxOf(id);
  const QRectF* r = settled_ ? settled_->find(id) : nullptr;
  if (!box || !r) return {};
  // A drag replaces the picked tile's centre alone; its neighbours stay put and may be covered
  // until `drop` settles them.
  const QPointF centre = (picked_ == id && dragCenter_) ? *dragCenter_ : r->center();
  return box->rect(centre, unitOf(id));
}

QVariantMap TerminalHomeState::handle() const {
  // There is no handle during a drag. Otherwise it sits near the tile's lower right corner, held
  // back at the area's edge: a tile ending at x 1000 on an area 1000 wide gives 952, not 974.
  if (!picked_ || dragCenter_) return {{QStringLiteral("visible"), false}};
  const QRectF r = rectOf(*picked_);
  return {{QStringLiteral("visible"), !r.isNull()},
          {QStringLiteral("x"), std::min(r.right() - 26, area_.width() - 48)},
          {QStringLiteral("y"), std::min(r.bottom() - 26, area_.height() - 48)}};
}

bool TerminalHomeState::barAtTop() const {
  // True for a centre in the lowest 40 percent of the area, such as below y 360 at height 600.
  return picked_ && rectOf(*picked_).center().y() > 0.6 * area_.height();
}

void TerminalHomeState::relayoutSlot() { relayout(); }

// Rebuilds what the screen shows from the current inputs, and the order matters. `managerHere_`
// decides the rail, the rail decides the default tiles, and both `tileSet_` and `settled_` must be
// in place before the loop asks `rectOf` and `unitOf`.
void TerminalHomeState::relayout() {
  if (!complete_) return;
  const QString currentStaff = tables_ ? tables_->currentStaff().value_or(QString()) : QString();
  const QStringList onShift = tables_ ? tables_->onShift() : QStringList{};
  managerHere_ = approval::atHand(manager_ && manager_->signedIn(), currentStaff, staff(), false);
  signLabel_ = home_layout::signInLabel(currentStaff, onShift);

  auto* store = qobject_cast<TablesState*>(tables_.data());
  openCount_ = 0;
  int waitingCollection = 0;
  // With another kind of `tables_`, both order counts stay 0. Active orders without items are not
  // counted as open.
  if (store) {
    for (const Order& o : store->activeOrders())
      if (!o.items.isEmpty()) ++openCount_;
    waitingCollection = int(store->awaitingCollection().size());
  }
  const int waitingBookings = waitingBookings_;
  const QString stampText = home_layout::stamp(elements_ ? elements_->clock().now() : QDateTime::currentDateTime());
  detail_ = home_layout::detailLine(session_ ? session_->branchName() : QString(), brandName(),
                                    session_ ? session_->deviceName() : QString(), stampText, build_);

  tiles_.clear();
  QStringList ids;
  if (area_.width() > 0 && area_.height() > 0) {
    frame_ = home_layout::frameOf(area_);
    home_layout::RailInputs in{tabs_, managerHere_, session_ && session_->loyaltyCard(), tillShell_,
                               session_ ? session_->role() : QString()};
    rail_ = home_layout::arranged(home_layout::railEntries(in), order_);
    tileSet_ = home_layout::defaultTiles(frame_, tabs_, rail_);
    settled_ = home_places::settle(area_, tileSet_.boxes, currentPlaces());

    const QString second = home_layout::secondDisc(tabs_);
    for (const HomeBox& box : boxes()) {
      QString kind = QStringLiteral("rail");
      int index = 0;
      int badge = 0;
      if (box.id == QLatin1String("Sign in")) {
        kind = QStringLiteral("sign");
      } else if (box.id == QLatin1String("Sales") || box.id == second) {
        kind = QStringLiteral("disc");
        index = int(tabs_.indexOf(box.id));
      } else {
        // Rail tiles take the index of their entry, which is -3 to -1 for those that are not tabs.
        // "Sign in" keeps 0, so its kind has to tell it from the first tab.
        for (const RailEntry& e : rail_)
          if (e.label == box.id) index = e.index;
        if (box.id == QLatin1String("Collections")) badge = waitingCollection;
        if (box.id == QLatin1String("Reservations")) badge = waitingBookings;
      }
      // Uses the live rectangle rather than the settled one, so a running drag or resize is
      // visible.
      QVariantMap tile = rectMap(rectOf(box.id));
      tile.insert(QStringLiteral("id"), box.id);
      tile.insert(QStringLiteral("kind"), kind);
      tile.insert(QStringLiteral("index"), index);
      tile.insert(QStringLiteral("unit"), unitOf(box.id));
      tile.insert(QStringLiteral("badge"), badge);
      tile.insert(QStringLiteral("picked"), picked_ == box.id);
      tiles_.insert(box.id, tile);
      ids << box.id;
    }
  } else {
    frame_ = home_layout::Frame{};
    tileSet_ = {};
    settled_.reset();
  }
  ++revision_;
  // The list is announced when it differs, so ticks and drag steps do not wake its listeners.
  // `tiles_` is already filled by then.
  if (ids != tileIds_) {
    tileIds_ = ids;
    Q_EMIT tileIdsChanged();
  }
  Q_EMIT layoutChanged();
}

// --- arrange mode --------------------------------------------------------------------------------------------------

void TerminalHomeState::awake() {
  // Restarts the countdown at its full length; outside the arrange mode it stays stopped.
  idle_.stop();
  if (arranging_) idle_.start(idleMs_);
}

// Enters the arrange mode and starts a drag in one step; a set `dragCenter_` is what marks the
// drag as running. An id without a settled rectangle changes nothing.
void TerminalHomeState::pick(const QString& id) {
  const QRectF* r = settled_ ? settled_->find(id) : nullptr;
  if (!r) return;
  pressCenter_ = r->center();
  arranging_ = true;
  picked_ = id;
  dragCenter_ = pressCenter_;
  relayout();
  awake();
}

void TerminalHomeState::dragTravel(double dx, double dy) {
  if (!dragCenter_) return;
  // The travel is the total since the press, not the step since the last call, so it is added to
  // the fixed `pressCenter_`.
  dragCenter_ = pressCenter_ + QPointF(dx, dy);
  relayout();
}

void TerminalHomeState::drop() {
  if (!picked_ || !dragCenter_) return;
  // When `put` refuses the move, clearing `dragCenter_` below lets the tile fall back to its
  // settled rectangle. Otherwise the new places are kept and saved for the orientation on screen.
  const auto next = home_places::put(area_, boxes(), currentPlaces(), *picked_, *dragCenter_);
  dragCenter_.reset();
  if (next) {
    currentPlaces() = *next;
    if (elements_) home_places::save(elements_->prefs(), frame_.tall, *next);
  }
  relayout();
  awake();
}

void TerminalHomeState::tap(const QString& id) {
  // Unlike `pick`, this selects a tile without starting a drag, and it works in the arrange mode
  // alone.
  if (!arranging_ || !boxOf(id)) return;
  picked_ = id;
  relayout();
  awake();
}

void TerminalHomeState::resizeStart() {
  if (picked_) sizing_ = unitOf(*picked_);
}

void TerminalHomeState::resizeBy(double dx, double dy) {
  if (!sizing_) return;
  // Unlike in `dragTravel`, dx and dy are steps since the last call. Each result is clamped, so
  // travel beyond a limit is not stored up and turning back takes effect at once.
  sizing_ = home_layout::resized(*sizing_, dx, dy, frame_.shorter);
  relayout();
}

void TerminalHomeState::resizeEnd() {
  if (sizing_) resize(*sizing_);
}

void TerminalHomeState::resize(double unit) {
  if (!picked_) return;
  const double S = frame_.shorter;
  // At a shorter side of 600 the unit stays within 42 and 252.
  const double clamped = std::clamp(unit, home_places::kSmallest * S, home_places::kLargest * S);
  // The centre comes from a fresh settled layout, so the tile is resized around the spot where it
  // stands.
  const auto layout = home_places::settle(area_, boxes(), currentPlaces());
  const QRectF* r = layout ? layout->find(*picked_) : nullptr;
  std::optional<HomePlaceMap> next;
  if (r) next = home_places::put(area_, boxes(), currentPlaces(), *picked_, r->center(), clamped);
  // Cleared even when the new size was refused, so the tile returns to its settled size.
  sizing_.reset();
  if (next) {
    currentPlaces() = *next;
    if (elements_) home_places::save(elements_->prefs(), frame_.tall, *next);
  }
  relayout();
  awake();
}

void TerminalHomeState::smaller() {
  if (picked_) resize(home_layout::stepped(unitOf(*picked_), false));
}

void TerminalHomeState::bigger() {
  if (picked_) resize(home_layout::stepped(unitOf(*picked_), true));
}

void TerminalHomeState::putBack() {
  // Resets the places of the orientation on screen and leaves the other's alone, but the rail
  // order is shared by both. The arrange mode goes on with nothing picked.
  const bool portrait = frame_.tall;
  currentPlaces() = HomePlaceMap{};
  order_.clear();
  picked_.reset();
  dragCenter_.reset();
  sizing_.reset();
  if (elements_) {
    home_places::save(elements_->prefs(), portrait, HomePlaceMap{});
    home_order::save(elements_->prefs());
  }
  relayout();
  awake();
}

// Also runs when `idle_` expires. A drag or resize still under way is dropped without being
// stored.
void TerminalHomeState::done() {
  idle_.stop();
  arranging_ = false;
  picked_.reset();
  dragCenter_.reset();
  sizing_.reset();
  relayout();
}

}  // namespace tavrin
