// The bookings book: its reads (a day, today, the coming week, bookable times), its writes, the arrivals and the
// reminders, the lead times and today's kept answer.
#include "roles/terminal/bookings/reservations_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "roles/terminal/bookings/booking_maps.h"
#include "roles/terminal/bookings/booking_words.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <memory>

namespace tavrin::bookings {

namespace {

// Keeps a till's table bookings in memory and in step with a server. A refresh asks for the open
// day, has the body parsed on a worker, then spreads the answer over the list, the arrivals, the
// day counts and the reminders; today's raw body is also stored for the next start. Writes go out
// separately: a saved booking is folded into the list at once, and a new refresh follows.
// Coroutines can interleave at each wait, so state is compared again after it. Reads wait through
// the scope that disposal closes, while writes run on to their end.
const QString kTill = QStringLiteral("till");

// Calling an empty std::function throws, and these services may be left unset, so an unset one
// reads as empty text.
QString textOf(const std::function<QString()>& f) { return f ? f() : QString(); }

QString dayQuery(const QString& dayKey) {
  return QStringLiteral("?date=") + QString::fromLatin1(QUrl::toPercentEncoding(dayKey));
}

QString slotsQuery(const QString& dayKey, int guests) {
  return QStringLiteral("/slots?date=") + QString::fromLatin1(QUrl::toPercentEncoding(dayKey)) +
         QStringLiteral("&guests=") + QString::number(guests);
}

// Encoding keeps an id within one path segment: "a/b" becomes "/a%2Fb".
QString onePath(const QString& id) { return QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// The body is moved into the closure, so the worker owns its bytes and needs nothing from the book
// while it parses.
QFuture<DayAnswer> readLater(QByteArray body) {
  return QtConcurrent::run([body = std::move(body)] { return readDayText(body); });
}

// The answer's body as JSON; none when it is empty or not JSON.
std::optional<Json> bodyJson(const QByteArray& body) {
  if (body.trimmed().isEmpty()) return std::nullopt;
  return jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
}

// The days of a count still to be answered; tells `done` when the last one has.
class CountGroup : public QObject {
  Q_OBJECT

 public:
  explicit CountGroup(int days) : pending_(days) {}
  void answered() {
    if (--pending_ == 0) Q_EMIT done();
  }
  // Lets the waiting side see that the last answer is already in; a signal sent before anyone
  // waits for it would be missed.
  bool finished() const { return pending_ <= 0; }

 Q_SIGNALS:
  void done();

 private:
  int pending_;
};

// One day of a count: its answer goes into `into` when it is a 200.
QCoro::Task<> countDay(QPointer<ReservationsState> book, HttpClient* http, HttpRequest request, QString key,
                       std::shared_ptr<QHash<QString, DayCount>> into, QPointer<CountGroup> group) {
  try {
    const HttpResponse answer = co_await http->send(std::move(request));
    // The request does not wait through the scope, so the book may have stopped or been destroyed
    // meanwhile; the pointer is tested before it is used.
    if (book && !book->stopped() && answer.status == 200) {
      QFuture<DayAnswer> reading = readLater(answer.body);
      const DayAnswer day = co_await reading;
      // The hash is shared, so this insert stays valid even if the coroutine that began the count
      // has ended.
      if (day.count) into->insert(key, *day.count);
    }
  } catch (const std::exception&) {
    // A day that could not be counted keeps its old count, or none.
  }
  // Reached after a good answer, a bad status and a caught exception alike. A day that skipped it
  // would leave the whole group waiting. The pointer is null once the group has been deleted.
  if (group) group->answered();
}


// Sends a write and reads its answer, handing a saved one to `saved` first. It holds what it needs itself and runs to
// its end without the book that asked for it.
QCoro::Task<BookResult> landWrite(HttpClient& http, HttpRequest asked, std::function<void(const BookResult&)> saved) {
  const Kept<HttpResponse> answer = co_await keepingFailure(http.send(std::move(asked)));
  if (answer.failed()) co_return BookResult::offline();
  BookResult result = writeResult(answer.value->status, bodyJson(answer.value->body));
  // Runs before the result is returned, so an open book has already taken the booking in when the
  // caller goes on.
  if (result.ok()) saved(result);
  co_return result;
}

}  // namespace

// The timers are set up here but do not run until startNow, so a book that is only constructed
// sends nothing by itself.
ReservationsState::ReservationsState(BookServices services, BookTimings timings, QObject* parent)
    : QObject(parent), s_(std::move(services)), t_(timings) {
  day_ = todayKey();
  refreshTimer_.setInterval(t_.refreshMs);
  reminderTimer_.setInterval(t_.reminderMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &ReservationsState::refresh);
  connect(&reminderTimer_, &QTimer::timeout, this, &ReservationsState::checkReminders);
}

ReservationsState::~ReservationsState() { dispose(); }

QDateTime ReservationsState::now() const { return s_.clock.now(); }
std::int64_t ReservationsState::nowMicros() const { return s_.clock.nowMicros(); }
QString ReservationsState::todayKey() const { return bookings::dayOf(now()); }
bool ReservationsState::isToday() const { return day_ == todayKey(); }

QString ReservationsState::updatedAtText() const { return updatedAt_ ? hhmm(*updatedAt_) : QString(); }

QVariantList ReservationsState::remindMinutesList() const {
  QVariantList out;
  for (int m : reminders_.lead) out << m;
  return out;
}

QString ReservationsState::remindShort() const { return reminderShort(reminders_.lead); }

// Filters on the way out and leaves incoming_ whole, so an id put off stays hidden even when the
// next refresh brings it again.
QList<Reservation> ReservationsState::arrivals() const {
  QList<Reservation> out;
  for (const Reservation& r : incoming_)
    if (!putOff_.contains(r.id)) out << r;
  return out;
}

QList<Reservation> ReservationsState::reminders() const { return reminders_.due(now()); }

QVariantList ReservationsState::reminderMaps() const {
  QVariantList out;
  // One reading of the clock serves the whole list, so what is due and how each booking is shown
  // rest on the same moment.
  const QDateTime at = now();
  const QString today = todayKey();
  for (const Reservation& r : reminders_.due(at)) out << bookingMap(r, at, today);
  return out;
}

// Searches only the open day and returns a copy, which stays valid when a refresh replaces the
// list.
std::optional<Reservation> ReservationsState::find(const QString& id) const {
  for (const Reservation& r : list_)
    if (r.id == id) return r;
  return std::nullopt;
}

QVariantMap ReservationsState::booking(const QString& id) const {
  const auto r = find(id);
  return r ? bookingMap(*r, now(), todayKey()) : QVariantMap();
}

QVariant ReservationsState::countOf(const QString& dayKey) const {
  auto it = counts_.find(dayKey);
  if (it == counts_.end()) return {};
  return QVariantMap{{QStringLiteral("bookings"), it->bookings}, {QStringLiteral("guests"), it->guests}};
}

QVariantList ReservationsState::reminderChoices(int index) const {
  QVariantList out;
  if (index < 0 || index > 1) return out;
  for (int m : bookings::reminderChoices(reminders_.lead[index]))
    out << QVariantMap{{QStringLiteral("value"), m}, {QStringLiteral("words"), reminderChoiceWords(m)}};
  return out;
}

// The revision goes up before the signal, so a handler reading it sees the new number. Once the
// book has stopped, neither happens.
void ReservationsState::say() {
  if (stopped_) return;
  ++revision_;
  Q_EMIT updated();
}

// The rest carries its own leading "?" or "/", or is empty for a new booking: "/slots?date=..." is
// appended straight to the fixed path. Headers are fetched for each request, so a change in them
// applies from the next one.
HttpRequest ReservationsState::request(const QByteArray& method, const QString& base, const QString& rest) const {
  HttpRequest r;
  r.method = method;
  r.url = QUrl(base + QLatin1String(kPath) + rest);
  if (s_.headers) r.headers = s_.headers();
  r.timeoutMs = t_.requestTimeoutMs;
  return r;
}

QCoro::Task<DayAnswer> ReservationsState::readOnWorker(QByteArray body) {
  QFuture<DayAnswer> reading = readLater(std::move(body));
  DayAnswer answer = co_await scope_(reading);
  co_return answer;
}

// --- start and end ---------------------------------------------------------------------------------------------

void ReservationsState::start() {
  runDetached(startNow(), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("starting the bookings book"),
              LogLevel::warn);
}

void ReservationsState::readLeadTimes() {
  const char* const keys[] = {kRemind1Key, kRemind2Key};
  for (int i = 0; i < 2; ++i) {
    // A missing key leaves that lead time at its default and goes on to the next, whereas an
    // unreadable value ends the loop.
    if (!s_.prefs.contains(keys[i])) continue;
    const std::optional<std::int64_t> stored = s_.prefs.getInt(keys[i]);
    if (!stored) break;  // not a whole number: the rest stays as it is
    // Limits the stored 64-bit number to what an int lead time can hold: -5 becomes 0 and
    // 3000000000 becomes 2147483647.
    reminders_.lead[i] = int(std::clamp<std::int64_t>(*stored, 0, std::numeric_limits<int>::max()));
  }
}

QCoro::Task<> ReservationsState::restoreToday() {
  const std::optional<QString> kept = s_.prefs.getString(kDayKey);
  if (!kept) co_return;
  const DayAnswer answer = co_await scope_(readOnWorker(kept->toUtf8()));
  // The kept answer counts only if it is for the open day. One left over from yesterday has
  // another date and is dropped.
  if (!answer.object || answer.date != day_) co_return;
  // Taken quietly: the list is filled, but the waiting number, the arrivals and the bell are left
  // alone, because the kept answer may be out of date.
  take(answer, true, true);
  takeToday(answer, day_);
  say();
}

QCoro::Task<> ReservationsState::startNow() {
  if (stopped_) co_return;
  readLeadTimes();
  // Waited for before this method's own refresh begins, so the older kept list cannot overwrite
  // the one that refresh brings.
  co_await scope_(restoreToday());
  // A timer already running is left alone; starting it again would begin its interval anew.
  if (!reminderTimer_.isActive()) reminderTimer_.start();
  if (!refreshTimer_.isActive()) refreshTimer_.start();
  co_await scope_(refreshNow());
}

void ReservationsState::dispose() {
  if (stopped_) return;
  // Set first, so whatever runs during the rest of the shutdown already finds the book stopped.
  // The flag also makes a second call harmless, as when the destructor follows an explicit
  // dispose.
  stopped_ = true;
  scope_.close();
  refreshTimer_.stop();
  reminderTimer_.stop();
}

// --- reading -----------------------------------------------------------------------------------------------------

void ReservationsState::refresh() {
  runDetached(refreshNow(), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("reading the bookings"),
              LogLevel::warn);
}

// Spreads one answer over the state. Without `withList` the open day's list is untouched; with it,
// an answer that has no list empties it. `quiet` stops after the list. An answer that is not an
// object changes nothing.
void ReservationsState::take(const DayAnswer& answer, bool quiet, bool withList) {
  if (!answer.object) return;
  if (withList) list_ = answer.hasList ? answer.list : QList<Reservation>();
  if (quiet) return;
  waiting_ = answer.waiting;
  waitingOn_.reset();
  if (answer.waitingOn) {
    if (isDayKey(*answer.waitingOn)) {
      // Only a real day key is passed on to the screens. Any other value leaves waitingOn_ empty
      // and is logged the first time it is seen, not at every refresh.
      waitingOn_ = answer.waitingOn;
    } else if (!oddDays_.contains(*answer.waitingOn)) {
      oddDays_.insert(*answer.waitingOn);
      s_.log.add(kTill, QStringLiteral("the bookings' waiting day is not a day and is left out"),
                 answer.waitingOn->left(40), LogLevel::warn);
    }
  }
  incoming_ = answer.arrivals;
  bool added = false;
  for (const Reservation& r : incoming_) {
    // Ids stay in heard_ for good, so a booking that leaves the arrivals and comes back does not
    // ring again.
    if (heard_.contains(r.id)) continue;
    heard_.insert(r.id);
    added = true;
  }
  // One call however many are new: three new arrivals in one answer ring the same as one.
  if (added && s_.ring) s_.ring(2);
}

void ReservationsState::takeToday(const DayAnswer& answer, const QString& key) {
  // Unlike take, an answer without a list is ignored here, so the reminders keep the bookings they
  // already have.
  if (!answer.object || !answer.hasList) return;
  reminders_.takeToday(answer.list, key, now());
}

void ReservationsState::keep(const QByteArray& body) {
  const QString text = QString::fromUtf8(body);
  // Most refreshes may bring the same body again; comparing first avoids rewriting the preference
  // with equal text.
  if (s_.prefs.getString(kDayKey) == text) return;
  s_.prefs.setString(kDayKey, text);
}

QCoro::Task<> ReservationsState::refreshNow() {
  if (stopped_ || !s_.enabled || !s_.enabled()) {
    // With bookings switched off, arrivals and the waiting number are cleared, and the screens are
    // told only if there was something to clear.
    if (!incoming_.isEmpty() || waiting_ > 0) {
      incoming_.clear();
      waiting_ = 0;
      say();
    }
    co_return;
  }
  // Moves the open day on after midnight, unless the user has opened another day.
  if (followsToday_) day_ = todayKey();
  // A copy, because openNow may change day_ while the request is out; the answer belongs to the
  // day that was asked for.
  const QString asked = day_;
  loading_ = true;
  say();
  HttpClient& http = s_.http;
  const QString apiBase = textOf(s_.apiBase);
  try {
    const HttpResponse answer = co_await scope_(http.send(request("GET", apiBase, dayQuery(asked))));
    if (answer.status != 200) {
      offline_ = true;
      // A 404 sets both flags: the book counts as offline and the server as not offering bookings.
      // Any other bad status sets offline alone.
      unsupported_ = answer.status == 404;
    } else {
      const DayAnswer day = co_await scope_(readOnWorker(answer.body));
      // Thrown so that an unreadable body ends in the same handler as a failed request.
      if (!day.json) throw std::runtime_error("the day's answer is not JSON");
      // If another day was opened meanwhile, the list is left alone, but the arrivals and the
      // waiting number are still taken from this answer.
      take(day, false, asked == day_);
      if (day.count) counts_.insert(asked, *day.count);
      offline_ = false;
      unsupported_ = false;
      updatedAt_ = now();
      const QString today = todayKey();
      if (asked == today) {
        takeToday(day, asked);
        keep(answer.body);
      } else {
        // The reminders need today's bookings whichever day is open, so today is read as well. A
        // status other than 200 leaves them as they were.
        const HttpResponse todays = co_await scope_(http.send(request("GET", apiBase, dayQuery(today))));
        if (todays.status == 200) {
          const DayAnswer todayAnswer = co_await scope_(readOnWorker(todays.body));
          takeToday(todayAnswer, today);
        }
      }
    }
  } catch (const std::exception&) {
    offline_ = true;
    unsupported_ = false;
  }
  // Runs after a failed read too, since the check works from bookings already in memory.
  checkReminders();
  if (!offline_) countWeek();
  loading_ = false;
  say();
}

void ReservationsState::changed() {
  runDetached(changedNow(), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("reading the changed bookings"),
              LogLevel::warn);
}

QCoro::Task<> ReservationsState::changedNow() {
  // Forgets the last count so that countWeek does not hold back: a week counted a minute ago would
  // otherwise be skipped under the default three-minute limit.
  countedAt_.reset();
  co_await scope_(refreshNow());
}

void ReservationsState::open(const QString& dayKey) {
  runDetached(openNow(dayKey), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("opening a day of bookings"),
              LogLevel::warn);
}

QCoro::Task<> ReservationsState::openNow(QString dayKey) {
  if (stopped_ || dayKey == day_) co_return;
  day_ = dayKey;
  // Opening today again turns following back on; opening any other day turns it off.
  followsToday_ = isToday();
  // Cleared and announced before the request, so the previous day's bookings do not stand under
  // the new day while it loads.
  list_.clear();
  say();
  co_await scope_(refreshNow());
}

void ReservationsState::countWeek() {
  const QDateTime at = now();
  // With the default timings, after a count at 0 s the refreshes at 45, 90 and 135 s return here,
  // and one at 180 s counts again.
  if (countedAt_ && countedAt_->msecsTo(at) < t_.weekCountMs) return;
  // Noted before the requests go out, so a refresh overlapping this one does not start a second
  // count.
  countedAt_ = at;
  QStringList keys;
  const QDate today = at.date();
  for (int i = 0; i < 7; ++i) keys << dayKeyOf(today.addDays(i));
  runDetached(count(keys), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("counting the week's bookings"),
              LogLevel::warn);
}

void ReservationsState::countDays(const QStringList& dayKeys) {
  runDetached(count(dayKeys), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("counting bookings"), LogLevel::warn);
}

QCoro::Task<> ReservationsState::count(QStringList dayKeys) {
  QPointer<ReservationsState> self(this);  // handed to each day's request, which does not wait through the scope
  // At least 1, because a step of zero would never end the loop. With the default of 6, a week
  // goes out as six days and then one.
  const int size = std::max(1, t_.countGroup);
  for (qsizetype from = 0; from < dayKeys.size(); from += size) {
    // Asked before each group, since the book may stop or bookings may be switched off while the
    // previous group is answered.
    if (stopped_ || !s_.enabled || !s_.enabled()) co_return;
    const QStringList group = dayKeys.mid(from, size);
    auto into = std::make_shared<QHash<QString, DayCount>>();
    auto* waiting = new CountGroup(int(group.size()));
    QPointer<CountGroup> pending(waiting);
    const QString apiBase = textOf(s_.apiBase);
    for (const QString& key : group)
      runDetached(countDay(self, &s_.http, request("GET", apiBase, dayQuery(key)), key, into, pending),
                  [](const QString&) {});
    // Owns the group from here on, also if this coroutine is destroyed while waiting. Deletion is
    // put off to the event loop because the coroutine may be resumed from inside the group's own
    // signal.
    std::unique_ptr<CountGroup, void (*)(CountGroup*)> group_(waiting, [](CountGroup* g) { g->deleteLater(); });
    if (!waiting->finished()) co_await scope_(qCoro(waiting, &CountGroup::done));
    // Only answered days are merged, so a day that failed keeps its earlier count.
    for (auto it = into->cbegin(); it != into->cend(); ++it) counts_.insert(it.key(), it.value());
    say();
  }
}

// Changes no state of the book: a failure here is told by the empty result alone and does not mark
// the book offline.
QCoro::Task<std::optional<QList<BookSlot>>> ReservationsState::slotsFor(QString dayKey, int guests) {
  HttpClient& http = s_.http;
  const HttpRequest asked = request("GET", textOf(s_.apiBase), slotsQuery(dayKey, guests));
  const Kept<HttpResponse> answer = co_await scope_(keepingFailure(http.send(asked)));
  if (answer.failed() || answer.value->status != 200) co_return std::nullopt;
  const std::optional<Json> json = bodyJson(answer.value->body);
  if (!json) co_return std::nullopt;
  std::optional<QList<BookSlot>> read = slotsOf(*json);
  co_return read;
}

// --- writing -----------------------------------------------------------------------------------------------------

QCoro::Task<BookResult> ReservationsState::create(Json body) { return write("POST", QString(), std::move(body)); }

QCoro::Task<BookResult> ReservationsState::change(QString id, Json body) {
  return write("PATCH", onePath(id), std::move(body));
}

void ReservationsState::changeDetached(const QString& id, Json body) {
  // The wrapper drops the result to give runDetached a task without a value. The task is passed as
  // a parameter, not captured, so it lives in the coroutine's frame after the lambda itself is
  // gone.
  runDetached([](QCoro::Task<BookResult> task) -> QCoro::Task<> { co_await std::move(task); }(change(id, std::move(body))),
              QPointer<DevLog>(&s_.log), kTill, QStringLiteral("tying a booking to its table"), LogLevel::warn);
}

QCoro::Task<BookResult> ReservationsState::write(QByteArray method, QString rest, Json body) {
  // After disposal nothing is sent, and the caller gets the same result as for a failed
  // connection.
  if (stopped_) co_return BookResult::offline();
  Json sent = std::move(body);
  // Replaces any staffName already in the body; with nobody signed in, the body goes out as given.
  if (const QString staff = textOf(s_.staffName); !staff.isEmpty()) sent["staffName"] = jr::ss(staff);
  HttpRequest asked = request(method, textOf(s_.writeBase), rest);
  asked.body = QByteArray::fromStdString(sent.dump());
  // The write lands and its answer is the caller's whatever becomes of the book meanwhile; the book takes the saved
  // booking in only while it is open.
  std::function<void(const BookResult&)> saved = scope_.guard([this](const BookResult& r) { took(r); });
  // The client is passed by reference, so it must outlive the write even when the book does not.
  const BookResult result = co_await landWrite(s_.http, std::move(asked), std::move(saved));
  co_return result;
}

// The saved booking shows at once, without waiting for the server to be read again. The refresh
// follows even when the answer carried no booking.
void ReservationsState::took(const BookResult& result) {
  if (result.reservation) {
    fold(*result.reservation);
    say();
  }
  changed();
}

void ReservationsState::fold(const Reservation& saved) {
  // A booking that has been saved no longer counts as a new arrival.
  incoming_.removeIf([&](const Reservation& r) { return r.id == saved.id; });
  list_.removeIf([&](const Reservation& r) { return r.id == saved.id; });
  // Removed first and added back only if it falls on the open day, so there are no duplicates and
  // a booking moved to another day disappears from this list.
  if (bookings::dayOf(saved.at) == day_) list_.push_back(saved);
  // The saved booking was added last and the sort is stable, so it lands after others at the same
  // time: saved at 19:00, it follows those already at 19:00.
  std::stable_sort(list_.begin(), list_.end(), [](const Reservation& a, const Reservation& b) { return a.at < b.at; });
  reminders_.replace(saved);
}

// --- arrivals and reminders --------------------------------------------------------------------------------------

void ReservationsState::later(const QString& id) {
  putOff_.insert(id);
  say();
}

void ReservationsState::checkReminders() {
  if (stopped_ || !s_.enabled || !s_.enabled()) return;
  const bool fired = reminders_.check(now());
  if (fired && s_.ring) s_.ring(2);
  // Tells the screens while any reminder is due, not just when one fires, so what they show is
  // worked out again from the current time at each check.
  if (fired || reminders_.anyDue()) say();
}

void ReservationsState::remindersSeen() {
  reminders_.seen();
  say();
}

void ReservationsState::showSample() {
  reminders_.showSample(now());
  if (s_.ring) s_.ring(2);
  say();
}

void ReservationsState::setRemind(int index, int minutes) {
  if (index < 0 || index > 1) return;
  reminders_.lead[index] = minutes;
  say();
  // Checked straight away so that the new lead time applies now and not at the next timer tick.
  checkReminders();
  s_.prefs.setInt(index == 0 ? kRemind1Key : kRemind2Key, minutes);
}

}  // namespace tavrin::bookings

#include "reservations_state.moc"
