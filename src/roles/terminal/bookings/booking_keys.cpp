// A booking's steps: writes with the force question, seating with its table and bill, harmful steps, tables.
#include "roles/terminal/bookings/booking_keys.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/terminal/bookings/booking_form_rules.h"
#include "roles/terminal/bookings/reservations_view.h"

namespace tavrin::bookings {

namespace {

const QString kTill = QStringLiteral("till");

Json statusChange(const QString& status) {
  Json change = Json::object();
  change["status"] = jr::ss(status);
  return change;
}

Json tablesList(const QStringList& tables) {
  Json list = Json::array();
  for (const QString& t : tables) list.push_back(jr::ss(t));
  return list;
}

Json seatChange(const QStringList& tables) {
  Json change = statusChange(QStringLiteral("seated"));
  change["tableNumbers"] = tablesList(tables);
  return change;
}

Json tablesChange(const QStringList& tables) {
  Json change = Json::object();
  change["tableNumbers"] = tablesList(tables);
  return change;
}

// Works on its own copy, so the unforced `changes` held by the caller stay as they were.
Json forced(Json changes) {
  changes["force"] = true;
  return changes;
}

// The lambda keeps the bare `what` pointer and may run long after the caller has returned, so pass
// string literals here, as the three callers do.
void detached(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), [what](const QString& failure) {
    qWarning("A booking step failed (%s): %s", what, qPrintable(failure));
  });
}

}  // namespace

BookingKeysState::BookingKeysState(QObject* parent) : QObject(parent) {}

QObject* BookingKeysState::viewObject() const { return view_.data(); }
ReservationsView* BookingKeysState::view() const { return view_.data(); }

// An object of another type casts to null and so clears the view. The old book is disconnected
// before `view_` is replaced; otherwise its updates would go on emitting `changed` for a list this
// element has left.
void BookingKeysState::setView(QObject* view) {
  auto* v = qobject_cast<ReservationsView*>(view);
  if (v == view_) return;
  if (view_) disconnect(&view_->book(), nullptr, this, nullptr);
  view_ = v;
  if (view_) connect(&view_->book(), &ReservationsState::updated, this, &BookingKeysState::changed);
  Q_EMIT changed();
}

void BookingKeysState::setBookingId(const QString& id) {
  if (id == id_) return;
  id_ = id;
  Q_EMIT changed();
}

// Looks the booking up by id on each call and hands back a copy. The steps below hold that copy
// across their waits, so it shows the booking as it was when the step began.
std::optional<Reservation> BookingKeysState::booking() const {
  if (!view_ || id_.isEmpty()) return std::nullopt;
  return view_->book().find(id_);
}

std::optional<Step> BookingKeysState::step() const {
  const auto r = booking();
  if (!r) return std::nullopt;
  return nextStep(*r, view_->book().todayKey());
}

QString BookingKeysState::stepLabel() const {
  const auto s = step();
  return s ? s->label : QString();
}

QColor BookingKeysState::stepColor() const {
  const auto s = step();
  return s ? QColor::fromRgba(s->color) : QColor(Qt::transparent);
}

// "index" is the position in `detailKeys` for the current status. `keyNow` builds the same list to
// turn the index back into a button, so both must keep using that function unfiltered and in its
// order.
QVariantList BookingKeysState::keys() const {
  QVariantList out;
  const auto r = booking();
  if (!r) return out;
  const QList<DetailKey> all = detailKeys(r->status);
  for (qsizetype i = 0; i < all.size(); ++i)
    out << QVariantMap{{QStringLiteral("label"), all[i].label},
                       {QStringLiteral("danger"), all[i].danger},
                       {QStringLiteral("wide"), all[i].wide},
                       {QStringLiteral("index"), int(i)}};
  return out;
}

void BookingKeysState::next() { detached(nextNow(), "the next step"); }
void BookingKeysState::runStep() { detached(stepNow(), "a step"); }
void BookingKeysState::key(int index) { detached(keyNow(index), "a button"); }

// The outcome comes back through `message_`: `doChange` clears it before a write and stores the
// refusal after it, so a write that went through raises no notice.
QCoro::Task<> BookingKeysState::nextNow() {
  if (!view_ || busy_) co_return;
  BookingAsks* notices = view_->asks();
  QPointer<ReservationsView> view(view_);
  co_await scope_(stepNow());
  if (!view) co_return;
  if (message_) notices->notice(*message_, true, 4000);
}

QCoro::Task<> BookingKeysState::stepNow() {
  const auto s = step();
  if (!s || busy_) co_return;
  // An arrived party goes to `seatNow`, which needs a table and a bill. The other steps are one
  // status write, such as "pending" to "confirmed".
  if (s->action == StepAction::seat) co_await seatNow();
  else co_await writeStatus(s->status);
}

QCoro::Task<> BookingKeysState::keyNow(int index) {
  const auto r = booking();
  if (!r || busy_) co_return;
  const QList<DetailKey> all = detailKeys(r->status);
  // The list is built for the status of this moment and may be shorter than the one drawn:
  // "seated" gives four buttons, "completed" only one, so index 3 is then dropped here.
  if (index < 0 || index >= all.size()) co_return;
  const DetailKey k = all[index];
  switch (k.action) {
    case StepAction::write: co_await writeStatus(k.status); break;
    case StepAction::seat: co_await seatNow(); break;
    case StepAction::chooseTables: co_await chooseTablesNow(); break;
    case StepAction::edit: Q_EMIT editWanted(r->id); break;
    case StepAction::sure: co_await sureNow(k.question, k.label, k.status); break;
  }
}

QCoro::Task<> BookingKeysState::writeStatus(QString status) { co_await doChange(statusChange(status)); }

// The status and table writes of this class pass through here, which keeps one write at a time per
// element. The result is none when nothing was sent; otherwise it is the last answer, and its
// message, if it has one, is the refusal.
QCoro::Task<std::optional<BookResult>> BookingKeysState::doChange(Json changes) {
  const auto r = booking();
  if (!r || busy_) co_return std::nullopt;
  ReservationsState* book = &view_->book();
  QPointer<ReservationsState> bookAlive(book);
  BookingAsks* asks = view_->asks();
  QPointer<ReservationsView> view(view_);
  // Set before the first wait, so that a second tap finds `busy_` and returns. The old message
  // goes in the same signal, so the screen drops it as the new write starts.
  busy_ = true;
  message_.reset();
  Q_EMIT changed();
  BookResult result = co_await scope_(book->change(r->id, changes));
  // Only a refusal that may be overridden leads to the question. If the answer is no, `result` is
  // still the first refusal and its message is shown.
  if (result.message && result.canForce()) {
    const bool anyway = co_await scope_(asks->askAnyway(*result.message));
    // The screen can close while the question is open, so the bare `book` pointer is used again
    // only after both guards say it still exists.
    if (anyway && bookAlive && view) {
      // The second answer is never forced again.
      result = co_await scope_(book->change(r->id, forced(changes)));
    }
  }
  // Both fields are final before `changed` goes out, because QML reads them again on that signal.
  busy_ = false;
  message_ = result.message;
  Q_EMIT changed();
  co_return result;
}

// Seating runs in a fixed order: find a table, write "seated", get the tab, tie the booking to it,
// show the bill. Leaving the picker or a refused write ends it before a tab is asked for.
QCoro::Task<> BookingKeysState::seatNow() {
  const auto r = booking();
  if (!r || busy_) co_return;
  QPointer<ReservationsView> view(view_);
  BookingTables* tables = view_->tables();
  QPointer<BookingTables> store(tables);
  BookingAsks* notices = view_->asks();
  TableBillOpener* bills = view_->bills();
  // A booking that has tables already skips the picker and is seated at those.
  QStringList seatAt = r->tables;
  if (seatAt.isEmpty()) {
    if (!tables) co_return;
    QString hint = guestWords(r->guestCount);
    if (!r->allergies.isEmpty()) hint += QStringLiteral(". Allergy: ") + r->allergies;
    const std::optional<QString> picked =
        co_await scope_(tables->pickTable(hint, QStringLiteral("Where is ") + r->name + QStringLiteral(" sitting?")));
    if (!view || !picked || picked->isEmpty()) co_return;
    seatAt = QStringList{*picked};
  }
  const std::optional<BookResult> result = co_await scope_(doChange(seatChange(seatAt)));
  // None means that `doChange` sent nothing, for instance because the booking left the book while
  // the picker was open.
  if (!view || !result) co_return;
  // Being offline does not stop the seating: the party still gets its table, and the notice below
  // says that the booking was not marked.
  const bool offline = result->code == QLatin1String("offline");
  if (result->message && !offline) co_return;  // refused: the booking stays, no table opens
  // Only the first table gets a tab. A booking at tables 4 and 5 is written as seated at both, and
  // its bill is the tab at 4.
  const std::optional<BookingTab> tab = co_await scope_(view->tabAt(seatAt.first()));
  if (!view || !tab) co_return;
  if (offline) {
    notices->notice(QStringLiteral("The table is open. The booking was not marked: no internet."), false, 4000);
  } else {
    // The tie needs the tab, which is asked for only after the seated write, so it is a second
    // change of its own. It is not awaited, and the bill opens without its answer.
    Json tie = Json::object();
    tie["sessionRef"] = jr::ss(tab->sessionRef());
    view->book().changeDetached(r->id, std::move(tie));
  }
  if (bills) bills->openBill(tab->id);
}

// The texts are taken by value because `status` is used after the wait, when the caller's strings
// may be gone. The line under the question reads like "Name, 4 guests at 19:30."
QCoro::Task<> BookingKeysState::sureNow(QString question, QString confirm, QString status) {
  const auto r = booking();
  if (!r || busy_) co_return;
  BookingAsks* asks = view_->asks();
  const QString text = r->name + QStringLiteral(", ") + guestWords(r->guestCount) + QStringLiteral(" at ") +
                       hhmm(r->at) + QLatin1Char('.');
  const bool sure = co_await scope_(asks->sure(question, text, confirm));
  if (!sure) co_return;
  // The booking may have changed while the dialog was open; `doChange` looks it up again and
  // checks `busy_` before it writes.
  co_await writeStatus(status);
}

QCoro::Task<> BookingKeysState::chooseTablesNow() {
  const auto r = booking();
  if (!r || busy_) co_return;
  BookingAsks* asks = view_->asks();
  TablesOffer offer;
  offer.title = QStringLiteral("Table for ") + r->name;
  // Without a table store the picker is still shown, with no tables from the plan to offer.
  if (BookingTables* tables = view_->tables()) offer.defs = tables->tableDefs();
  offer.kept = keptTables(view_->book().list(), r->at, r->until(), r->id);
  offer.picked = r->tables;
  const std::optional<QStringList> picked = co_await scope_(asks->pickTables(std::move(offer)));
  // None is "Back" and writes nothing. An empty list is a real answer, "No table yet", and goes on
  // to clear the booking's tables.
  if (!picked) co_return;
  co_await doChange(tablesChange(*picked));
}

}  // namespace tavrin::bookings
