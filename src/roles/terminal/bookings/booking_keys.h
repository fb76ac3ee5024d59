#pragma once
// The steps of one booking as a row of the list or the booking detail writes them (QML: `BookingKeys`): the next
// step, the detail's buttons for its status, a step written with the offer to force a refusal the till may
// override, seating (which opens the party's table and shows its bill), a harmful step asked first, and the
// booking's tables chosen. Each element has its own: `busy` while its write runs, `message` why its last write
// failed. After every wait the element is checked to be still there (this object goes with it); the table store,
// the bill screen and the screen's notices are taken before the first wait.

#include "core/platform/task_scope.h"
#include "roles/terminal/bookings/booking_words.h"
#include "roles/terminal/bookings/reservation.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin::bookings {

class ReservationsView;

class BookingKeysState : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(BookingKeys)
  Q_PROPERTY(QObject* view READ viewObject WRITE setView NOTIFY changed)
  Q_PROPERTY(QString bookingId READ bookingId WRITE setBookingId NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString message READ messageText NOTIFY changed)
  Q_PROPERTY(bool hasStep READ hasStep NOTIFY changed)
  Q_PROPERTY(QString stepLabel READ stepLabel NOTIFY changed)
  Q_PROPERTY(QColor stepColor READ stepColor NOTIFY changed)
  Q_PROPERTY(QVariantList keys READ keys NOTIFY changed)

 public:
  explicit BookingKeysState(QObject* parent = nullptr);

  QObject* viewObject() const;
  void setView(QObject* view);
  ReservationsView* view() const;
  const QString& bookingId() const { return id_; }
  void setBookingId(const QString& id);
  bool busy() const { return busy_; }
  const std::optional<QString>& message() const { return message_; }
  QString messageText() const { return message_.value_or(QString()); }
  // The booking as the book holds it now.
  std::optional<Reservation> booking() const;
  std::optional<Step> step() const;
  bool hasStep() const { return step().has_value(); }
  QString stepLabel() const;
  QColor stepColor() const;
  // The detail's buttons below the step: {"label", "danger", "wide", "index"}.
  QVariantList keys() const;

  // The row's step: once it has finished, a failure's message in a red notice while the row is there.
  Q_INVOKABLE void next();
  // The detail's step (its message shows in the detail).
  Q_INVOKABLE void runStep();
  // The detail's button `index` of `keys`; "Edit" asks the screen to open the form (`editWanted`).
  Q_INVOKABLE void key(int index);

  QCoro::Task<> nextNow();
  QCoro::Task<> stepNow();
  QCoro::Task<> keyNow(int index);
  // Writes a change of the booking; none when there is no booking or a write runs.
  QCoro::Task<std::optional<BookResult>> doChange(Json changes);
  QCoro::Task<> seatNow();
  QCoro::Task<> sureNow(QString question, QString confirm, QString status);
  QCoro::Task<> chooseTablesNow();

 Q_SIGNALS:
  void changed();
  void editWanted(const QString& id);

 private:
  QCoro::Task<> writeStatus(QString status);

  QPointer<ReservationsView> view_;
  QString id_;
  bool busy_ = false;
  std::optional<QString> message_;
  TaskScope scope_;
};

}  // namespace tavrin::bookings
