// The bookings popup's arrival and reminder cards.
#include "roles/terminal/bookings/arrival_card.h"

#include "core/platform/tasks.h"
#include "roles/terminal/bookings/booking_maps.h"
#include "roles/terminal/bookings/booking_words.h"
#include "roles/terminal/bookings/reservations_state.h"

namespace tavrin::bookings {

namespace {

// Keeps the state behind the two cards and turns their taps into calls on the bookings book.
// ArrivalCardState runs follow() on each book update to settle which arrival is shown and to start
// the arming timer, and its getters look the booking up again through current(). ReminderCardState
// stores no list and reads the due reminders from the book at each call. In both, actions return
// without effect until the timer callback clears arming_.
Json answerBody(bool pending) {
  Json body = Json::object();
  if (pending) body["status"] = "confirmed";
  else body["seen"] = true;
  return body;
}

}  // namespace

ArrivalCardState::ArrivalCardState(QObject* parent) : QObject(parent) {
  arm_.setSingleShot(true);
  arm_.setInterval(kArmMs);
  connect(&arm_, &QTimer::timeout, this, [this] {
    arming_ = false;
    Q_EMIT changed();
  });
}

QObject* ArrivalCardState::bookObject() const { return book_.data(); }

void ArrivalCardState::setBook(QObject* book) { setBook(qobject_cast<ReservationsState*>(book)); }

// Safe to call with null or after the old book is gone, because book_ is a QPointer. follow() runs
// at once, so the card matches the new book without waiting for its next update.
void ArrivalCardState::setBook(ReservationsState* book) {
  if (book == book_) return;
  if (book_) disconnect(book_, nullptr, this, nullptr);
  book_ = book;
  if (book_) connect(book_, &ReservationsState::updated, this, &ArrivalCardState::follow);
  follow();
}

// Returns a copy, so callers can keep using the booking after a call that changes the book's list.
// A value also implies that book_ was set, which open() and putOff() rely on.
std::optional<Reservation> ArrivalCardState::current() const {
  if (!book_ || !shownId_) return std::nullopt;
  for (const Reservation& r : book_->arrivals())
    if (r.id == *shownId_) return r;
  return std::nullopt;
}

void ArrivalCardState::follow() {
  const QList<Reservation> arrivals = book_ ? book_->arrivals() : QList<Reservation>();
  if (arrivals.isEmpty()) {
    shownId_.reset();
    // Without the stop, a timer started for the departed arrival would still fire. Clearing
    // shownId_ means the next arrival counts as new and arms again, even if it has the same id.
    arm_.stop();
    Q_EMIT changed();
    return;
  }
  // The first arrival is only the fallback: the loop below prefers the one already shown, so a
  // booking listed ahead of it does not swap the card under a finger.
  const Reservation* showing = &arrivals.first();
  for (const Reservation& r : arrivals)
    if (shownId_ && r.id == *shownId_) showing = &r;
  // An empty shownId_ differs from every id, so the first arrival takes this branch too. An update
  // that keeps the same arrival skips it and leaves the timer, busy_ and error_ alone.
  if (showing->id != shownId_) {
    // A new arrival on the card: its buttons wait before they take a tap.
    shownId_ = showing->id;
    arming_ = true;
    busy_ = false;
    error_.reset();
    arm_.start();
  }
  Q_EMIT changed();
}

QVariantMap ArrivalCardState::arrival() const {
  const auto r = current();
  return r ? bookingMap(*r, book_->now(), book_->todayKey()) : QVariantMap();
}

// Counts the arrivals besides the shown one: three listed give "+2 more", while one or none gives
// an empty text.
QString ArrivalCardState::moreText() const {
  const int others = book_ ? int(book_->arrivals().size()) - 1 : 0;
  return others > 0 ? QStringLiteral("+%1 more").arg(others) : QString();
}

QString ArrivalCardState::answerLabel() const {
  const auto r = current();
  return r && r->isPending() ? QStringLiteral("Confirm") : QStringLiteral("Got it");
}

void ArrivalCardState::answer() {
  runDetached(answerNow(), [](const QString& failure) {
    qWarning("The answer to a new booking failed: %s", qPrintable(failure));
  });
}

QCoro::Task<> ArrivalCardState::answerNow() {
  const auto r = current();
  if (!r || arming_ || busy_ || !book_) co_return;
  // Set before the wait, so a second tap during the write returns at the check above.
  busy_ = true;
  error_.reset();
  Q_EMIT changed();
  // The body follows the same isPending() test as answerLabel(): "Confirm" sends a status, "Got
  // it" sends only the seen mark.
  const BookResult result = co_await scope_(book_->change(r->id, answerBody(r->isPending())));
  busy_ = false;
  error_ = result.message;
  Q_EMIT changed();
}

void ArrivalCardState::open() {
  const auto r = current();
  if (!r || arming_ || busy_) return;
  const QString day = dayOf(r->at);
  book_->later(r->id);
  Q_EMIT opened(day);
}

void ArrivalCardState::putOff() {
  const auto r = current();
  if (!r || arming_ || busy_) return;
  book_->later(r->id);
}

ReminderCardState::ReminderCardState(QObject* parent) : QObject(parent) {
  arm_.setSingleShot(true);
  arm_.setInterval(ArrivalCardState::kArmMs);
  connect(&arm_, &QTimer::timeout, this, [this] {
    arming_ = false;
    Q_EMIT changed();
  });
  // The timer starts here and not on updates, so reminders that join a card already armed do not
  // block its buttons again.
  arm_.start();
}

QObject* ReminderCardState::bookObject() const { return book_.data(); }

void ReminderCardState::setBook(QObject* book) {
  auto* b = qobject_cast<ReservationsState*>(book);
  if (b == book_) return;
  if (book_) disconnect(book_, nullptr, this, nullptr);
  book_ = b;
  if (book_) connect(book_, &ReservationsState::updated, this, &ReminderCardState::changed);
  Q_EMIT changed();
}

bool ReminderCardState::shown() const { return book_ && !book_->reminders().isEmpty(); }

QString ReminderCardState::title() const {
  if (!book_) return {};
  const QList<Reservation> due = book_->reminders();
  if (due.isEmpty()) return {};
  return reminderTitle(int(due.size()), due.first().at, book_->now());
}

QVariantList ReminderCardState::lines() const {
  QVariantList out;
  if (!book_) return out;
  const QList<Reservation> due = book_->reminders();
  // The limit of three must match the 3 subtracted in moreText(): five due bookings give three
  // lines and "+2 more".
  for (qsizetype i = 0; i < due.size() && i < 3; ++i) {
    const Reservation& r = due[i];
    QStringList detail{tablesWords(r.tables)};
    if (!r.phone.isEmpty()) detail << r.phone;
    if (r.isPending()) detail << QStringLiteral("Not confirmed");
    out << QVariantMap{
        {QStringLiteral("head"), hhmm(r.at) + QStringLiteral(" · ") + r.name + QStringLiteral(" · ") +
                                     guestWords(r.guestCount)},
        {QStringLiteral("detail"), detail.join(QStringLiteral(" · "))},
        {QStringLiteral("allergy"), r.allergies.isEmpty() ? QString() : QStringLiteral("Allergy: ") + r.allergies}};
  }
  return out;
}

QString ReminderCardState::moreText() const {
  const int beyond = book_ ? int(book_->reminders().size()) - 3 : 0;
  return beyond > 0 ? QStringLiteral("+%1 more").arg(beyond) : QString();
}

void ReminderCardState::gotIt() {
  if (arming_ || !book_) return;
  book_->remindersSeen();
}

void ReminderCardState::open() {
  if (arming_ || !book_) return;
  const QList<Reservation> due = book_->reminders();
  // The list and this test are taken before the acknowledgement, since BookReminders::seen() drops
  // the sample and the due keys. Comparing the whole booking as well as the id keeps a real
  // booking that merely shares the id from being taken for the example.
  const bool sample = !due.isEmpty() && book_->reminderBook().sample() && due.first().id == book_->reminderBook().sample()->id &&
                      due.first() == *book_->reminderBook().sample();
  book_->remindersSeen();
  if (!due.isEmpty() && !sample) Q_EMIT opened(dayOf(due.first().at));
}

}  // namespace tavrin::bookings
