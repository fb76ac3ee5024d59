#pragma once
// The two cards of the bookings popup over the till's screens:
//  - `ArrivalCardState` (QML: `ArrivalCard`): one new booking the server lists as an arrival at a time, the same one
//    while it stays listed and is not put off, else the first listed; its buttons take no taps for the first 900 ms
//    after an arrival appears, nor while its answer ("Confirm" or "Got it") is being written;
//  - `ReminderCardState` (QML: `ReminderCardState`): the due reminders (the example first), its title counting down
//    with the book's 15 s check, its buttons armed 900 ms after it is made.
// An answer that comes after the card has gone changes nothing.

#include "core/platform/task_scope.h"
#include "roles/terminal/bookings/reservation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin::bookings {

class ReservationsState;

class ArrivalCardState : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ArrivalCard)
  Q_PROPERTY(QObject* book READ bookObject WRITE setBook NOTIFY changed)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QVariantMap arrival READ arrival NOTIFY changed)
  Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
  Q_PROPERTY(QString answerLabel READ answerLabel NOTIFY changed)
  Q_PROPERTY(bool arming READ arming NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)

 public:
  static constexpr int kArmMs = 900;

  explicit ArrivalCardState(QObject* parent = nullptr);

  QObject* bookObject() const;
  void setBook(QObject* book);
  void setBook(ReservationsState* book);
  bool shown() const { return shownId_.has_value(); }
  const std::optional<QString>& shownId() const { return shownId_; }
  QVariantMap arrival() const;
  QString moreText() const;
  // "Confirm" for a pending booking, else "Got it".
  QString answerLabel() const;
  bool arming() const { return arming_; }
  bool busy() const { return busy_; }
  QString errorText() const { return error_.value_or(QString()); }

  // "Confirm" / "Got it": the answer written; nothing while arming or busy.
  Q_INVOKABLE void answer();
  QCoro::Task<> answerNow();
  // "Open": the arrival put off and `opened` with its day.
  Q_INVOKABLE void open();
  // "Later": the arrival put off.
  Q_INVOKABLE void putOff();

 Q_SIGNALS:
  void changed();
  void opened(const QString& day);

 private:
  void follow();
  std::optional<Reservation> current() const;

  QPointer<ReservationsState> book_;
  std::optional<QString> shownId_;
  bool arming_ = true;
  bool busy_ = false;
  std::optional<QString> error_;
  QTimer arm_;
  TaskScope scope_;
};

class ReminderCardState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* book READ bookObject WRITE setBook NOTIFY changed)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
  Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
  Q_PROPERTY(bool arming READ arming NOTIFY changed)

 public:
  explicit ReminderCardState(QObject* parent = nullptr);

  QObject* bookObject() const;
  void setBook(QObject* book);
  bool shown() const;
  QString title() const;
  // The first three due bookings: {"head", "detail", "allergy"} with the booking's values.
  QVariantList lines() const;
  QString moreText() const;
  bool arming() const { return arming_; }

  // "Got it": every due reminder acknowledged.
  Q_INVOKABLE void gotIt();
  // "Open": acknowledged, then the first booking's day opened unless it is the example.
  Q_INVOKABLE void open();

 Q_SIGNALS:
  void changed();
  void opened(const QString& day);

 private:
  QPointer<ReservationsState> book_;
  bool arming_ = true;
  QTimer arm_;
};

}  // namespace tavrin::bookings
