#pragma once
// The bookings book: the till's one store of table bookings, read and written through the device API.
//
// It holds the open day's bookings, today's bookings for the reminders (`BookReminders`), the bookings and guests
// counted per day, the new bookings the till must notice (arrivals: each rung for once, put off for the life of
// the book), the number waiting to be confirmed and the reminders due. Today's last answer is kept in the
// preferences ("reservations.day") and taken again at start, before the first refresh answers. Every write comes
// back as a `BookResult`.
//
// Refreshes are not serialised: the 45 s timer, a change from the cloud, a day opened and the screens' "Try again"
// may each start one while another waits; each takes its own answer, a late answer never replaces the list of a day
// opened meanwhile, and after `dispose` nothing more happens. Day answers are decoded and read on a worker. The
// 15 s reminder check reads memory only. One per till, made and started by the till's role app.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "net/http_client.h"
#include "roles/terminal/bookings/book_reminders.h"
#include "roles/terminal/bookings/reservation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

namespace bookings {

struct BookServices {
  HttpClient& http;
  Preferences& prefs;
  const Clock& clock;
  DevLog& log;
  // Whether bookings are offered on this till (a paired device whose role takes bookings).
  std::function<bool()> enabled{};
  // The device API's headers.
  std::function<HttpHeaders()> headers{};
  // The staff member signed in at the till; empty for nobody.
  std::function<QString()> staffName{};
  // The base addresses of reads and writes.
  std::function<QString()> apiBase{};
  std::function<QString()> writeBase{};
  // Rings the bell `times` times (never fails).
  std::function<void(int times)> ring{};
};

struct BookTimings {
  int refreshMs = 45'000;
  int reminderMs = 15'000;
  int requestTimeoutMs = 12'000;
  int weekCountMs = 180'000;  // the coming week is counted at most this often
  int countGroup = 6;         // days counted at once
};

class ReservationsState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString day READ day NOTIFY updated)
  Q_PROPERTY(bool isToday READ isToday NOTIFY updated)
  Q_PROPERTY(int waiting READ waiting NOTIFY updated)
  Q_PROPERTY(QString waitingOn READ waitingOnText NOTIFY updated)
  Q_PROPERTY(bool loading READ loading NOTIFY updated)
  Q_PROPERTY(bool offline READ offline NOTIFY updated)
  Q_PROPERTY(bool unsupported READ unsupported NOTIFY updated)
  Q_PROPERTY(bool hasUpdated READ hasUpdated NOTIFY updated)
  Q_PROPERTY(QString updatedAtText READ updatedAtText NOTIFY updated)
  Q_PROPERTY(QVariantList remindMinutes READ remindMinutesList NOTIFY updated)
  Q_PROPERTY(QString remindShort READ remindShort NOTIFY updated)
  Q_PROPERTY(QVariantList reminders READ reminderMaps NOTIFY updated)
  Q_PROPERTY(int revision READ revision NOTIFY updated)

 public:
  static constexpr const char* kPath = "/api/device/reservations";
  static constexpr const char* kRemind1Key = "reservations.remind1";
  static constexpr const char* kRemind2Key = "reservations.remind2";
  static constexpr const char* kDayKey = "reservations.day";

  explicit ReservationsState(BookServices services, BookTimings timings = {}, QObject* parent = nullptr);
  ~ReservationsState() override;

  // --- what the screens read -------------------------------------------------------------------------------------
  const QString& day() const { return day_; }
  bool followsToday() const { return followsToday_; }
  bool isToday() const;
  const QList<Reservation>& list() const { return list_; }
  int waiting() const { return waiting_; }
  // A day key the server named with `waiting`; none when it named none, or something that is not a day key.
  const std::optional<QString>& waitingOn() const { return waitingOn_; }
  QString waitingOnText() const { return waitingOn_.value_or(QString()); }
  bool loading() const { return loading_; }
  bool offline() const { return offline_; }
  bool unsupported() const { return unsupported_; }
  const std::optional<QDateTime>& updatedAt() const { return updatedAt_; }
  bool hasUpdated() const { return updatedAt_.has_value(); }
  QString updatedAtText() const;
  const QList<int>& remindMinutes() const { return reminders_.lead; }
  QVariantList remindMinutesList() const;
  QString remindShort() const;
  const QHash<QString, DayCount>& counts() const { return counts_; }
  const std::optional<QDateTime>& countedAt() const { return countedAt_; }
  const BookReminders& reminderBook() const { return reminders_; }
  const QList<Reservation>& incoming() const { return incoming_; }
  const QSet<QString>& heard() const { return heard_; }
  const QSet<QString>& putOff() const { return putOff_; }
  bool stopped() const { return stopped_; }
  // The arrivals not put off, in the server's order.
  QList<Reservation> arrivals() const;
  // The due reminders (the example first).
  QList<Reservation> reminders() const;
  QVariantList reminderMaps() const;
  int revision() const { return revision_; }
  QString todayKey() const;
  QDateTime now() const;
  std::int64_t nowMicros() const;
  // The booking of the open day with that id.
  std::optional<Reservation> find(const QString& id) const;

  // The day key of a moment.
  static QString dayOf(const QDateTime& time) { return bookings::dayOf(time); }

  // For screens: a booking of the open day as display values (empty when not there); a day's counts as
  // {"bookings", "guests"} (undefined while not counted).
  Q_INVOKABLE QVariantMap booking(const QString& id) const;
  Q_INVOKABLE QVariant countOf(const QString& dayKey) const;
  // The lead times a reminder field offers, {"value", "words"}, around the field's current one.
  Q_INVOKABLE QVariantList reminderChoices(int index) const;

  // --- operations ------------------------------------------------------------------------------------------------
  // Reads the reminder settings, restores today's kept answer, starts the timers and refreshes.
  void start();
  QCoro::Task<> startNow();
  // Stops for good: no request goes out, no answer is taken, nobody is told anything.
  void dispose();
  Q_INVOKABLE void refresh();
  QCoro::Task<> refreshNow();
  // The bookings changed elsewhere (the cloud said so, a write succeeded): the week is counted again, then a refresh.
  void changed();
  QCoro::Task<> changedNow();
  // Opens another day ("YYYY-MM-DD") and refreshes; nothing when that day is open.
  Q_INVOKABLE void open(const QString& dayKey);
  QCoro::Task<> openNow(QString dayKey);
  // Counts the days (in groups of 6 at once).
  Q_INVOKABLE void countDays(const QStringList& dayKeys);
  QCoro::Task<> count(QStringList dayKeys);
  // The bookable times of a day for a party; none on any failure.
  QCoro::Task<std::optional<QList<BookSlot>>> slotsFor(QString dayKey, int guests);
  QCoro::Task<BookResult> create(Json body);
  QCoro::Task<BookResult> change(QString id, Json body);
  // Writes a change without waiting for it (the result is not looked at).
  void changeDetached(const QString& id, Json body);
  // Puts an arrival off for the life of the book.
  Q_INVOKABLE void later(const QString& id);
  Q_INVOKABLE void checkReminders();
  Q_INVOKABLE void remindersSeen();
  Q_INVOKABLE void showSample();
  Q_INVOKABLE void setRemind(int index, int minutes);

 Q_SIGNALS:
  // Anything the screens show changed.
  void updated();

 private:
  void say();
  HttpRequest request(const QByteArray& method, const QString& base, const QString& rest) const;
  QCoro::Task<DayAnswer> readOnWorker(QByteArray body);
  void take(const DayAnswer& answer, bool quiet, bool withList);
  void takeToday(const DayAnswer& answer, const QString& key);
  void keep(const QByteArray& body);
  void countWeek();
  void readLeadTimes();
  QCoro::Task<> restoreToday();
  QCoro::Task<BookResult> write(QByteArray method, QString rest, Json body);
  void fold(const Reservation& saved);
  // A write that saved: its booking into the open day, and the book read again.
  void took(const BookResult& result);

  BookServices s_;
  BookTimings t_;
  QTimer refreshTimer_;
  QTimer reminderTimer_;
  bool stopped_ = false;
  QString day_;
  bool followsToday_ = true;
  QList<Reservation> list_;
  int waiting_ = 0;
  std::optional<QString> waitingOn_;
  bool loading_ = false;
  bool offline_ = false;
  bool unsupported_ = false;
  std::optional<QDateTime> updatedAt_;
  QHash<QString, DayCount> counts_;
  std::optional<QDateTime> countedAt_;
  BookReminders reminders_;
  QList<Reservation> incoming_;
  QSet<QString> putOff_;
  QSet<QString> heard_;
  QSet<QString> oddDays_;  // "waitingOn" values that are no day key, logged once each
  int revision_ = 0;
  // Reads wait through it: after `dispose` (or the book's end) none goes on. Writes do not: their callers are owed
  // their results. Last member (docs/layout.md, "Coroutines").
  TaskScope scope_;
};

}  // namespace bookings
}  // namespace tavrin
