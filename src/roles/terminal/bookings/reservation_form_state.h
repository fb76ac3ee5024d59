#pragma once
// The booking and walk-in form (QML: `ReservationFormState`), in one of three modes fixed when it opens: a new
// booking, a change of `edit`, or a walk-in. It holds the party size, the day and the free times read for it (only
// the newest read is taken), the chosen start and tables, a walk-in's table, the guest's fields and the extra ones
// shown, and saves once per tap: the body built by `formBody`, a refusal the till may override asked with "Save it
// anyway?" and sent again with "force", every send of one opening carrying the same client reference. After every
// wait the form checks that it is still open (this object goes with it). Once saved it asks to close; a booking then
// opens its day in the book, and a seated walk-in is finished by the Reservations tab (`seatWalkIn`) while the
// screen that opened the form is still there.

#include "core/platform/task_scope.h"
#include "roles/terminal/bookings/booking_form_rules.h"
#include "roles/terminal/bookings/reservation.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin::bookings {

class ReservationsView;

class ReservationFormState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QObject* view READ viewObject WRITE setView NOTIFY changed)
  Q_PROPERTY(QString editId READ editId WRITE setEditId NOTIFY changed)
  Q_PROPERTY(bool walkIn READ walkIn WRITE setWalkIn NOTIFY changed)
  Q_PROPERTY(QObject* opener READ opener WRITE setOpener NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool editing READ editing NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
  Q_PROPERTY(QString occasion READ occasion WRITE setOccasion NOTIFY changed)
  Q_PROPERTY(QString allergies READ allergies WRITE setAllergies NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(QStringList more READ more NOTIFY changed)
  Q_PROPERTY(QStringList addKeys READ addKeys NOTIFY changed)
  Q_PROPERTY(QString focusKey READ focusKey NOTIFY changed)
  Q_PROPERTY(int guests READ guests NOTIFY changed)
  Q_PROPERTY(bool many READ many NOTIFY changed)
  Q_PROPERTY(QString dayKey READ dayKey NOTIFY changed)
  Q_PROPERTY(bool hasAt READ hasAt NOTIFY changed)
  Q_PROPERTY(QVariantList slotGroups READ slotGroups NOTIFY changed)
  Q_PROPERTY(QString slotsNote READ slotsNote NOTIFY changed)
  Q_PROPERTY(QString otherAt READ otherAt NOTIFY changed)
  Q_PROPERTY(QString tablesText READ tablesText NOTIFY changed)
  Q_PROPERTY(QVariantList walkInTiles READ walkInTileList NOTIFY changed)
  Q_PROPERTY(bool noFreeTable READ noFreeTable NOTIFY changed)
  Q_PROPERTY(QString seat READ seatText NOTIFY changed)
  Q_PROPERTY(bool looking READ looking NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(QString readBack READ readBackText NOTIFY changed)
  Q_PROPERTY(QString saveWords READ saveWordsText NOTIFY changed)

 public:
  explicit ReservationFormState(QObject* parent = nullptr);
  ~ReservationFormState() override;

  QObject* viewObject() const;
  void setView(QObject* view);
  const QString& editId() const { return editId_; }
  void setEditId(const QString& id);
  bool walkIn() const { return walkIn_; }
  void setWalkIn(bool walkIn);
  QObject* opener() const { return opener_; }
  void setOpener(QObject* opener);
  // Takes the form's values (from `edit` when given) and starts the first read of free times. QML does this when
  // the form is made; tests once they have set the properties.
  void begin();
  bool ready() const { return begun_; }

  bool editing() const { return edit_.has_value(); }
  QString title() const;
  QString nameLabel() const;
  const QString& name() const { return values_.name; }
  void setName(const QString& v);
  const QString& phone() const { return values_.phone; }
  void setPhone(const QString& v);
  const QString& occasion() const { return values_.occasion; }
  void setOccasion(const QString& v);
  const QString& allergies() const { return values_.allergies; }
  void setAllergies(const QString& v);
  const QString& note() const { return values_.note; }
  void setNote(const QString& v);
  const QStringList& more() const { return more_; }
  QStringList addKeys() const;
  const QString& focusKey() const { return focus_; }
  int guests() const { return values_.guests; }
  bool many() const { return many_; }
  QString dayKey() const { return dayKeyOf(day_); }
  const QDate& day() const { return day_; }
  bool hasAt() const { return values_.at.has_value(); }
  const std::optional<QDateTime>& at() const { return values_.at; }
  const QStringList& tables() const { return values_.tables; }
  const std::optional<QList<BookSlot>>& freeTimes() const { return slots_; }
  // Morning, Afternoon and Evening, each {"name", "slots": [{"time", "full", "selected", "index"}]} when it has any.
  QVariantList slotGroups() const;
  QString slotsNote() const;
  // The chosen start's time when no free time lies at it (its own tile); empty otherwise.
  QString otherAt() const;
  QString tablesText() const;
  QList<WalkInTile> walkInTiles() const;
  QVariantList walkInTileList() const;
  bool noFreeTable() const;
  const std::optional<QString>& seat() const { return values_.seat; }
  QString seatText() const { return values_.seat.value_or(QString()); }
  bool looking() const { return looking_; }
  bool saving() const { return saving_; }
  const std::optional<QString>& error() const { return error_; }
  QString errorText() const { return error_.value_or(QString()); }
  QString readBackText() const;
  QString saveWordsText() const;
  const QString& clientRef() const { return values_.clientRef; }
  FormValues values() const { return values_; }

  // The party-size tiles: a number (the large-party mode off), "9+" (on, 9 guests), "Fewer" and "More".
  Q_INVOKABLE void chooseNumber(int n);
  Q_INVOKABLE void chooseMany();
  Q_INVOKABLE void fewer();
  Q_INVOKABLE void moreGuests();
  Q_INVOKABLE void setDay(const QString& dayKey);
  // A time tile: the slot at `index` of the free times.
  Q_INVOKABLE void chooseSlot(int index);
  Q_INVOKABLE void otherTime();
  Q_INVOKABLE void chooseTables();
  // A walk-in's table tile ("" for "Wait").
  Q_INVOKABLE void setSeat(const QString& table);
  Q_INVOKABLE void addMore(const QString& key);
  Q_INVOKABLE void save();
  Q_INVOKABLE void tryAgain();

  QCoro::Task<> look();
  QCoro::Task<> otherTimeNow();
  QCoro::Task<> chooseTablesNow();
  QCoro::Task<> saveNow();
  QCoro::Task<> tryAgainNow();

  void classBegin() override {}
  void componentComplete() override { begin(); }

 Q_SIGNALS:
  void changed();
  // Saved: the form closes.
  void closeRequested();

 private:
  void setGuests(int n);
  QCoro::Task<BookResult> send(Json body);

  QPointer<ReservationsView> view_;
  QString editId_;
  bool walkIn_ = false;
  QPointer<QObject> opener_;
  bool begun_ = false;
  std::optional<Reservation> edit_;
  FormValues values_;
  QStringList more_;
  QString focus_;
  bool many_ = false;
  QDate day_;
  std::optional<QList<BookSlot>> slots_;
  bool looking_ = false;
  bool saving_ = false;
  std::optional<QString> error_;
  int lookSeq_ = 0;
  TaskScope scope_;
};

}  // namespace tavrin::bookings
