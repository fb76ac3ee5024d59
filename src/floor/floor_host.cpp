// The floor's host: the screen states it makes and the pages it asks the role's navigator for.
#include "floor/floor_host.h"

#include "core/platform/tasks.h"
#include "floor/floor_rules.h"
#include "tables/tables_state.h"
#include "ui/qml_answer.h"

#include <QQmlEngine>

#include <limits>

namespace tavrin::floorplan {

namespace {
// A page waits for staff as long as it takes.
constexpr int kNoLimitMs = std::numeric_limits<int>::max();
}  // namespace

// Puts the host itself into the services as their `pages` before any screen is made, since each
// screen state is built from `s_` and asks for its pages through it. A page then runs in a circle:
// `request` stores it under a new id and emits `pageRequested`, `openPage` builds the state for
// that id, and `pageClosed` hands the answer back to the waiting coroutine.
FloorHost::FloorHost(FloorServices services, OpenCheckout checkout, QObject* parent)
    : QObject(parent), s_(std::move(services)), checkout_(std::move(checkout)) {
  s_.pages = this;
}

// Screens are disposed first, then the waiting pages are released with an empty answer, which
// callers treat as dismissed. `pages_` is emptied before anything is released, so a coroutine that
// resumes finds no old entries.
FloorHost::~FloorHost() {
  for (const QPointer<FloorScreen>& s : std::as_const(opened_))
    if (s) s->dispose();
  // Whoever waits for a page is let go with the host.
  const QHash<int, std::shared_ptr<Page>> open = std::exchange(pages_, {});
  for (const std::shared_ptr<Page>& p : open) p->shot.give(QVariant());
}

// Entries whose screen has been deleted are null by now and are dropped first, so the list does
// not grow with every screen opened. C++ ownership keeps the QML engine's garbage collector from
// deleting a state that QML received as a return value.
QObject* FloorHost::keep(FloorScreen* state, QQuickItem* screen) {
  opened_.removeAll(QPointer<FloorScreen>());
  opened_ << QPointer<FloorScreen>(state);
  if (screen) QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
  return state;
}

// The caller owns the state; the host holds only a `QPointer`, which turns null when the caller
// lets it go.
std::unique_ptr<TablesScreenState> FloorHost::makeFloor(bool orderOnly) {
  auto state = std::make_unique<TablesScreenState>(s_, orderOnly, false);
  keep(state.get(), nullptr);
  return state;
}

QObject* FloorHost::openFloor(QQuickItem* screen, bool orderOnly, bool picking) {
  return keep(new TablesScreenState(s_, orderOnly, picking, screen), screen);
}

// The page is only looked up, not taken, because it must stay registered until `pageClosed`
// delivers its answer. An unknown id, or a kind without a state here such as "register", gives
// null.
QObject* FloorHost::openPage(QQuickItem* screen, int pageId) {
  const std::shared_ptr<Page> page = pages_.value(pageId);
  if (!page) return nullptr;
  if (page->kind == QLatin1String("bill")) {
    auto* state = new TableDetailScreenState(s_, page->bill, screen);
    // The state is registered before loading starts, so the host can already dispose it while the
    // load is running.
    keep(state, screen);
    state->load();
    return state;
  }
  if (page->kind == QLatin1String("close")) return keep(new TableCloseScreenState(s_, page->tab, screen), screen);
  if (page->kind == QLatin1String("pick")) return keep(new TablesScreenState(s_, false, true, screen), screen);
  return nullptr;
}

// Taking the page out makes the first answer the only one: closing the same id again finds
// nothing.
void FloorHost::pageClosed(int pageId, const QVariant& answer) {
  const std::shared_ptr<Page> page = pages_.take(pageId);
  if (page) page->shot.give(answer);
}

QCoro::Task<QVariant> FloorHost::request(QString kind, QVariantMap args, std::shared_ptr<Page> page) {
  static const QMetaMethod requested = QMetaMethod::fromSignal(&FloorHost::pageRequested);
  // With nobody connected to the signal, no page would open and the wait below would have nobody
  // to end it, so an empty answer is returned at once.
  if (!isSignalConnected(requested)) co_return QVariant();
  const int id = next_++;
  // Kind and entry are set before the signal goes out, because a receiver may call `openPage` with
  // this id while the signal is still being delivered.
  page->kind = kind;
  pages_.insert(id, page);
  const lan::OneShot<QVariant> shot = page->shot;
  Q_EMIT pageRequested(id, kind, args);
  const std::optional<QVariant> answer = co_await shot.wait(kNoLimitMs);
  co_return answer.value_or(QVariant());
}

void FloorHost::openBill(const QString& tabId) {
  // A blank id names no tab, so no page is requested for it.
  if (tabId.trimmed().isEmpty()) return;
  BillArgs args;
  args.tabId = tabId;
  runDetached(bill(args), QPointer<DevLog>(&s_.log), QStringLiteral("till"), QStringLiteral("opening a table's bill"),
              LogLevel::warn);
}

void FloorHost::openTableBill(const QString& number) {
  runDetached(billOf(number), QPointer<DevLog>(&s_.log), QStringLiteral("till"),
              QStringLiteral("opening the bill of Table ") + number, LogLevel::warn);
}

namespace {
// The open tab of a table, by its key.
std::optional<TableTab> openTabOf(TablesState& tables, const QString& number) {
  // Both sides are compared as keys, so the number asked for need not be written exactly as the
  // tab has it.
  const QString key = tableKey(number);
  for (const TableTab& t : tables.tabs())
    if (tableKey(t.tableNumber) == key) return t;
  return std::nullopt;
}
}  // namespace

// Reuses the table's open tab or opens a new one, then shows its bill. The number is taken by
// value because the coroutine can outlast the call that started it.
QCoro::Task<> FloorHost::billOf(QString number) {
  number = number.trimmed();
  if (number.isEmpty()) co_return;
  BillArgs args;
  if (const std::optional<TableTab> open = openTabOf(s_.tables, number)) {
    args.tabId = open->id;
  } else {
    // A failure is not caught here: it ends the coroutine before any page is requested, and the
    // detached run started by `openTableBill` receives it.
    const TableTab opened = co_await scope_(s_.tables.openTable(number));
    args.tabId = opened.id;
  }
  co_await scope_(bill(args));
}

namespace {
// Holds the host weakly and checks it before use. No pick becomes an empty QVariant, since the QML
// side has no optional.
QCoro::Task<QVariant> pickedOf(QPointer<FloorHost> host, QString note, QString title) {
  if (!host) co_return QVariant();
  const std::optional<QString> picked = co_await host->pick(std::move(note), std::move(title));
  if (!picked) co_return QVariant();
  co_return QVariant(*picked);
}
}  // namespace

QObject* FloorHost::pickTable(QQuickItem* screen, const QString& title, const QString& note) {
  // The answer object belongs to a QML engine, so without a screen, or with one outside an engine,
  // there is nothing to return.
  QQmlEngine* engine = screen ? qmlEngine(screen) : nullptr;
  if (!engine) return nullptr;
  return QmlAnswer::of(engine, pickedOf(QPointer<FloorHost>(this), note, title));
}

QCoro::Task<> FloorHost::bill(BillArgs args) {
  auto page = std::make_shared<Page>();
  // The full arguments travel in the page, for `openPage` to build the state from; the map holds
  // only what the navigator is told.
  page->bill = args;
  const QVariantMap shown{{"tabId", args.tabId}, {"readOnly", args.readOnly}};
  co_await request(QStringLiteral("bill"), shown, page);
}

QCoro::Task<std::optional<QString>> FloorHost::closeScreen(TableTab tab) {
  auto page = std::make_shared<Page>();
  page->tab = tab;
  const QVariantMap shown{{"tabId", tab.id}, {"table", tab.tableNumber}};
  const QVariant answer = co_await request(QStringLiteral("close"), shown, page);
  // Only an absent answer counts as not closed. An empty string is passed on as it stands, unlike
  // in `pick`.
  if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
  co_return answer.toString();
}

QCoro::Task<> FloorHost::addItems(QString tabId) {
  const QVariantMap shown{{"tabId", tabId}};
  // This page carries no data of its own and only holds the wait, so the coroutine resumes when
  // the register page is closed.
  co_await request(QStringLiteral("register"), shown, std::make_shared<Page>());
}

QCoro::Task<std::optional<checkout::CheckoutResult>> FloorHost::checkout(checkout::CheckoutInputs inputs) {
  // Without a checkout function the caller gets the same empty result as from a checkout that
  // returns none.
  if (!checkout_) co_return std::nullopt;
  const std::optional<checkout::CheckoutResult> result = co_await checkout_(std::move(inputs));
  co_return result;
}

QCoro::Task<std::optional<QString>> FloorHost::pick(QString note, QString title) {
  const QVariantMap shown{{"note", note}, {"title", title}};
  const QVariant answer = co_await request(QStringLiteral("pick"), shown, std::make_shared<Page>());
  // An empty string counts as no pick, so callers never receive a blank table number.
  if (!answer.isValid() || answer.isNull() || answer.toString().isEmpty()) co_return std::nullopt;
  co_return answer.toString();
}

}  // namespace tavrin::floorplan
