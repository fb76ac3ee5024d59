// The Report tab's state: its loads (this till's book on a worker, the whole shop's day, the hub's book over
// either), its view of the map and the printed day report.
#include "roles/terminal/report/report_state.h"

#include "core/domain/day_adder.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "core/domain/trading_day.h"
#include "lan/hub_book.h"
#include "printing/station_printers.h"
#include "roles/terminal/report/day_report_slip.h"
#include "roles/terminal/report/report_reading.h"
#include "roles/terminal/report/report_rules.h"
#include "roles/terminal/report/report_view.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin::report {

namespace {

const QString kTill = QStringLiteral("till");
const QString kDayPath = QStringLiteral("/api/device/report/day");

// A failure's text for the screen, without a leading "Exception: ".
QString failureText(const std::exception& e) {
  // The prefix is 11 characters long, counting the colon and the space, so mid(11) leaves just the
  // message: "Exception: no route" becomes "no route".
  QString text = QString::fromUtf8(e.what());
  if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
  return text;
}

// A failure whose text is written for the screen. Thrown inside loadShop or loadTill, it ends in
// loadNow, which puts it in error_, except for a whole-shop day without picked hours, where
// loadNow keeps it unsaid.
class LoadFailure : public std::runtime_error {
 public:
  explicit LoadFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Reads a picker's moment, which has minutes but no seconds. Any other text gives nothing, and
// each caller decides what that means: pickHours refuses the span, endOffer falls back to now.
std::optional<QDateTime> minuteOf(const QString& text) {
  const QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-ddTHH:mm"));
  if (!t.isValid()) return std::nullopt;
  return t;
}

QVariantMap offerOf(const QDateTime& moment, const QDateTime& now) {
  const QDate today = now.toLocalTime().date();
  // The date picker opens on today when the moment on offer lies after now.
  const QDate shown = moment > now ? today : moment.date();
  // The last date on offer is tomorrow, so a span that ends after midnight can be picked. Hour and
  // minute are those of the moment itself, even when the date was held back to today.
  return {{QStringLiteral("date"), trading_day::keyOf(shown)},
          {QStringLiteral("hour"), moment.time().hour()},
          {QStringLiteral("minute"), moment.time().minute()},
          {QStringLiteral("first"), trading_day::keyOf(today.addDays(-400))},
          {QStringLiteral("last"), trading_day::keyOf(today.addDays(1))}};
}

// One of the two is filled: the map when the answer could be read, else the reason it was refused.
struct ShopAnswer {
  std::optional<Json> map;
  QString refusal;
};

// A large answer is decoded here, on a worker, within its cap.
ShopAnswer decodeShop(const QByteArray& body, std::size_t cap) {
  ShopAnswer out;
  const jr::Parsed parsed = jr::read(std::string_view(body.constData(), std::size_t(body.size())), jr::ParseLimits{cap, 64});
  if (!parsed.json) {
    out.refusal = jr::refusalText(parsed);
    return out;
  }
  // Well-formed JSON can still be a list or a bare value. It is refused here, because the code
  // that shows and merges the day works on a map.
  if (!parsed.json->is_object()) {
    out.refusal = QStringLiteral("not a map");
    return out;
  }
  out.map = std::move(*parsed.json);
  return out;
}

struct Counted {
  AddedUp added;
  QString failure;
};

// What a service gives, or nothing when there is none. (The coroutines below read their services through these
// (docs/layout.md, "Coroutines", rule 4).)
QString textOf(const std::function<QString()>& f) { return f ? f() : QString(); }

QString leftOutText(const QStringList& leftOut) {
  if (leftOut.isEmpty()) return {};
  if (leftOut.size() == 1)
    return QStringLiteral("1 sale in this till's book could not be read and is left out of these figures.");
  return QStringLiteral("%1 sales in this till's book could not be read and are left out of these figures.")
      .arg(leftOut.size());
}

// The work handed to a worker, each started here and awaited by name in the coroutines below (a lambda made
// inside an awaited expression is kept out of a coroutine's body).
// Results come back through the holder each worker fills, so a large one is moved, never copied, on the UI thread.
QFuture<void> decodeOnWorker(std::shared_ptr<ShopAnswer> into, QByteArray body, std::size_t cap) {
  // The worker holds its own share of the holder, so the holder outlives a coroutine that goes
  // away while the decoding still runs.
  return QtConcurrent::run([into = std::move(into), body = std::move(body), cap] { *into = decodeShop(body, cap); });
}

// This till's load, shared with its workers: each step fills it on a worker and the next one empties what it no
// longer needs there, so the day book's rows and the rung orders are never copied or freed on the UI thread.
struct TillWork {
  // No lock guards these fields. loadTill waits for each worker to finish before it touches the
  // work or starts the next worker, so one thread at a time uses them. Starting two of the steps
  // together would break that.
  QString path;
  std::int64_t fromMs = 0, toMs = 0;
  SalesRead read;
  std::vector<Json> journal;
  QString currency;
  MenuPrices prices;
  QList<Order> orders;
  QDateTime day;
  int startHour = 0;
  Counted counted;
};

QFuture<void> salesOnWorker(std::shared_ptr<TillWork> w) {
  return QtConcurrent::run([w = std::move(w)] { w->read = readSales(w->path, w->fromMs, w->toMs); });
}

QFuture<void> ordersOnWorker(std::shared_ptr<TillWork> w) {
  return QtConcurrent::run([w = std::move(w)] {
    // Taking the journal out into a local means its entries are freed when this lambda ends, on
    // the worker.
    const std::vector<Json> journal = std::exchange(w->journal, {});
    w->orders = rungOrders(journal, w->currency, w->prices);
  });
}

QFuture<void> addUpOnWorker(std::shared_ptr<TillWork> w) {
  return QtConcurrent::run([w = std::move(w)] {
    // Both inputs are emptied here, so whatever loadTill needs from them, such as their counts,
    // must be read before this worker starts.
    Json sales = std::exchange(w->read.sales, Json::array());
    const QList<Order> orders = std::exchange(w->orders, {});
    try {
      w->counted.added = addUp(std::move(sales), w->day, w->startHour, orders);
    } catch (const std::exception& e) {
      // The failure travels as text in the holder; loadTill turns it back into a LoadFailure once
      // it is on its own thread again.
      w->counted.failure = QString::fromUtf8(e.what());
    }
  });
}

// What the merge needs, gathered before the worker starts. The base is shared and const, so the
// screen can go on showing that map while the worker reads it.
struct Merge {
  std::shared_ptr<const Json> base;
  lan::HubBookTotal hub;
  std::optional<std::vector<Json>> orders;
  int hour = 0;
  bool bank = false;
  Json merged;
};

QFuture<void> mergeOnWorker(std::shared_ptr<Merge> m) {
  return QtConcurrent::run([m = std::move(m)] {
    m->merged = report::applyHubBook(*m->base, m->hub, m->orders, m->hour, m->bank);
    // What the hub sent is let go here.
    m->hub = {};
    m->orders.reset();
  });
}

std::optional<QString> keyOfDay(const std::optional<QDate>& day) {
  if (!day) return std::nullopt;
  return trading_day::keyOf(*day);
}

}  // namespace

ReportState::ReportState(ReportServices services, ReportOptions options, QObject* parent)
    : QObject(parent), s_(std::move(services)), options_(options) {
  // The zero timer puts the first load after the constructor has returned, so whoever makes the
  // state can connect to its signals first. With `this` as context, the timer does nothing if the
  // state is gone by then.
  if (options_.loadAtStart) QTimer::singleShot(0, this, &ReportState::load);
}

ReportState::~ReportState() = default;

QString ReportState::dayText() const { return day_ ? trading_day::keyOf(*day_) : QString(); }

int ReportState::tradingStartHour() const {
  return report::tradingStartHour(report_.get(), s_.startHour ? s_.startHour() : 4);
}

int ReportState::dayStartsAt() const {
  // A map read for the bank day starts at midnight; the trading day that follows it takes the shop's hour.
  if (shownBank_ && !bank_) return tradingStartHour();
  // The opposite switch needs no case of its own: with bank_ set the answer is 0, whatever hour
  // the shown map carries.
  return report::dayStartsAt(report_.get(), bank_, s_.startHour ? s_.startHour() : 4);
}

// The shown map's own currency wins, so its figures keep the currency they came with. Then comes
// the session's, then GBP when the session gives none.
QString ReportState::currency() const {
  if (report_ && report_->is_object()) {
    auto it = report_->find("currency");
    if (it != report_->end() && !it->is_null()) return jr::textOf(*it);
  }
  const QString c = s_.currency ? s_.currency() : QString();
  return c.isEmpty() ? QStringLiteral("GBP") : c;
}

namespace {
ViewChoice choiceOf(bool bank, bool custom, bool whole, int hour, const std::optional<QDateTime>& from,
                    const std::optional<QDateTime>& to) {
  ViewChoice v;
  v.bank = bank;
  v.custom = custom;
  v.wholeShop = whole;
  v.tradingHour = hour;
  if (from) v.from = *from;
  if (to) v.to = *to;
  return v;
}
}  // namespace

QString ReportState::windowLine() const {
  return report::windowLine(report_.get(), choiceOf(bank_, custom(), wholeShop_, tradingStartHour(), from_, to_));
}

QString ReportState::banner() const {
  return bannerText(choiceOf(bank_, custom(), wholeShop_, tradingStartHour(), from_, to_));
}

QString ReportState::footnote() const {
  return report::footnote(choiceOf(bank_, custom(), wholeShop_, tradingStartHour(), from_, to_));
}

// Works the view out again from the map and the choices. It must run after any change to report_,
// byMoney_, bank_ or the picked hours, and before the caller emits changed(), which it does not do
// itself.
void ReportState::rebuild() {
  view_ = report_ ? viewOf(*report_, currency(), byMoney_, bank_ && !custom()) : QVariantMap();
}

// Moves the step on screen to the finished ones and puts the new one in its place. A step from an
// overtaken load is dropped, so it cannot mix with the newest load's list.
void ReportState::say(int serial, const QString& text) {
  if (!current(serial)) return;
  if (!status_.isEmpty()) done_ << status_;
  status_ = text;
  Q_EMIT changed();
}

// Puts a finished map on screen and ends the busy state. The old map goes to a worker only when
// this was its last holder; a print or a merge may still hold it, and then it lives until they let
// go.
void ReportState::show(int serial, std::shared_ptr<const Json> map, bool bankMap) {
  if (!current(serial)) return;
  // The map it replaces may be large (a day's payments): it is let go on a worker.
  if (std::shared_ptr<const Json> before = std::exchange(report_, std::move(map)); before && before.use_count() == 1)
    (void)QtConcurrent::run([before = std::move(before)]() mutable { before.reset(); });
  shownBank_ = bankMap;
  status_.clear();
  // On a day load this comes before the hub is asked, so the figures are readable while
  // applyHubBook is still waiting; its merged map then arrives through a second call.
  busy_ = false;
  rebuild();
  Q_EMIT changed();
}

void ReportState::load() {
  runDetached(loadNow(), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("reading the day report"), LogLevel::warn);
}

// No rebuild is needed, since the view does not depend on the scope. The old figures stay until
// the load replaces them, while the banner and footnote change at once.
void ReportState::setWholeShop(bool whole) {
  wholeShop_ = whole;
  Q_EMIT changed();
  load();
}

void ReportState::chooseView(int index) {
  // Index 2 is ignored here because picked hours need a span, which comes in through pickHours.
  if (index != 0 && index != 1) return;
  bank_ = index == 1;
  from_.reset();
  to_.reset();
  rebuild();
  Q_EMIT changed();
  load();
}

void ReportState::setDay(const QString& day) {
  const QDate d = QDate::fromString(day.trimmed(), Qt::ISODate);
  // Empty or unreadable text clears the picked day, which means today. The bank or trading choice
  // is kept.
  day_ = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
  from_.reset();
  to_.reset();
  rebuild();
  Q_EMIT changed();
  load();
}

void ReportState::setByMoney(bool money) {
  if (byMoney_ == money) return;
  // The same map is only arranged differently, so nothing is loaded.
  byMoney_ = money;
  rebuild();
  Q_EMIT changed();
}

QVariantMap ReportState::startOffer() const {
  const QDateTime now = s_.clock.now();
  return offerOf(report::startOffer(now, from_, bank_ ? 0 : tradingStartHour()), now);
}

QVariantMap ReportState::endOffer(const QString& start) const {
  const QDateTime now = s_.clock.now();
  const auto from = minuteOf(start);
  // With an unreadable start and no picked end, both sides are now, and an end must lie after its
  // start: at 14:20 the offer is 15:20.
  return offerOf(report::endOffer(now, from.value_or(now), to_), now);
}

// Nothing is stored until both texts and the span pass, so a refused pick leaves the earlier
// choice and its figures as they were. The two ends are set together, since custom() needs both.
QString ReportState::pickHours(const QString& fromText, const QString& toText) {
  const auto from = minuteOf(fromText);
  const auto to = minuteOf(toText);
  if (!from || !to) return QStringLiteral("The end must be after the start.");
  const QString problem = spanProblem(*from, *to);
  if (!problem.isEmpty()) return problem;
  from_ = from;
  to_ = to;
  rebuild();
  Q_EMIT changed();
  load();
  return {};
}

QCoro::Task<> ReportState::loadNow() {
  // Raising the number makes every load already under way stale. Those are not stopped at once;
  // they find out at their next check of current() and then change nothing on screen.
  const int serial = ++serial_;
  busy_ = true;
  error_.clear();
  done_.clear();
  status_.clear();
  Q_EMIT changed();
  try {
    // Picked hours skip the hub's book, because the question put to the hub names a day and has no
    // place for a span. A failure here goes to the catch below and is shown.
    if (custom()) {
      if (wholeShop_) {
        co_await scope_(loadShop(serial));
      } else {
        const QDateTime from = *from_;
        // The start hour is the hour of the picked start, so a span from 18:30 is added up with
        // 18.
        co_await scope_(loadTill(serial, from, *to_, from.time().hour(), false));
      }
      co_return;
    }
    if (wholeShop_) {
      // The failure is kept instead of thrown, so that the hub's book below is still tried when
      // the shop's day cannot be had.
      const Kept<void> shop = co_await scope_(keepingFailure(loadShop(serial)));
      if (shop.failed() && current(serial)) {
        // Not said: the day is shown as it is known here (empty when nothing is on screen yet).
        const int hour = dayStartsAt();
        const Window w = dayWindow(s_.clock.now(), day_, hour);
        // An empty day is made because applyHubBook leaves at once when there is no map to lay the
        // hub's figures over. A map already on screen is left in place.
        if (!report_) {
          report_ = std::make_shared<const Json>(addUpDay(Json::array(), w.from, hour));
          shownBank_ = bank_;
        }
        leftOutNote_.clear();
        status_.clear();
        busy_ = false;
        rebuild();
        Q_EMIT changed();
      }
      co_await scope_(applyHubBook(serial));
      co_return;
    }
    say(serial, QStringLiteral("Opening this till's book…"));
    const int hour = dayStartsAt();
    // With a start hour of 4, no picked day and the clock at 02:30 on the 10th, the window runs
    // from 04:00 on the 9th to 04:00 on the 10th. The same hour goes to loadTill, so the reading
    // and the adding up agree on the day.
    const Window w = dayWindow(s_.clock.now(), day_, hour);
    co_await scope_(loadTill(serial, w.from, w.to, hour, true));
    co_await scope_(applyHubBook(serial));
  } catch (const std::exception& e) {
    // An overtaken load fails silently; its error would otherwise appear over the newer load's
    // progress. report_ is not touched, so the last good figures stay beside the error.
    if (!current(serial)) co_return;
    error_ = failureText(e);
    status_.clear();
    busy_ = false;
    Q_EMIT changed();
  }
}

// Asks the write base first and the API base second, decodes the answer on a worker and shows it.
// Every failure leaves as an exception, and loadNow decides whether it is said.
QCoro::Task<> ReportState::loadShop(int serial) {
  say(serial, QStringLiteral("Asking the hub for the whole shop's day…"));
  std::optional<Window> hours;
  if (custom()) hours = Window{*from_, *to_};
  const QString path = kDayPath + shopQuery(hours, day_, bank_ && !custom());
  HttpRequest request;
  request.method = "GET";
  if (s_.headers) request.headers = s_.headers();
  request.url = QUrl(textOf(s_.writeBase) + path);
  request.timeoutMs = options_.writeTimeoutMs;
  HttpClient& http = s_.http;
  std::optional<HttpResponse> answer;
  try {
    answer = co_await scope_(http.send(request));
  } catch (const std::exception&) {
    // No answer from the write base: the API base is asked.
  }
  // Any status but 200 leads to the second address, a 401 from the first included, so the checks
  // below judge the last answer alone. This second request is outside the try: if it throws, the
  // load has failed.
  if (!answer || answer->status != 200) {
    request.url = QUrl(textOf(s_.apiBase) + path);
    request.timeoutMs = options_.apiTimeoutMs;
    answer = co_await scope_(http.send(request));
  }
  if (answer->status == 401 || answer->status == 403)
    throw LoadFailure(QStringLiteral("This machine is not allowed to read the shop's day."));
  if (answer->status != 200)
    throw LoadFailure(QStringLiteral("The records answered %1.").arg(answer->status));
  const std::size_t cap = options_.maxAnswerBytes;
  auto read = std::make_shared<ShopAnswer>();
  QFuture<void> decoding = decodeOnWorker(read, std::move(answer->body), cap);
  co_await scope_(decoding);
  if (!read->map) throw LoadFailure(QStringLiteral("The shop's day could not be read (") + read->refusal + QLatin1Char(')'));
  // The step's text is made from the map, so it must come before the map is moved away below.
  say(serial, shopAddingUpStep(*read->map));
  // The note speaks of this till's book, which has no part in the shop's figures. It is cleared
  // before show() emits changed(), and only by the newest load, so as not to wipe a newer one's
  // note.
  if (current(serial)) leftOutNote_.clear();
  show(serial, std::make_shared<const Json>(std::move(*read->map)), bank_ && !custom());
}

// Reads the day book, makes orders from the journal, adds both up and shows the result, with the
// heavy parts on workers. With `steps` false one status line covers the whole load; with it true
// loadNow has already said the opening line. The times are taken by value, so they stay valid
// across the waits.
QCoro::Task<> ReportState::loadTill(int serial, QDateTime from, QDateTime to, int startHour, bool steps) {
  if (!steps) say(serial, QStringLiteral("Opening this till's book…"));
  auto work = std::make_shared<TillWork>();
  work->path = textOf(s_.dayBook);
  if (work->path.isEmpty()) throw LoadFailure(QStringLiteral("This till's book could not be opened."));
  work->fromMs = from.toMSecsSinceEpoch();
  work->toMs = to.toMSecsSinceEpoch();
  work->day = from;
  work->startHour = startHour;
  if (steps) say(serial, QStringLiteral("Reading the money this till took…"));
  QFuture<void> reading = salesOnWorker(work);
  co_await scope_(reading);
  // Checked after each wait: a newer load may have started meanwhile, and the remaining work would
  // be for nothing.
  if (!current(serial)) co_return;
  if (!work->read.failure.isEmpty()) throw LoadFailure(work->read.failure);

  if (steps) say(serial, QStringLiteral("Reading what this till rang…"));
  // Without a journal the list stays empty, and the day is added up from the sales alone.
  if (s_.journal) work->journal = s_.journal(from, to);
  std::vector<std::pair<QString, double>> items;
  if (s_.menu) items = s_.menu();
  work->prices = MenuPrices(std::move(items));
  // The session's currency is read directly, because currency() would prefer that of the map on
  // screen, which this load is about to replace.
  work->currency = textOf(s_.currency);
  if (work->currency.isEmpty()) work->currency = QStringLiteral("GBP");
  QFuture<void> making = ordersOnWorker(work);
  co_await scope_(making);
  if (!current(serial)) co_return;

  // The counts must be taken now: the worker started next empties both lists.
  if (steps) say(serial, addingUpStep(qsizetype(work->read.sales.size()), work->orders.size()));
  QFuture<void> adding = addUpOnWorker(work);
  co_await scope_(adding);
  if (!current(serial)) co_return;
  if (!work->counted.failure.isEmpty()) throw LoadFailure(work->counted.failure);

  // Each row left out is named in the log once, whatever the number of loads that meet it.
  const QStringList leftOut = work->read.leftOut + work->counted.added.leftOut;
  for (const QString& row : leftOut) {
    // The row's text is the key, remembered for as long as this state lives.
    if (loggedLeftOut_.contains(row)) continue;
    loggedLeftOut_.insert(row);
    s_.log.add(kTill, QStringLiteral("a sale in this till's book could not be read and was left out of the report"),
               row, LogLevel::warn);
  }
  // The note counts every row left out of this load, logged before or not, and an empty list
  // clears it.
  leftOutNote_ = leftOutText(leftOut);
  show(serial, std::make_shared<const Json>(std::move(work->counted.added.map)), bank_ && !custom());
}

// Lays the hub's figures over the map on screen. It needs a map, the newest serial and a source of
// hub links; without any one of them it leaves the screen alone.
QCoro::Task<> ReportState::applyHubBook(int serial) {
  if (!report_ || !current(serial) || !s_.hubClients) co_return;
  const std::shared_ptr<const Json> base = report_;
  const int hour = dayStartsAt();
  // The view's choices are copied before the first wait, so both questions and the merge speak of
  // the same day even if the controls change meanwhile.
  const bool bank = bank_;
  const std::optional<QString> dayKey = keyOfDay(day_);
  lan::HubBookQuestion question;
  question.bank = bank;
  question.day = dayKey;
  question.dayStartsAt = hour;
  question.timeoutMs = options_.hubTimeoutMs;
  const Clock& clock = s_.clock;
  std::vector<lan::MasterClient*> clients = s_.hubClients();
  std::optional<lan::HubBookTotal> hub = co_await scope_(lan::hubBookToday(std::move(clients), clock, question));
  // With no book from the hub, the figures already shown stand as they are.
  if (!hub || !current(serial)) co_return;
  // The links are fetched again: the first list was moved into the earlier question, and its
  // pointers date from before a wait.
  std::vector<lan::MasterClient*> asked = s_.hubClients();
  std::optional<std::vector<Json>> orders =
      co_await scope_(lan::hubDayOrders(std::move(asked), bank, dayKey, options_.hubTimeoutMs));
  if (!current(serial)) co_return;
  auto merge = std::make_shared<Merge>();
  merge->base = base;
  merge->hub = std::move(*hub);
  // The orders may be missing while the book came; the hub's money is then still laid over the
  // map.
  merge->orders = std::move(orders);
  merge->hour = hour;
  merge->bank = bank;
  QFuture<void> merging = mergeOnWorker(merge);
  co_await scope_(merging);
  if (!current(serial)) co_return;
  show(serial, std::make_shared<const Json>(std::move(merge->merged)), bank);
}

void ReportState::printDay() {
  runDetached(printDayNow(), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("printing the day report"), LogLevel::warn);
}

QCoro::Task<> ReportState::printDayNow() {
  if (!report_) co_return;
  // Its own share of the map keeps the slip on the day that was on screen when printing began,
  // even if a load replaces it.
  const std::shared_ptr<const Json> map = report_;
  Receipt slip;
  try {
    slip = dayReportSlip(*map, textOf(s_.shopName), currency(), textOf(s_.tillName), s_.clock.now());
  } catch (const std::exception& e) {
    Q_EMIT notice(QStringLiteral("Could not print: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  StationPrinters* printers = s_.printers;
  Kept<bool> printed;
  if (printers) printed = co_await scope_(keepingFailure(printers->printFor(QStringLiteral("counter"), std::move(slip))));
  // Three outcomes: a print that threw gives its reason, true means printed, and anything else,
  // including having no printers at all, says that none took it.
  if (printed.failed()) Q_EMIT notice(QStringLiteral("Could not print: ") + printed.text());
  else if (printed.value.value_or(false)) Q_EMIT notice(QStringLiteral("Printed"));
  else Q_EMIT notice(QStringLiteral("The day report did not print — no printer took it."));
}

}  // namespace tavrin::report
