#pragma once
// What the booking screens need of the rest of the till, each behind a small interface that the till fills and
// tests script:
//  - `BookingTables`: the till's table store as seating uses it (its open tabs, the floor plan's tables, opening a
//    table, the floor plan's table picker);
//  - `TableBillOpener`: the bill screen of a table's tab, pushed as a page;
//  - `BookingAsks`: the questions and pickers (save anyway, a harmful step, the tables of a booking, a clock time,
//    giving a loyalty reward) and the screen's notices, answered on screen by `QmlBookingAsks`.
// Each question completes when its dialog closes; false or none when it was dismissed or its screen went.

#include "roles/terminal/bookings/booking_form_rules.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin::bookings {

// An open table tab as seating reads it.
struct BookingTab {
  QString id;                             // the server's id, else the session id made on the till
  std::optional<QString> clientSessionId;
  QString tableNumber;

  // What ties a booking to the tab: the session id, else the id.
  QString sessionRef() const { return clientSessionId.value_or(id); }
};

class BookingTables : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The open tabs, in the store's order.
  virtual QList<BookingTab> tabs() = 0;
  // The floor plan's tables in their order; empty when it has none.
  virtual QList<TableDef> tableDefs() = 0;
  // Opens a tab at the table; throws (the store's message) when it cannot.
  virtual QCoro::Task<BookingTab> openTable(QString tableNumber) = 0;
  // The floor plan in pick mode: the table chosen, or none when it was left.
  virtual QCoro::Task<std::optional<QString>> pickTable(QString hint, QString title) = 0;

 Q_SIGNALS:
  // The tabs or the tables changed.
  void changed();
};

class TableBillOpener {
 public:
  virtual ~TableBillOpener() = default;
  // Pushes the bill screen of the tab with that id.
  virtual void openBill(const QString& tabId) = 0;
};

// The table picker's offer: the plan's tables, those other bookings keep, those picked already.
struct TablesOffer {
  QString title;
  QList<TableDef> defs;
  QSet<QString> kept;
  QStringList picked;
};

class BookingAsks {
 public:
  virtual ~BookingAsks() = default;
  // "Save it anyway?" with the refusal's message: true for "Save anyway".
  virtual QCoro::Task<bool> askAnyway(QString message) = 0;
  // A harmful step: `question` as the title, `text` under it, "Back" and `confirm` (red): true for `confirm`.
  virtual QCoro::Task<bool> sure(QString question, QString text, QString confirm) = 0;
  // The tables of a booking: those picked, in the order picked (empty for "No table yet"); none for "Back".
  virtual QCoro::Task<std::optional<QStringList>> pickTables(TablesOffer offer) = 0;
  // A clock time in steps of five minutes, starting on `start`.
  virtual QCoro::Task<std::optional<ClockChoice>> pickClock(ClockChoice start) = 0;
  // "Give the reward?" with `text`: true for "Give reward".
  virtual QCoro::Task<bool> giveReward(QString text) = 0;
  // A short message on the screen, red when `error`, for `ms` milliseconds.
  virtual void notice(QString text, bool error, int ms) = 0;
};

}  // namespace tavrin::bookings
