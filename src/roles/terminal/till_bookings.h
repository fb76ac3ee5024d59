#pragma once
// What the till hands its bookings screens and its loyalty desk:
//  - `TillBookingTables`: the table store as seating uses it (its open tabs, the table definitions, opening a
//    table, the floor plan's picker, none until the floor plan sets one);
//  - `TillBillOpener`: the bill screen of a table's tab, opened by the till's page on `billWanted` (for now a page
//    that names the tab; the table bill screen takes its place when it lands).

#include "roles/terminal/bookings/booking_links.h"

#include <QObject>
#include <QPointer>

namespace tavrin {

class TablesState;

class TillBookingTables : public bookings::BookingTables {
  Q_OBJECT

 public:
  explicit TillBookingTables(TablesState& tables, QObject* parent = nullptr);
  QList<bookings::BookingTab> tabs() override;
  QList<bookings::TableDef> tableDefs() override;
  QCoro::Task<bookings::BookingTab> openTable(QString tableNumber) override;
  QCoro::Task<std::optional<QString>> pickTable(QString hint, QString title) override;

 private:
  QPointer<TablesState> tables_;
};

class TillBillOpener : public QObject, public bookings::TableBillOpener {
  Q_OBJECT

 public:
  using QObject::QObject;
  void openBill(const QString& tabId) override { Q_EMIT billWanted(tabId); }

 Q_SIGNALS:
  void billWanted(const QString& tabId);
};

}  // namespace tavrin
