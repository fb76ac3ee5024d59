// The booking and walk-in form: its values, free times, pickers and saving.
#include "roles/terminal/bookings/reservation_form_state.h"

#include "core/platform/tasks.h"
#include "roles/terminal/bookings/booking_links.h"
#include "roles/terminal/bookings/booking_words.h"
#include "roles/terminal/bookings/reservations_view.h"

#include <QRandomGenerator>

namespace tavrin::bookings {

namespace {

// Starts a task for callers that cannot wait for it, such as the invokables. `what` is captured as
// a bare pointer and read only on failure, so it must be a string literal or live as long as the
// task.
void detached(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), [what](const QString& failure) {
    qWarning("The booking form could not finish %s: %s", what, qPrintable(failure));
  });
}

// Works on its own copy, so the caller's body stays without the flag and the second send differs
// from the first only by "force".
Json forced(Json body) {
  body["force"] = true;
  return body;
}

// The order here is the order in which the extra fields are shown; `begin` fills `more_` in the
// same order.
const char* const kExtras[] = {"Allergy", "Occasion", "Note"};

}  // namespace

ReservationFormState::ReservationFormState(QObject* parent) : QObject(parent) {}

ReservationFormState::~ReservationFormState() = default;

QObject* ReservationFormState::viewObject() const { return view_.data(); }

void ReservationFormState::setView(QObject* view) {
  auto* v = qobject_cast<ReservationsView*>(view);
  if (v == view_) return;
  if (view_) {
    // Every link from the old book and tables is dropped before the new view is taken, or their
    // updates would go on refreshing this form.
    disconnect(&view_->book(), nullptr, this, nullptr);
    if (view_->tables()) disconnect(view_->tables(), nullptr, this, nullptr);
  }
  view_ = v;
  if (view_) {
    // Forwarded as the form's own signal, so that QML reads the walk-in tiles and the other
    // derived properties again.
    connect(&view_->book(), &ReservationsState::updated, this, &ReservationFormState::changed);
    if (view_->tables()) connect(view_->tables(), &BookingTables::changed, this, &ReservationFormState::changed);
  }
  Q_EMIT changed();
}

// Only stored. `begin` looks the booking up once, so an id set later changes this property but not
// the values being edited.
void ReservationFormState::setEditId(const QString& id) {
  if (id == editId_) return;
  editId_ = id;
  Q_EMIT changed();
}

void ReservationFormState::setWalkIn(bool walkIn) {
  if (walkIn == walkIn_) return;
  walkIn_ = walkIn;
  Q_EMIT changed();
}

void ReservationFormState::setOpener(QObject* opener) {
  if (opener == opener_) return;
  opener_ = opener;
  Q_EMIT changed();
}

void ReservationFormState::begin() {
  // Runs once, so a second call cannot overwrite what has been typed. Without a view it leaves
  // `begun_` unset, and a later call can still start the form.
  if (begun_ || !view_) return;
  begun_ = true;
  const ReservationsState& book = view_->book();
  // A walk-in ignores an edit id. The booking is held as the form's own copy, so a refresh of the
  // book does not alter it midway.
  edit_ = walkIn_ || editId_.isEmpty() ? std::nullopt : book.find(editId_);
  values_.walkIn = walkIn_;
  values_.edit = edit_;
  const QDateTime now = book.now();
  // Made once per opening and not renewed on a retry, so repeated sends of the same form can be
  // recognised as one.
  values_.clientRef = clientRefOf(book.nowMicros(), QRandomGenerator::global()->bounded(1u << 30));
  if (edit_) {
    values_.name = edit_->name;
    values_.phone = edit_->phone;
    values_.occasion = edit_->occasion;
    values_.allergies = edit_->allergies;
    values_.note = edit_->staffNote;
    values_.guests = edit_->guestCount;
    values_.at = edit_->at;
    values_.tables = edit_->tables;
    day_ = edit_->at.toLocalTime().date();
  } else {
    day_ = bookDay(book.day(), now.date());
  }
  // Extras that already hold text start out shown; otherwise `addKeys` would offer them as if they
  // were empty.
  if (!values_.allergies.isEmpty()) more_ << QStringLiteral("Allergy");
  if (!values_.occasion.isEmpty()) more_ << QStringLiteral("Occasion");
  if (!values_.note.isEmpty()) more_ << QStringLiteral("Note");
  // The number tiles end at 8, so a booking for 12 opens in the large-party mode, where "Fewer"
  // and "More" work.
  many_ = values_.guests > 8;
  Q_EMIT changed();
  if (!walkIn_) detached(look(), "reading the free times");
}

QString ReservationFormState::title() const { return formTitle(walkIn_, edit_.has_value()); }

QString ReservationFormState::nameLabel() const {
  return walkIn_ ? QStringLiteral("Name (if they give one)") : QStringLiteral("Name");
}

// Setters for the plain text fields. An unchanged value sends no signal, which keeps a two-way QML
// binding from answering itself.
#define FORM_FIELD(setter, member)                      \
  void ReservationFormState::setter(const QString& v) { \
    if (values_.member == v) return;                    \
    values_.member = v;                                 \
    Q_EMIT changed();                                   \
  }
FORM_FIELD(setName, name)
FORM_FIELD(setPhone, phone)
FORM_FIELD(setOccasion, occasion)
FORM_FIELD(setAllergies, allergies)
FORM_FIELD(setNote, note)
#undef FORM_FIELD

QStringList ReservationFormState::addKeys() const {
  QStringList keys;
  for (const char* k : kExtras) {
    const QString key = QString::fromLatin1(k);
    if (more_.contains(key)) continue;
    if (walkIn_ && key == QLatin1String("Occasion")) continue;
    keys << key;
  }
  return keys;
}

void ReservationFormState::addMore(const QString& key) {
  if (more_.contains(key)) return;
  bool known = false;
  for (const char* k : kExtras) known = known || key == QLatin1String(k);
  // The key comes from QML, so a word that is not in `kExtras` is ignored.
  if (!known) return;
  // Shown in their fixed order.
  QStringList ordered;
  // Rebuilt from the fixed list rather than appended to: with Note shown, adding Allergy gives
  // Allergy, then Note.
  for (const char* k : kExtras) {
    const QString name = QString::fromLatin1(k);
    if (more_.contains(name) || name == key) ordered << name;
  }
  more_ = ordered;
  focus_ = key;
  Q_EMIT changed();
}

// The free times depend on the party size, so each change reads them again; a walk-in has no times
// to read.
void ReservationFormState::setGuests(int n) {
  values_.guests = std::clamp(n, 1, 99);
  Q_EMIT changed();
  if (!walkIn_) detached(look(), "reading the free times");
}

void ReservationFormState::chooseNumber(int n) {
  if (n < 1 || n > 8) return;
  // Set before `setGuests`, which sends `changed`, so that QML sees the mode and the number change
  // together.
  many_ = false;
  setGuests(n);
}

void ReservationFormState::chooseMany() {
  many_ = true;
  setGuests(9);
}

void ReservationFormState::fewer() {
  // The step from 10 to 9 is the last one. Going below 9 takes a number tile, which also leaves
  // the large-party mode.
  if (!many_ || values_.guests < 10) return;
  setGuests(values_.guests - 1);
}

void ReservationFormState::moreGuests() {
  if (!many_ || values_.guests > 98) return;
  setGuests(values_.guests + 1);
}

void ReservationFormState::setDay(const QString& dayKey) {
  const QDate d = dateOfKey(dayKey);
  if (!d.isValid() || walkIn_) return;
  day_ = d;
  if (values_.at) {
    const QTime t = values_.at->toLocalTime().time();
    // The chosen clock time moves along to the new day: 19:30 stays 19:30. Adding whole days in
    // seconds would shift it across a clock change.
    values_.at = localMoment(d, t.hour(), t.minute());
  }
  Q_EMIT changed();
  detached(look(), "reading the free times");
}

QCoro::Task<> ReservationFormState::look() {
  if (!view_ || walkIn_) co_return;
  // Each read takes a number. If the size goes from 2 to 3 while read 1 is out, read 2 starts, and
  // a late answer to read 1 finds `lookSeq_` at 2 and is dropped.
  const int seq = ++lookSeq_;
  looking_ = true;
  Q_EMIT changed();
  ReservationsState& book = view_->book();
  std::optional<QList<BookSlot>> answer = co_await scope_(book.slotsFor(dayKeyOf(day_), values_.guests));
  // `looking_` is left alone here, because the newer read is still out and clears it itself.
  if (seq != lookSeq_) co_return;  // a newer read is under way
  slots_ = std::move(answer);
  looking_ = false;
  Q_EMIT changed();
}

QVariantList ReservationFormState::slotGroups() const {
  QVariantList groups;
  if (!slots_) return groups;
  struct Part {
    const char* name;
    int from, to;
  };
  // Both bounds are inclusive and the parts cover hours 0 to 23 without overlap, so each slot
  // lands in exactly one: 16:45 is Afternoon, 17:00 is Evening.
  constexpr Part parts[] = {{"Morning", 0, 11}, {"Afternoon", 12, 16}, {"Evening", 17, 23}};
  for (const Part& p : parts) {
    QVariantList tiles;
    for (qsizetype i = 0; i < slots_->size(); ++i) {
      const BookSlot& s = (*slots_)[i];
      const int hour = s.time.toLocalTime().time().hour();
      if (hour < p.from || hour > p.to) continue;
      // "index" is the position in the whole of `slots_`, not in the group, since `chooseSlot`
      // looks it up there.
      tiles << QVariantMap{{QStringLiteral("time"), hhmm(s.time)},
                           {QStringLiteral("full"), !s.available},
                           {QStringLiteral("selected"), values_.at && *values_.at == s.time},
                           {QStringLiteral("index"), int(i)}};
    }
    if (!tiles.isEmpty())
      groups << QVariantMap{{QStringLiteral("name"), QString::fromLatin1(p.name)}, {QStringLiteral("slots"), tiles}};
  }
  return groups;
}

QString ReservationFormState::slotsNote() const {
  // Tested first, because before the first answer `slots_` is empty just as after a failed read.
  if (looking_) return {};
  if (!slots_) return QStringLiteral("The free times could not be read.");
  if (slots_->isEmpty()) return QStringLiteral("Closed, or no times left on this day.");
  return {};
}

// With 19:00 and 19:30 free and 19:10 picked on the clock, this gives "19:10". While no free times
// have been read, any chosen start shows here.
QString ReservationFormState::otherAt() const {
  if (!values_.at) return {};
  if (slots_)
    for (const BookSlot& s : *slots_)
      if (s.time == *values_.at) return {};
  return hhmm(*values_.at);
}

void ReservationFormState::chooseSlot(int index) {
  if (!slots_ || index < 0 || index >= slots_->size()) return;
  // The moment is copied, so the choice stands when a later read replaces the list. The old error
  // goes, as the new start may have answered it.
  values_.at = (*slots_)[index].time;
  error_.reset();
  Q_EMIT changed();
}

void ReservationFormState::otherTime() { detached(otherTimeNow(), "the clock"); }

QCoro::Task<> ReservationFormState::otherTimeNow() {
  if (!view_) co_return;
  BookingAsks* asks = view_->asks();
  const std::optional<ClockChoice> clock = co_await scope_(asks->pickClock(clockStart(values_.at)));
  if (!clock) co_return;
  // `day_` is read after the wait, so the time falls on the day selected when the clock is
  // answered.
  values_.at = localMoment(day_, clock->hour, clock->minute);
  error_.reset();
  Q_EMIT changed();
}

QString ReservationFormState::tablesText() const {
  if (values_.tables.isEmpty()) return QStringLiteral("Table: choose later");
  return QStringLiteral("Table ") + values_.tables.join(QStringLiteral(" + "));
}

void ReservationFormState::chooseTables() { detached(chooseTablesNow(), "the tables"); }

QCoro::Task<> ReservationFormState::chooseTablesNow() {
  if (!view_) co_return;
  BookingAsks* asks = view_->asks();
  TablesOffer offer;
  offer.title = QStringLiteral("Which table?");
  if (BookingTables* tables = view_->tables()) offer.defs = tables->tableDefs();
  std::optional<QDateTime> end;
  // Without a start there is no end either. A new booking is taken as 90 minutes, the record's
  // default, so 19:00 runs to 20:30; a changed one keeps its own length.
  if (values_.at) end = values_.at->addSecs(std::int64_t(edit_ ? edit_->durationMinutes : 90) * 60);
  std::optional<QString> own;
  // Passed along so that `keptTables` can tell the booking being changed from the others in the
  // list.
  if (edit_) own = edit_->id;
  offer.kept = keptTables(view_->book().list(), values_.at, end, own);
  offer.picked = values_.tables;
  const std::optional<QStringList> picked = co_await scope_(asks->pickTables(std::move(offer)));
  // No answer keeps the present tables, while an empty list is an answer and clears them.
  if (!picked) co_return;
  values_.tables = *picked;
  Q_EMIT changed();
}

QList<WalkInTile> ReservationFormState::walkInTiles() const {
  if (!view_ || !view_->tables()) return {};
  QStringList tabTables;
  for (const BookingTab& t : view_->tables()->tabs()) tabTables << t.tableNumber;
  // Qualified because the member of the same name hides the free function.
  return bookings::walkInTiles(view_->tables()->tableDefs(), tabTables, view_->book().list(), view_->book().now());
}

QVariantList ReservationFormState::walkInTileList() const {
  QVariantList out;
  if (!walkIn_) return out;
  for (const WalkInTile& t : walkInTiles())
    out << QVariantMap{{QStringLiteral("number"), t.number},
                       {QStringLiteral("sub"), t.sub},
                       {QStringLiteral("kept"), t.kept},
                       {QStringLiteral("selected"), values_.seat == t.number}};
  return out;
}

bool ReservationFormState::noFreeTable() const { return walkIn_ && walkInTiles().isEmpty(); }

void ReservationFormState::setSeat(const QString& table) {
  if (!walkIn_) return;
  // Stored as none rather than as an empty text, since `saveNow` seats the party whenever `seat`
  // holds a value.
  if (table.isEmpty()) values_.seat.reset();
  else values_.seat = table;
  Q_EMIT changed();
}

QString ReservationFormState::readBackText() const { return readBack(values_); }

QString ReservationFormState::saveWordsText() const { return saveWords(walkIn_, saving_, values_.seat); }

void ReservationFormState::save() { detached(saveNow(), "saving"); }

QCoro::Task<BookResult> ReservationFormState::send(Json body) {
  // `begin` leaves `edit_` empty for walk-ins, so they are created like new bookings.
  if (edit_) return view_->book().change(edit_->id, std::move(body));
  return view_->book().create(std::move(body));
}

QCoro::Task<> ReservationFormState::saveNow() {
  // A second tap while a save is out ends here, so one tap makes one booking.
  if (!view_ || saving_ || !begun_) co_return;
  if (const auto problem = formProblem(values_)) {
    error_ = problem;
    Q_EMIT changed();
    co_return;
  }
  // Built once: what is typed during the wait does not enter a forced second send.
  const Json body = formBody(values_);
  // Watched from this frame and tested after each wait, before `asks` or the book is used again.
  QPointer<ReservationsView> view(view_);
  BookingAsks* asks = view_->asks();
  saving_ = true;
  error_.reset();
  Q_EMIT changed();
  BookResult result = co_await scope_(send(body));
  if (!view) co_return;
  if (result.message && result.canForce()) {
    const bool anyway = co_await scope_(asks->askAnyway(*result.message));
    if (!view) co_return;
    if (anyway) {
      // Asked once only. If this send is refused too, its message is shown below; if the answer
      // was no, `result` still holds the first refusal.
      result = co_await scope_(send(forced(body)));
      if (!view) co_return;
    }
  }
  if (result.message) {
    // Cleared only on a refusal. After a success it stays set, so a form that is closing cannot be
    // saved again.
    saving_ = false;
    error_ = result.message;
    Q_EMIT changed();
    co_return;
  }
  // Saved: what follows outlives the form.
  const FormValues saved = values_;
  // Copied before `closeRequested`, whose handlers may destroy the form. From there on only locals
  // may be used, and the view is tested once more because it may go as well.
  const QPointer<QObject> opener = opener_;
  Q_EMIT closeRequested();
  if (!view) co_return;
  if (!saved.walkIn) {
    if (saved.at) view->book().open(dayOf(*saved.at));
  } else if (saved.seat) {
    // Not run through `scope_`, as the work has to go on after the form has closed. A walk-in who
    // waits has no seat and needs nothing more.
    runDetached(view->seatWalkIn(result, *saved.seat, opener), [](const QString& failure) {
      qWarning("A seated walk-in's table could not be shown: %s", qPrintable(failure));
    });
  }
}

void ReservationFormState::tryAgain() { detached(tryAgainNow(), "trying again"); }

QCoro::Task<> ReservationFormState::tryAgainNow() {
  if (!view_) co_return;
  co_await scope_(view_->book().refreshNow());
  // Walk-in tiles come from the book and the tables, so the refresh is enough; a booking also
  // needs its free times read again.
  if (walkIn_) co_return;
  co_await look();
}

}  // namespace tavrin::bookings
