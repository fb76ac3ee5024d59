// The Reservations tab's state: rows, summary, day strip, month, printing and the walk-in's seating.
#include "roles/terminal/bookings/reservations_view.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "printing/station_printers.h"
#include "roles/terminal/bookings/booking_words.h"
#include "roles/terminal/bookings/qml_booking_asks.h"
#include "roles/terminal/bookings/reservations_slip.h"

namespace tavrin::bookings {

namespace {

// The name that printing started from this view is logged under.
const QString kTill = QStringLiteral("till");

QVariant countValue(const ReservationsState& book, const QString& key) { return book.countOf(key); }

// Asks nothing and shows nothing: the till's screen is not there.
class NoAsks : public BookingAsks {
 public:
  // Every question is answered at once with a no or an empty choice, so a coroutine awaiting it
  // goes on down its cancelled path and doesn't wait for a person who can't reply.
  QCoro::Task<bool> askAnyway(QString) override { co_return false; }
  QCoro::Task<bool> sure(QString, QString, QString) override { co_return false; }
  QCoro::Task<std::optional<QStringList>> pickTables(TablesOffer) override { co_return std::nullopt; }
  QCoro::Task<std::optional<ClockChoice>> pickClock(ClockChoice) override { co_return std::nullopt; }
  QCoro::Task<bool> giveReward(QString) override { co_return false; }
  void notice(QString, bool, int) override {}
};

// One shared instance is enough because the class holds no state, and being static it outlives any
// view that hands out its address.
NoAsks& noAsks() {
  static NoAsks none;
  return none;
}

}  // namespace

QString failureText(const QString& text) {
  // 11 is the length of "Exception: ", so "Exception: no paper" becomes "no paper". Just one
  // prefix at the very start is cut; the same words further in stay.
  return text.startsWith(QLatin1String("Exception: ")) ? text.mid(11) : text;
}

ReservationsView::ReservationsView(BookingDesk desk, QObject* parent) : QObject(parent), desk_(std::move(desk)) {
  // The signal only tells of later changes, so the rebuild below takes in what the book already
  // holds.
  connect(&desk_.book, &ReservationsState::updated, this, &ReservationsView::rebuild);
  rebuild();
}

ReservationsView::~ReservationsView() = default;

void ReservationsView::setScreen(QQuickItem* screen) {
  if (screen_ == screen) return;
  screen_ = screen;
  // A null screen drops the question object too, and asks() then falls back to the silent one.
  screenAsks_ = screen ? std::make_unique<QmlBookingAsks>(screen) : nullptr;
  Q_EMIT screenChanged();
}

// Never null, so callers use the result unchecked. Attached asks win even while a screen is set.
BookingAsks* ReservationsView::asks() const {
  if (attached_) return attached_;
  if (screenAsks_) return screenAsks_.get();
  return &noAsks();
}

void ReservationsView::rebuild() {
  const ReservationsState& book = desk_.book;
  rows_.apply(groupedRows(book.list(), book.now(), book.todayKey()));
  count_ = DayCount::of(book.list());
  // Counted afresh on each rebuild; without the reset, earlier days' pending bookings would add
  // up.
  pending_ = 0;
  for (const Reservation& r : book.list())
    if (r.isPending()) ++pending_;
  // One signal serves all the summary properties, also those read straight from the book, such as
  // the offline and waiting texts. They are refreshed in QML only when the book reports an update.
  Q_EMIT summaryChanged();
}

QString ReservationsView::bookingsWord() const {
  return count_.bookings == 1 ? QStringLiteral("reservation") : QStringLiteral("reservations");
}

QString ReservationsView::guestsWord() const { return count_.guests == 1 ? QStringLiteral("guest") : QStringLiteral("guests"); }

bool ReservationsView::offersWaitingDay() const {
  const auto& on = desk_.book.waitingOn();
  // `pending_` covers the open day alone. With 2 pending here nothing is offered; with 0 here and
  // another day named by the book, the offer shows.
  return pending_ == 0 && on && *on != desk_.book.day();
}

QString ReservationsView::waitingDayText() const {
  return QString::number(desk_.book.waiting()) + QStringLiteral(" waiting on another day");
}

bool ReservationsView::spinner() const {
  return desk_.book.list().isEmpty() && desk_.book.loading() && !desk_.book.hasUpdated();
}

QString ReservationsView::emptyText() const {
  return desk_.book.offline() ? QStringLiteral("The book for this day could not be read.")
                              : QStringLiteral("No bookings on this day.");
}

QString ReservationsView::offlineText() const {
  const ReservationsState& book = desk_.book;
  // Tested first, so that this message wins over the connection texts below.
  if (book.unsupported()) return BookResult::unsupported().message.value_or(QString());
  if (!book.hasUpdated()) return QStringLiteral("No connection to the book. New bookings cannot be saved.");
  return QStringLiteral("No connection since ") + book.updatedAtText() + QStringLiteral(". New bookings cannot be saved.");
}

QVariantList ReservationsView::strip(const QString& chosenKey) const {
  const QDate today = desk_.book.now().date();
  const QDate chosen = dateOfKey(chosenKey);
  QVariantList out;
  for (const QDate& d : stripDays(today, chosen)) {
    const QString key = dayKeyOf(d);
    out << QVariantMap{{QStringLiteral("key"), key},
                       {QStringLiteral("words"), stripWords(d, today)},
                       {QStringLiteral("sub"), stripSub(d)},
                       {QStringLiteral("count"), countValue(desk_.book, key)},
                       {QStringLiteral("selected"), d == chosen}};
  }
  return out;
}

QVariantMap ReservationsView::month(const QString& anyDayKey) const {
  QDate any = dateOfKey(anyDayKey);
  // An unreadable key shows the current month instead of an empty calendar.
  if (!any.isValid()) any = desk_.book.now().date();
  const QDate first(any.year(), any.month(), 1);
  const QDate today = desk_.book.now().date();
  QVariantList cells;
  // Summed in 64 bits and cut to the int range only for the words, so a huge total shows as
  // 2147483647 and doesn't wrap to a negative number.
  std::int64_t bookings = 0, guests = 0;
  for (const std::optional<QDate>& cell : monthGrid(first)) {
    if (!cell) {
      // A blank still takes its place in the list, which keeps the later days in their grid
      // positions. It carries no "day", "muted" or "count".
      cells << QVariantMap{{QStringLiteral("key"), QString()}};
      continue;
    }
    const QString key = dayKeyOf(*cell);
    // A day the book has no count for adds nothing, so the totals cover just the days counted so
    // far.
    if (auto c = desk_.book.counts().find(key); c != desk_.book.counts().end()) {
      bookings += c->bookings;
      guests += c->guests;
    }
    cells << QVariantMap{{QStringLiteral("key"), key},
                         {QStringLiteral("day"), cell->day()},
                         {QStringLiteral("muted"), *cell < today},
                         {QStringLiteral("count"), countValue(desk_.book, key)}};
  }
  const auto clamp = [](std::int64_t v) { return int(std::min<std::int64_t>(v, std::numeric_limits<int>::max())); };
  return QVariantMap{
      {QStringLiteral("title"), monthWords(first) + QLatin1Char(' ') + QString::number(first.year())},
      {QStringLiteral("first"), dayKeyOf(first)},
      {QStringLiteral("cells"), cells},
      {QStringLiteral("totals"), bookingWords(clamp(bookings)) + QStringLiteral(" · ") + guestWords(clamp(guests))}};
}

QString ReservationsView::stepMonth(const QString& monthKey, int months) const {
  QDate any = dateOfKey(monthKey);
  if (!any.isValid()) any = desk_.book.now().date();
  // Stepping starts from the 1st: 31 January and one month gives 1 February, and a negative step
  // goes back the same way. Nothing is counted here; that is left to countMonth().
  return dayKeyOf(QDate(any.year(), any.month(), 1).addMonths(months));
}

void ReservationsView::countMonth(const QString& monthKey) {
  QDate any = dateOfKey(monthKey);
  // Unlike month() and stepMonth(), an unreadable key does not fall back to today: nothing is
  // counted.
  if (!any.isValid()) return;
  QStringList keys;
  for (const QDate& d : monthDays(any)) keys << dayKeyOf(d);
  desk_.book.countDays(keys);
}

void ReservationsView::openWaitingDay() {
  if (const auto& on = desk_.book.waitingOn()) desk_.book.open(*on);
}

void ReservationsView::print() {
  runDetached(printNow(), QPointer<DevLog>(&desk_.log), kTill, QStringLiteral("printing the bookings list"),
              LogLevel::warn);
}

QCoro::Task<> ReservationsView::printNow() {
  // Calling an empty std::function throws, so a desk without a shop name prints with an empty one.
  const QString shop = desk_.shopName ? desk_.shopName() : QString();
  // Built before the wait on the printer, so the slip keeps the day and rows of this moment even
  // if another day is opened meanwhile.
  Receipt slip = reservationsSlip(desk_.book.list(), dateOfKey(desk_.book.day()), shop, desk_.book.now());
  StationPrinters* printers = desk_.printers;
  Kept<bool> printed;
  // A printer failure is kept as a value, so it reaches the notices below and does not end the
  // coroutine by a throw.
  if (printers) printed = co_await scope_(keepingFailure(printers->printFor(QStringLiteral("counter"), std::move(slip))));
  if (printed.failed())
    asks()->notice(QStringLiteral("Could not print: ") + failureText(printed.text()), true, 4000);
  else if (printed.value.value_or(false))
    asks()->notice(QStringLiteral("Printed"), false, 4000);
  else
    asks()->notice(QStringLiteral("The list did not print — no printer took it."), true, 4000);
}

QCoro::Task<std::optional<BookingTab>> ReservationsView::tabAt(QString table) {
  BookingTables* tables = desk_.tables;
  BookingAsks* asks = this->asks();
  if (!tables) co_return std::nullopt;
  std::optional<BookingTab> found;
  for (const BookingTab& tab : tables->tabs())
    if (tab.tableNumber.toUpper() == table.toUpper()) found = tab;
  // An open tab is reused, and the store is not asked to open the table a second time.
  if (found) co_return found;
  // The store may be destroyed while the opening is awaited; the check after it then ends with no
  // tab and no notice.
  QPointer<BookingTables> store(tables);
  const Kept<BookingTab> opened = co_await scope_(keepingFailure(tables->openTable(table)));
  if (!store) co_return std::nullopt;
  if (opened.failed()) {
    asks->notice(failureText(opened.text()), true, 4000);
    co_return std::nullopt;
  }
  std::optional<BookingTab> tab = *opened.value;
  co_return tab;
}

QCoro::Task<> ReservationsView::seatWalkIn(BookResult saved, QString table, QPointer<QObject> opener) {
  // Checked before anything is opened, so a form whose screen has already gone leaves no new tab
  // behind.
  if (!opener) co_return;
  const std::optional<BookingTab> tab = co_await scope_(tabAt(table));
  // Where opening failed, tabAt() has already shown the reason.
  if (!tab) co_return;
  if (saved.reservation) {
    Json tie = Json::object();
    tie["sessionRef"] = jr::ss(tab->sessionRef());
    // Not awaited, so the bill doesn't wait for the book. It comes before the check on `opener`
    // because the tie needs no screen: it is made even if the opener went away during the wait.
    desk_.book.changeDetached(saved.reservation->id, std::move(tie));
  }
  // Tested again because tabAt() may have suspended for a while since the first check.
  if (opener && desk_.bills) desk_.bills->openBill(tab->id);
}

}  // namespace tavrin::bookings
