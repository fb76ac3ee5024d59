/*
 * Holds what two register sheets show and turns their taps into answers. The allergy sheet keeps
 * no set of its own: one callback tells it whether an allergen is chosen and another takes the
 * taps. The table sheet reads tabs and definitions from the table store at each call, and passes
 * on the store's change signal so that its view reads again. Picking a table ends in `choose`, at
 * once when an open tab is found, or after `open` has waited for the store; a failure there leaves
 * the sheet unanswered.
 */
#include "register/register_sheets.h"

#include "core/domain/allergens.h"
#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "register/register_tables.h"
#include "core/platform/tasks.h"

#include <QVariantMap>

#include <algorithm>
#include <exception>

namespace tavrin {

namespace {
const QString kTill = QStringLiteral("till");
}

// Cuts the first match wherever it stands, 11 characters long: "Exception: table 5 is taken"
// becomes "table 5 is taken". A text without it comes back unchanged.
QString screenText(const QString& failure) {
  QString text = failure;
  const qsizetype at = text.indexOf(QLatin1String("Exception: "));
  if (at >= 0) text.remove(at, 11);
  return text;
}

// --- allergies -----------------------------------------------------------------------------------------------------

AllergySheetState::AllergySheetState(QString title, Selected selected, Toggle toggle, QObject* parent)
    : QObject(parent), title_(std::move(title)), selected_(std::move(selected)), toggle_(std::move(toggle)) {}

// The choice is asked for at each read; without a `selected_` callback each chip reads as not
// chosen.
QVariantList AllergySheetState::chips() const {
  QVariantList out;
  for (const QString& name : allergenNames())
    out.append(QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("icon"), allergenIcon(name)},
                           {QStringLiteral("selected"), selected_ && selected_(name)}});
  return out;
}

// The signal follows the callback, so that chips read in answer to it are asked for after the
// caller has had the tap. An unknown name does nothing.
void AllergySheetState::toggle(const QString& name) {
  if (!allergenNames().contains(name) || !toggle_) return;
  toggle_(name);
  Q_EMIT changed();
}

// --- which table -----------------------------------------------------------------------------------------------------

WhichTableState::WhichTableState(RegisterTables& tables, const Clock& clock, DevLog& log, QObject* parent)
    : QObject(parent), tables_(tables), clock_(clock), log_(&log) {
  connect(&tables_, &RegisterTables::changed, this, &WhichTableState::changed);
}

QList<TableTab> WhichTableState::openTabs() const {
  QList<TableTab> out;
  for (const TableTab& t : tables_.tabs())
    if (t.isOpen()) out.append(t);
  return out;
}

// "Bar", " Bar " and "Patio" give two rooms. With fewer than two the list is empty, which also
// switches off the filter in `tiles`.
QStringList WhichTableState::rooms() const {
  QStringList rooms;
  for (const Json& d : tables_.tableDefs()) {
    const QString r = jr::textOr(d, {"room"}).trimmed();
    if (!r.isEmpty() && !rooms.contains(r)) rooms.append(r);
  }
  if (rooms.size() < 2) return {};
  rooms.sort();
  return rooms;
}

void WhichTableState::setRoom(const QString& room) {
  if (room == room_) return;
  room_ = room;
  Q_EMIT changed();
}

bool WhichTableState::hasDefinitions() const { return !tables_.tableDefs().empty(); }
bool WhichTableState::hasOpenTabs() const { return !openTabs().isEmpty(); }

QVariantList WhichTableState::tiles() const {
  const QList<TableTab> open = openTabs();
  auto tile = [&](const QString& key, const QString& number, const QString& name, const TableTab* tab, bool stray) {
    QVariantMap m{{QStringLiteral("key"), key},
                  {QStringLiteral("number"), number},
                  {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Table ") + number : name},
                  {QStringLiteral("stray"), stray},
                  {QStringLiteral("tabId"), tab ? tab->id : QString()},
                  {QStringLiteral("due"), tab ? format::money(tab->total, tab->currency) : QString()},
                  {QStringLiteral("paid"), tab && tab->paidAmount > 0.004},
                  {QStringLiteral("age"), QString()}};
    // Whole minutes, rounded down: opened 750 seconds ago gives "12 min". An opening time ahead of
    // this clock counts as 0.
    if (tab && tab->openedAt) {
      const qint64 minutes = std::max<qint64>(0, tab->openedAt->secsTo(clock_.now()) / 60);
      m[QStringLiteral("age")] = QString::number(minutes) + QStringLiteral(" min");
    }
    return m;
  };
  QVariantList out;
  QStringList defined;
  // A room chosen earlier must not hide tables once the rooms are no longer offered.
  const QString room = rooms().isEmpty() ? QString() : room_;
  for (const Json& d : tables_.tableDefs()) {
    const QString number = jr::textOr(d, {"number"}).trimmed();
    // Gathered before the room filter, or an open tab of a table in another room would be listed
    // below as a stray.
    defined.append(number.toUpper());
    if (!room.isEmpty() && jr::textOr(d, {"room"}).trimmed() != room) continue;
    const TableTab* tab = nullptr;
    // The first open tab with the number wins, blanks and case aside: " t4 " matches "T4". `tab`
    // points into `open`, which lives until the tiles are built.
    for (const TableTab& t : open)
      if (t.tableNumber.trimmed().toUpper() == number.toUpper()) {
        tab = &t;
        break;
      }
    out.append(tile(QStringLiteral("def:") + number, number, jr::textOr(d, {"name"}), tab, false));
  }
  for (const TableTab& t : open)
    if (!defined.contains(t.tableNumber.trimmed().toUpper()))
      out.append(tile(QStringLiteral("tab:") + t.id, t.tableNumber, QString(), &t, true));
  return out;
}

void WhichTableState::choose(TableTab tab) {
  // Stored before the signal, so that whoever hears `answered` can read `chosen()`.
  chosen_ = std::move(tab);
  Q_EMIT answered();
}

QCoro::Task<> WhichTableState::open(QString number) {
  // Set before the wait below, the flag turns away a second tap that would open another tab.
  if (busy_) co_return;
  busy_ = true;
  Q_EMIT changed();
  std::optional<QString> failure;
  std::optional<TableTab> opened;
  try {
    TableTab tab = co_await scope_(tables_.openTable(number));
    opened = std::move(tab);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  busy_ = false;
  Q_EMIT changed();
  if (failure) {
    // The log gets the whole failure, the screen the shortened one. `log_` is checked because the
    // log may have gone during the wait.
    if (log_) log_->add(kTill, QStringLiteral("Could not open a table for an eat-in ticket"), *failure, LogLevel::warn);
    Q_EMIT refused(screenText(*failure));
    co_return;
  }
  if (opened) choose(*opened);
}

QCoro::Task<> WhichTableState::openDefinedNow(QString number) {
  const QString wanted = number.trimmed().toUpper();
  // Looks again at the time of the tap, since a tab may have been opened after the tiles were
  // read.
  for (const TableTab& t : openTabs())
    if (t.tableNumber.trimmed().toUpper() == wanted) {
      choose(t);
      co_return;
    }
  const QString trimmed = number.trimmed();
  co_await open(trimmed);
}

QCoro::Task<> WhichTableState::newTableNow(QString text) {
  const QString number = text.trimmed();
  if (number.isEmpty()) co_return;
  co_await open(number);
}

void WhichTableState::openDefined(const QString& number) {
  runDetached(openDefinedNow(number), log_, kTill, QStringLiteral("opening a defined table"));
}

void WhichTableState::openTab(const QString& tabId) {
  for (const TableTab& t : openTabs())
    if (t.id == tabId) {
      choose(t);
      return;
    }
}

void WhichTableState::newTable(const QString& text) {
  runDetached(newTableNow(text), log_, kTill, QStringLiteral("opening a new table"));
}

}  // namespace tavrin
