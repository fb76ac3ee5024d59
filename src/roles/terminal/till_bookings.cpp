/*
 * Serves the bookings screens from the till's table store. Each call reads the store afresh and
 * turns its rows into the bookings' own types, so no copy is held here to fall out of date. Once
 * the store is gone the lists come back empty and the picker answers nothing, while opening a
 * table throws.
 */
#include "roles/terminal/till_bookings.h"

#include "tables/tables_state.h"

namespace tavrin {

namespace {

bookings::BookingTab tabOf(const TableTab& tab) { return {tab.id, tab.clientSessionId, tab.tableNumber}; }

}  // namespace

TillBookingTables::TillBookingTables(TablesState& tables, QObject* parent)
    : BookingTables(parent), tables_(&tables) {
  connect(&tables, &TableStoreLink::changed, this, &BookingTables::changed);
}

QList<bookings::BookingTab> TillBookingTables::tabs() {
  QList<bookings::BookingTab> out;
  if (!tables_) return out;
  for (const TableTab& tab : tables_->tabs()) out << tabOf(tab);
  return out;
}

QList<bookings::TableDef> TillBookingTables::tableDefs() {
  QList<bookings::TableDef> out;
  if (!tables_) return out;
  for (const Json& def : tables_->tableDefs()) out << bookings::TableDef::fromJson(def);
  return out;
}

QCoro::Task<bookings::BookingTab> TillBookingTables::openTable(QString tableNumber) {
  QPointer<TablesState> tables = tables_;
  // Throws where the lists return empty: the caller needs a tab, and the return type has no way to
  // say there is none.
  if (!tables) throw TablesError(QStringLiteral("The till has no tables."));
  const TableTab tab = co_await tables->openTable(std::move(tableNumber));
  co_return tabOf(tab);
}

QCoro::Task<std::optional<QString>> TillBookingTables::pickTable(QString hint, QString title) {
  QPointer<TablesState> tables = tables_;
  if (!tables) co_return std::nullopt;
  std::optional<QString> picked = co_await tables->moves().pickTable(std::move(hint), std::move(title));
  co_return picked;
}

}  // namespace tavrin
