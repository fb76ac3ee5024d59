// The stock screen: sections, rows, and switching products and extras on and off.
#include "roles/terminal/stock_state.h"

#include "core/platform/tasks.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"
#include "ui/staff_gate.h"

#include <QQmlEngine>

namespace tavrin {

namespace {

// Turns the menu repository's data into the sections, rows and off-sale count a QML screen binds
// to, and sends taps back to it as availability changes. Nothing is cached: each read rebuilds a
// snapshot through stockMenu() and lays pending_ over it, so listsChanged must follow whatever
// alters either. A tap goes through tapRow() to one of two coroutines. setItem() leaves the lists
// to the repository's own changed signal, while setExtra() first waits for approval and then keeps
// an entry in pending_ until the menu has been reloaded.
const QString kExtraPrompt = QStringLiteral("Who is taking it off?");
const QString kItemFailed = QStringLiteral("Could not update — check connection");

// Strips one leading prefix, case-sensitively: "Exception: no reply" becomes "no reply", and other
// text passes unchanged.
QString withoutException(QString text) {
  const QString prefix = QStringLiteral("Exception: ");
  if (text.startsWith(prefix)) text.remove(0, prefix.size());
  return text;
}

}  // namespace

Menu86State::Menu86State(QObject* parent) : QObject(parent) {}
Menu86State::~Menu86State() = default;

QObject* Menu86State::menu() const { return menu_.data(); }
// An object that is not a MenuRepo is stored as null, which empties the lists. The old connection
// is dropped first so that a replaced repository can no longer refresh this screen.
void Menu86State::setMenu(QObject* menu) {
  menu_ = qobject_cast<MenuRepo*>(menu);
  if (menuConn_) disconnect(menuConn_);
  menuConn_ = {};
  if (menu_) menuConn_ = connect(menu_, &MenuRepo::changed, this, &Menu86State::listsChanged);
  Q_EMIT inputsChanged();
  Q_EMIT listsChanged();
}

QObject* Menu86State::tables() const { return tables_.data(); }
void Menu86State::setTables(QObject* tables) {
  tables_ = qobject_cast<TableStoreLink*>(tables);
  Q_EMIT inputsChanged();
}

QObject* Menu86State::session() const { return session_.data(); }
void Menu86State::setSession(QObject* session) {
  session_ = qobject_cast<DeviceSession*>(session);
  Q_EMIT inputsChanged();
  Q_EMIT listsChanged();
}

void Menu86State::setScreen(QQuickItem* screen) {
  screen_ = screen;
  Q_EMIT inputsChanged();
}

bool Menu86State::hasMenu() const { return menu_ && menu_->hasMenu(); }
bool Menu86State::loading() const { return menu_ && menu_->loading(); }
bool Menu86State::awaitingPrices() const { return menu_ && menu_->awaitingPrices(); }

stock::StockMenu Menu86State::stockMenu() const {
  stock::StockMenu m;
  if (!menu_) return m;
  m.categories = menu_->categories();
  m.items = menu_->items();
  m.inactive = menu_->offInPanel();
  m.offSale = menu_->offSale();
  m.currency = session_ ? session_->currency() : QStringLiteral("GBP");
  // The lambda travels inside the returned snapshot, so it holds a guarded pointer and gives an
  // empty list once the repository is destroyed.
  QPointer<MenuRepo> repo = menu_;
  m.itemsIn = [repo](const QString& id) { return repo ? repo->itemsIn(id) : QList<MenuItem>{}; };
  return m;
}

// section_ keeps the key as it was chosen; currentRows() runs it through the same validation, so
// the highlighted section and the rows agree.
QString Menu86State::section() const { return stock::validSection(stock::sections(stockMenu(), pending_), section_); }

void Menu86State::setSection(const QString& key) {
  if (key == section_) return;
  section_ = key;
  Q_EMIT listsChanged();
}

QVariantList Menu86State::sections() const {
  QVariantList out;
  for (const stock::Section& s : stock::sections(stockMenu(), pending_))
    out << QVariantMap{{QStringLiteral("key"), s.key}, {QStringLiteral("name"), s.name}, {QStringLiteral("off"), s.off}};
  return out;
}

std::vector<stock::Row> Menu86State::currentRows() const {
  const stock::StockMenu m = stockMenu();
  const auto all = stock::sections(m, pending_);
  return stock::rows(m, pending_, all, stock::validSection(all, section_));
}

QVariantList Menu86State::rows() const {
  QVariantList out;
  for (const stock::Row& r : currentRows())
    out << QVariantMap{{QStringLiteral("name"), r.name},
                       {QStringLiteral("sub"), r.sub},
                       {QStringLiteral("off"), r.off},
                       {QStringLiteral("tappable"), r.tap.kind != stock::RowTap::Kind::none}};
  return out;
}

QString Menu86State::offText() const {
  const int off = stock::offTotal(stockMenu(), pending_);
  return off > 0 ? QString::number(off) + QStringLiteral(" off sale") : QStringLiteral("none off");
}

void Menu86State::refresh() {
  if (menu_)
    runDetached(menu_->refreshIfChanged(), QPointer<DevLog>(), QStringLiteral("menu"),
                QStringLiteral("checking the menu"));
}

void Menu86State::tapRow(int index) {
  const auto list = currentRows();
  // The rows are rebuilt at the tap, so an index from a longer, older list can fall outside them
  // and is ignored.
  if (index < 0 || index >= int(list.size())) return;
  const stock::RowTap tap = list[std::size_t(index)].tap;
  if (tap.kind == stock::RowTap::Kind::item)
    runDetached(setItem(tap.target, tap.available), QPointer<DevLog>(), QStringLiteral("menu"),
                QStringLiteral("switching a product"));
  else if (tap.kind == stock::RowTap::Kind::extra)
    runDetached(setExtra(tap.target, tap.available), QPointer<DevLog>(), QStringLiteral("menu"),
                QStringLiteral("switching an extra"));
}

QCoro::Task<> Menu86State::setItem(QString itemId, bool available) {
  QPointer<MenuRepo> menu = menu_;
  if (!menu) co_return;
  bool failed = false;
  try {
    co_await scope_(menu->setAvailability(itemId, available));
  } catch (const OwnerGone&) {
    // Passed on before the catch-all can take it, so the notice below is not emitted for it.
    throw;
  } catch (...) {
    failed = true;  // the menu has put the item back as it was
  }
  if (failed) Q_EMIT notice(kItemFailed);
}

QCoro::Task<> Menu86State::setExtra(QString name, bool available) {
  QQmlEngine* engine = qmlEngine(this);
  if (!engine || !menu_) co_return;
  const bool approved = co_await scope_(staff_gate::askManager(qml_services::elementsOf(*engine), screen_, kExtraPrompt));
  // The menu is checked again because it may have gone while the approval was awaited.
  if (!approved || !menu_) co_return;
  // The map holds the off state, the inverse of the argument: switching off (available false)
  // stores true.
  pending_.insert(name, !available);
  // A counter, not a flag: with two extras under way it goes from 2 to 1 when one finishes, and
  // busy() stays true.
  ++busy_;
  Q_EMIT listsChanged();
  const QString by = tables_ ? tables_->currentStaff().value_or(QString()).trimmed() : QString();
  QString failure;
  try {
    QPointer<MenuRepo> menu = menu_;
    co_await scope_(menu->setOptionAvailable(name, available, by.isEmpty() ? std::nullopt : std::optional<QString>(by)));
    if (!menu) throw std::runtime_error("the menu went away");
    // Reloaded before the pending entry is removed, since the rows then fall back to what the menu
    // holds.
    co_await scope_(menu->forceRefresh());
  } catch (const std::exception& e) {
    failure = withoutException(QString::fromUtf8(e.what()));
  }
  // Reached after success and after a caught failure alike, so neither leaves the entry or the
  // busy count behind.
  pending_.remove(name);
  --busy_;
  Q_EMIT listsChanged();
  if (!failure.isEmpty()) Q_EMIT notice(failure);
}

}  // namespace tavrin
