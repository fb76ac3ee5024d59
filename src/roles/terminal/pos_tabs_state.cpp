// The till's tab shell: the tabs on view, switching with the manager's approval, going home.
#include "roles/terminal/pos_tabs_state.h"

#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "roles/terminal/rules/till_tabs.h"
#include "roles/terminal/till_tab_table.h"
#include "roles/terminal/terminal_role_app.h"
#include "roles/terminal/bookings/reservations_state.h"
#include "tables/tables_state.h"
#include "session/device_session.h"
#include "shell/shell.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"
#include "ui/staff_gate.h"
#include "ui/till_customise.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace tavrin {

namespace {

const QString kTabsGroup = QStringLiteral("tabs");
const QString kSales = QStringLiteral("Sales");
const QString kHome = QStringLiteral("Home");

// Puts the four characters "tab." before a label to make its customisation key, so "Sales" becomes
// "tab.Sales"; `rebuild` gets the label back by cutting exactly four characters, so the prefix and
// that cut change together.
QString keyOf(const QString& label) { return QStringLiteral("tab.") + label; }

}  // namespace

PosTabsState::PosTabsState(QObject* parent) : QObject(parent) {}

// Both casts give null for an app that has already gone, so recovery is stopped only while the app
// and its payments still exist.
PosTabsState::~PosTabsState() {
  if (auto* app = qobject_cast<TerminalRoleApp*>(app_.data()))
    if (app->payments()) app->payments()->stopRecovery();
}

QObject* PosTabsState::session() const { return session_.data(); }

// Only one session is listened to at a time: the old connection is cut before the new one is made.
// Before the component is complete the session is merely stored, since `componentComplete` does
// the first rebuild with every input in place.
void PosTabsState::setSession(QObject* session) {
  auto* s = qobject_cast<DeviceSession*>(session);
  if (s == session_) return;
  if (sessionConnection_) disconnect(sessionConnection_);
  session_ = s;
  if (s) sessionConnection_ = connect(s, &DeviceSession::changed, this, &PosTabsState::rebuild);
  Q_EMIT inputsChanged();
  if (complete_) rebuild();
}

// The old app's parts may live on after the swap, so their connections are kept in a list and cut
// here by hand. A part that is null at this moment is skipped and not connected later, unless
// another app is set.
void PosTabsState::setApp(QObject* app) {
  if (app_ == app) return;
  for (const auto& c : appConnections_) disconnect(c);
  appConnections_.clear();
  app_ = app;
  if (auto* till = qobject_cast<TerminalRoleApp*>(app)) {
    if (till->feed())
      appConnections_ << connect(till->feed(), &TerminalState::changed, this, &PosTabsState::badgesChanged);
    if (till->tables())
      appConnections_ << connect(till->tables(), &TableStoreLink::changed, this, &PosTabsState::badgesChanged);
    if (till->reservations())
      appConnections_ << connect(till->reservations(), &bookings::ReservationsState::updated, this, &PosTabsState::badgesChanged);
  }
  Q_EMIT inputsChanged();
  Q_EMIT badgesChanged();
}

// Each tab with a badge function writes its own counts into the map, and may write more than one
// key. Without a till app every such tab gets 0 under its label, so the rail still finds a value.
QVariantMap PosTabsState::badges() const {
  QVariantMap out;
  auto* till = qobject_cast<TerminalRoleApp*>(app_.data());
  QQmlEngine* engine = qmlEngine(this);
  const QDateTime now = engine ? qml_services::elementsOf(*engine).clock().now() : QDateTime::currentDateTime();
  for (const TillTab& tab : till_tab_table::all()) {
    if (!tab.badge) continue;
    if (till)
      tab.badge(*till, now, out);
    else
      out.insert(QString::fromLatin1(tab.label), 0);
  }
  return out;
}

QStringList PosTabsState::allTabs() {
  QStringList out;
  for (const TillTab& tab : till_tab_table::all()) out << QString::fromLatin1(tab.label);
  return out;
}

QString PosTabsState::tabPage(const QString& label) {
  const TillTab* tab = till_tab_table::find(label);
  return tab && tab->page ? QString::fromLatin1(tab->page) : QString();
}

bool PosTabsState::tabEarly(const QString& label) {
  const TillTab* tab = till_tab_table::find(label);
  return tab && tab->early;
}

QString PosTabsState::arrivalTitle() const {
  auto* till = qobject_cast<TerminalRoleApp*>(app_.data());
  if (!till || !till->feed()) return {};
  const QList<Order> arrivals = till->feed()->webArrivals();
  if (arrivals.isEmpty()) return {};
  QString title = QStringLiteral("Online order #") + arrivals.first().shortRef();
  // The first arrival is named and the rest are counted: three arrivals give " (+2 more)", a
  // single one gives no suffix.
  if (arrivals.size() > 1) title += QStringLiteral(" (+") + QString::number(arrivals.size() - 1) + QStringLiteral(" more)");
  return title;
}

void PosTabsState::openArrivals() {
  const int collections = int(tabs_.indexOf(QStringLiteral("Collections")));
  // Goes through `switchTab`, so the usual rules for a tapped tab hold. The arrivals are marked
  // seen afterwards, even on a till without a Collections tab.
  if (collections >= 0) switchTab(collections);
  dismissArrivals();
}

void PosTabsState::dismissArrivals() {
  if (auto* till = qobject_cast<TerminalRoleApp*>(app_.data()))
    if (till->feed()) till->feed()->webArrivalsSeen();
}

void PosTabsState::setShell(QQuickItem* shell) {
  if (shell_ == shell) return;
  shell_ = shell;
  Q_EMIT inputsChanged();
  if (complete_) startRecoveryAfterFirstFrame();
}

// Looked up on first use because the engine is known only once QML has made this object. The
// guarded pointer makes the lookup and the connection happen once, and again only if the object
// found has gone.
TillCustomise* PosTabsState::customise() {
  if (!customise_)
    if (QQmlEngine* engine = qmlEngine(this)) {
      customise_ = qml_services::elementsOf(*engine).tillCustomise();
      if (customise_) connect(customise_, &TillCustomise::changed, this, &PosTabsState::rebuild);
    }
  return customise_;
}

// The saved customisation is loaded before the first rebuild, so the tabs are arranged by it from
// the start.
void PosTabsState::componentComplete() {
  complete_ = true;
  if (TillCustomise* c = customise()) c->load();
  rebuild();
  startRecoveryAfterFirstFrame();
}

void PosTabsState::startRecoveryAfterFirstFrame() {
  // Reached from both `setShell` and `componentComplete`, in either order, and from the window
  // signal below; the flag lets only one of these calls get past this point.
  if (recoveryStarted_ || !shell_) return;
  QQuickWindow* window = shell_->window();
  if (!window) {
    // An item has no window until it is placed in one, so this tries again at the next window
    // change. If that change still brings no window, the same branch waits once more.
    connect(shell_, &QQuickItem::windowChanged, this, &PosTabsState::startRecoveryAfterFirstFrame,
            Qt::SingleShotConnection);
    return;
  }
  // Set before the frame is awaited, so a second call in the meantime cannot connect a second
  // start of the recovery.
  recoveryStarted_ = true;
  if (home_)
    if (QQmlEngine* engine = qmlEngine(this))
      if (Shell* shell = Shell::of(*engine)) shell->tillHomeShown(window);
  connect(
      window, &QQuickWindow::frameSwapped, this,
      [this] {
        if (!firstFrameDrawn_) {
          firstFrameDrawn_ = true;
          Q_EMIT firstFrameDrawnChanged();
        }
        if (!shell_ || !shell_->isVisible()) return;
        if (auto* app = qobject_cast<TerminalRoleApp*>(app_.data())) {
          app->services().feed.feed.log.add(QStringLiteral("till"),
                                            home_ ? QStringLiteral("the till opened on its home screen")
                                                  : QStringLiteral("the till opened on its tabs"));
          if (app->payments()) app->payments()->startRecovery();
        }
      },
      // Queued: what waits for the first frame is made after the frame has been handed on, never inside its swap.
      Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void PosTabsState::rebuild() {
  // `customise` connects its change signal to this method, and the signals sent below can lead
  // back here too; the flag keeps one rebuild from running inside another.
  if (rebuilding_) return;
  rebuilding_ = true;
  // Read before `tabs_` is replaced, because `tab_` is a position in the old list and may mean
  // another tab in the new one.
  const QString onView = labelOnView();

  till_tabs::TabInputs in;
  if (session_) {
    in.role = session_->role();
    in.oneScreen = session_->oneScreen();
    in.tablesEnabled = session_->tablesEnabled();
    in.reservationsEnabled = session_->reservationsEnabled();
    in.collectionsEnabled = session_->collectionsEnabled();
    in.venueTabs = session_->tabs();
  }
  const QStringList offered = till_tabs::venueTabsFor(in);
  QStringList keys;
  for (const QString& label : offered) keys << keyOf(label);
  TillCustomise* c = customise();
  if (c) keys = c->arrange(kTabsGroup, keys);
  QStringList kept;
  for (const QString& key : keys)
    if (key == keyOf(kSales) || !c || c->visible(key)) kept << key;
  if (c) c->remember(kept);
  QStringList labels;
  for (const QString& key : kept) labels << key.mid(4);

  const bool changed = labels != tabs_;
  tabs_ = labels;
  int next = tab_;
  // The tab on view is followed by label, not position. With Sales, Orders, Stock and Orders on
  // view (1), a new order of Stock, Sales, Orders gives 2; if Orders is dropped, Sales is taken,
  // and failing that the first tab.
  if (!onView.isEmpty()) {
    next = int(tabs_.indexOf(onView));
    if (next < 0) next = int(tabs_.indexOf(kSales));
    if (next < 0) next = 0;
  }
  // Covers the case where no label was on view, as on the first rebuild. An empty list also ends
  // at 0, which `labelOnView` answers with an empty string.
  if (next < 0 || next >= tabs_.size()) next = 0;
  // `chosen` is announced here as well as in `setTab`: while the home screen is raised it is
  // Home's position, which can move although `tab_` stays the same.
  if (changed) {
    Q_EMIT tabsChanged();
    Q_EMIT chosenChanged();
  }
  setTab(next);
  rebuilding_ = false;
}

void PosTabsState::setTab(int index) {
  if (index == tab_) return;
  tab_ = index;
  Q_EMIT tabChanged();
  Q_EMIT chosenChanged();
}

void PosTabsState::setHome(bool on) {
  if (on == home_) return;
  home_ = on;
  Q_EMIT homeChanged();
  Q_EMIT chosenChanged();
}

// Switches after a manager approved, unless the tabs or the shell's screen went meanwhile.
QCoro::Task<> PosTabsState::switchAfterApproval(SharedElements* elements, QString label, int index) {
  // Holds on to the shell that asked, apart from `shell_`, which may be set to another item during
  // the wait. If this one has gone by the time the manager answers, nothing is switched.
  const QPointer<QQuickItem> shell = shell_;
  const QString reason = QStringLiteral("Who is opening ") + label + QStringLiteral("?");
  const bool approved = co_await scope_(staff_gate::askManager(*elements, shell, reason));
  if (!approved || !shell) co_return;
  switchTo(index, label);
}

void PosTabsState::switchTo(int index, const QString& label) {
  // The list may have changed while a manager was asked: the tab is found again by its label.
  const int now = tabs_.value(index) == label ? index : int(tabs_.indexOf(label));
  if (now < 0) return;
  setTab(now);
  setHome(false);
}

void PosTabsState::switchTab(int index) {
  if (index < 0 || index >= tabs_.size()) return;
  const QString label = tabs_[index];
  TillCustomise* c = customise();
  // While customising, a tap selects the tab for editing and, except for Home, also brings it into
  // view. The last argument is false for Sales alone, the one tab `rebuild` refuses to hide.
  if (c && c->editing()) {
    c->select(keyOf(label), label + QStringLiteral(" tab"), kTabsGroup, label != kSales);
    if (label == kHome) return;
    Q_EMIT popToFirst();
    switchTo(index, label);
    return;
  }
  if (label == kHome) {
    goHome();
    return;
  }
  // Sent before a manager is asked, so the pages over the tab body close even when the approval is
  // then refused.
  Q_EMIT popToFirst();
  if (const TillTab* entry = till_tab_table::find(label); entry && entry->manager) {
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) return;
    runDetached(switchAfterApproval(&qml_services::elementsOf(*engine), label, index), QPointer<DevLog>(),
                QStringLiteral("shell"), QStringLiteral("asking a manager"));
    return;
  }
  switchTo(index, label);
}

// `tab_` is left as it was: only the flag decides that Home shows, and `switchTo` lowers it again.
void PosTabsState::goHome() {
  Q_EMIT popToFirst();
  setHome(true);
}

void PosTabsState::showTab(const QString& label) {
  const int index = int(tabs_.indexOf(label));
  if (index >= 0) switchTab(index);
}

// The owner is a guarded pointer, so a hook whose owner has been destroyed is not called even
// though the function is still stored.
void PosIdle::touch() {
  if (owner_ && onTouch_) onTouch_();
}

void PosIdle::setOnTouch(QObject* owner, std::function<void()> onTouch) {
  owner_ = owner;
  onTouch_ = std::move(onTouch);
}

void PosIdle::attach(QObject* owner) {
  // The till takes no action on activity or on idleness.
  setOnTouch(owner, [] {});
}

void PosIdle::detach(QObject* owner) {
  // Only the current owner can clear the hook; a shell that lets go late does not remove the one
  // its successor has set.
  if (owner_ == owner) setOnTouch(nullptr, nullptr);
}

}  // namespace tavrin
