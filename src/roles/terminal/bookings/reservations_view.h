#pragma once
// The Reservations tab's state, one per till, made when the tab is first shown: the open day's bookings as rows
// (`BookingRowsModel`), the day bar's summary, the day strip and the month calendar worked out with the book's
// counts, the printed day list, and what the booking elements of the tab share: the book, the table store, the
// bill screen, the screen's questions and notices (`BookingAsks`, on screen unless a test attaches its own).
//
// A seated walk-in is finished here, after its form has closed: the table's tab is found or opened, tied to the
// walk-in, and its bill shown, while the screen that opened the form is still there.

#include "core/platform/task_scope.h"
#include "roles/terminal/bookings/booking_links.h"
#include "roles/terminal/bookings/booking_rows.h"
#include "roles/terminal/bookings/reservations_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tavrin {

class Clock;
class DevLog;
class StationPrinters;

namespace bookings {

struct BookingDesk {
  ReservationsState& book;
  DevLog& log;
  BookingTables* tables = nullptr;      // none: nothing is seated at a table
  TableBillOpener* bills = nullptr;     // none: no bill screen opens
  StationPrinters* printers = nullptr;  // none: nothing prints
  std::function<QString()> shopName{};
};

class ReservationsView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* book READ bookObject CONSTANT)
  Q_PROPERTY(QObject* tables READ tablesObject CONSTANT)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY screenChanged)
  Q_PROPERTY(int bookings READ bookings NOTIFY summaryChanged)
  Q_PROPERTY(int guests READ guests NOTIFY summaryChanged)
  Q_PROPERTY(QString bookingsWord READ bookingsWord NOTIFY summaryChanged)
  Q_PROPERTY(QString guestsWord READ guestsWord NOTIFY summaryChanged)
  Q_PROPERTY(int pendingCount READ pendingCount NOTIFY summaryChanged)
  Q_PROPERTY(bool offersWaitingDay READ offersWaitingDay NOTIFY summaryChanged)
  Q_PROPERTY(QString waitingDayText READ waitingDayText NOTIFY summaryChanged)
  Q_PROPERTY(bool spinner READ spinner NOTIFY summaryChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY summaryChanged)
  Q_PROPERTY(QString offlineText READ offlineText NOTIFY summaryChanged)

 public:
  explicit ReservationsView(BookingDesk desk, QObject* parent = nullptr);
  ~ReservationsView() override;

  ReservationsState& book() const { return desk_.book; }
  QObject* bookObject() const { return &desk_.book; }
  BookingTables* tables() const { return desk_.tables; }
  QObject* tablesObject() const { return desk_.tables; }
  TableBillOpener* bills() const { return desk_.bills; }
  BookingRowsModel& rows() { return rows_; }
  QObject* rowsObject() { return &rows_; }
  QQuickItem* screen() const { return screen_; }
  void setScreen(QQuickItem* screen);
  // The questions and notices: those attached, else the screen's.
  BookingAsks* asks() const;
  // Tests answer the questions themselves.
  void attachAsks(BookingAsks* asks) { attached_ = asks; }

  int bookings() const { return count_.bookings; }
  int guests() const { return count_.guests; }
  QString bookingsWord() const;
  QString guestsWord() const;
  int pendingCount() const { return pending_; }
  bool offersWaitingDay() const;
  QString waitingDayText() const;
  bool spinner() const;
  QString emptyText() const;
  // The offline banner's words.
  QString offlineText() const;

  // The day strip for the chosen day: {"key", "words", "sub", "count" ({bookings, guests} or undefined),
  // "selected"} for an extra first day when the chosen one lies outside the coming week, then the seven days.
  Q_INVOKABLE QVariantList strip(const QString& chosenKey) const;
  // The month of `anyDayKey`: {"title", "first" (its first day's key), "cells": [{"key" ("" for a blank), "day",
  // "muted", "count"}], "totals" ("3 bookings · 9 guests")}.
  Q_INVOKABLE QVariantMap month(const QString& anyDayKey) const;
  // The first day of the month `months` away from `monthKey`'s, and the book asked to count it.
  Q_INVOKABLE QString stepMonth(const QString& monthKey, int months) const;
  Q_INVOKABLE void countMonth(const QString& monthKey);
  Q_INVOKABLE QString todayKey() const { return desk_.book.todayKey(); }
  // Opens the day the server says bookings wait on.
  Q_INVOKABLE void openWaitingDay();
  // Prints the open day's list on the counter printer.
  Q_INVOKABLE void print();
  QCoro::Task<> printNow();

  // The open tab of a table (the last one whose number matches in upper case), else a tab opened there; none when
  // it could not be opened (its message shown in a red notice).
  QCoro::Task<std::optional<BookingTab>> tabAt(QString table);
  // A walk-in saved with a table: its tab found or opened, tied to it, and its bill shown, while `opener` lives.
  QCoro::Task<> seatWalkIn(BookResult saved, QString table, QPointer<QObject> opener);

 Q_SIGNALS:
  void summaryChanged();
  void screenChanged();

 private:
  void rebuild();

  BookingDesk desk_;
  BookingRowsModel rows_;
  QPointer<QQuickItem> screen_;
  std::unique_ptr<BookingAsks> screenAsks_;
  BookingAsks* attached_ = nullptr;
  DayCount count_;
  int pending_ = 0;
  TaskScope scope_;
};

// The text of a failure for the screen, without a leading "Exception: ".
QString failureText(const QString& text);

}  // namespace bookings
}  // namespace tavrin
