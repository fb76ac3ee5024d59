// The Hub tab's state: the links it listens to, its asks and their cadence, the day answers read on a worker, the
// merged day and what the screen shows of it, the chips, the day, the search and the Payments view.
#include "roles/terminal/hubday/hub_day_state.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "lan/master_client.h"
#include "core/domain/order_rules.h"
#include "core/domain/trading_day.h"
#include "roles/terminal/refunds/card_refund_flow.h"
#include "roles/terminal/refunds/qml_refund_asks.h"
#include "roles/terminal/refunds/refund_book.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QQuickItem>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tavrin::hubday {

namespace {

const QString kHub = QStringLiteral("hub");

// One bad entry costs only itself: entries that are not objects and orders that throw are skipped,
// and the rest keep the order the hub sent them in.
QList<Order> readOrders(const Json& list) {
  QList<Order> out;
  out.reserve(qsizetype(list.size()));
  for (const Json& m : list) {
    if (!m.is_object()) continue;
    try {
      out.push_back(Order::fromJson(m));
    } catch (const std::exception&) {
      // An order that cannot be read is left out without a word.
    }
  }
  return out;
}

// The reading of a day answer handed to a worker (started here, awaited by name below).
QFuture<QList<Order>> readOnWorker(std::shared_ptr<Json> list) {
  // The pointer is moved into the task, so the worker alone holds the list, provided the caller
  // has given up its own pointer, as readDay does.
  return QtConcurrent::run([list = std::move(list)] {
    QList<Order> orders = readOrders(*list);
    // The answer's JSON is freed here, off the user-interface thread.
    list->clear();
    return orders;
  });
}

// Being a free coroutine, it keeps its own copy of the guarded pointer. The Payments view can
// therefore call it without holding the tab itself, and nothing is printed if the tab has gone.
QCoro::Task<> printVia(QPointer<HubDayState> self, Taking taking) {
  if (!self) co_return;
  co_await self->printPayment(std::move(taking));
}

// The machine, the asks and the payment are held by value in this coroutine, so they outlive the
// tab if it closes during a refund. For the same reason it does not wait through the tab's scope_.
QCoro::Task<bool> refundVia(QPointer<HubDayState> self, refunds::RefundBook* book,
                            std::shared_ptr<refunds::CardRefundMachine> machine,
                            std::shared_ptr<refunds::RefundAsks> asks, QPointer<DevLog> log,
                            refunds::HubPaymentRefund payment) {
  // The asks are null until attach() or setAsks() has been called, so a refund tried before then
  // ends here with false and nothing is started.
  if (!self || !book || !machine || !asks || !log) co_return false;
  const bool went = co_await refunds::refundHubPayment(*book, std::move(machine), std::move(asks), *log, std::move(payment));
  co_return went;
}

}  // namespace

// The first ask goes out while ticks_ is still 0, which is what makes askDay() log it. The forced
// build then gives the screen its loading text before an answer can have arrived.
HubDayState::HubDayState(HubDayServices services, HubDayOptions options, QObject* parent)
    : QObject(parent), s_(std::move(services)), options_(options) {
  timer_.setInterval(options_.tickMs);
  // An exception must not leave a Qt slot and reach the event loop, so a failed tick is logged and
  // the timer goes on to the next one.
  connect(&timer_, &QTimer::timeout, this, [this] {
    try {
      tick();
    } catch (const std::exception& e) {
      s_.log.add(kHub, QStringLiteral("the Hub tab's tick failed"), QString::fromUtf8(e.what()), LogLevel::warn);
    }
  });
  listen();
  askDay();
  rebuild(true);
  if (options_.tick) timer_.start();
}

// The links' handlers use this object, and Qt would drop them by itself only in QObject's
// destructor, after the members are gone. They are cut here while everything they touch still
// exists.
HubDayState::~HubDayState() {
  timer_.stop();
  for (Heard& h : heard_) disconnect(h.events);
  payments_.reset();
}

QString HubDayState::money(double amount) const {
  return format::money(amount, s_.currency ? s_.currency() : format::kFallbackCurrency);
}

QString HubDayState::todayKey() const { return hubday::todayKey(s_.clock.now()); }
// The clock is read at each call, so a key kept from before a wait can be compared with a fresh
// one to see whether the wanted day has moved on.
QString HubDayState::wantKey() const { return hubday::wantKey(day_picked_, s_.clock.now()); }
QString HubDayState::dayText() const { return day_picked_ ? wantKey() : QString(); }

// More than one flag can be set, because choosing "payments" leaves showLive_ as it was. The tests
// run in order of precedence, so Payments wins over the other views.
QString HubDayState::chosen() const {
  if (showPayments_) return QStringLiteral("payments");
  if (showSheet_) return QStringLiteral("sheet");
  if (showLive_) return QStringLiteral("live");
  return QStringLiteral("list");
}

bool HubDayState::connected() const { return s_.liveConnected && s_.liveConnected(); }

QString HubDayState::lastChange() const { return timeText(s_.lastApplied ? s_.lastApplied() : std::nullopt); }

QString HubDayState::screensLine() const {
  const QStringList names = s_.roomScreens ? s_.roomScreens() : QStringList();
  if (names.isEmpty()) return {};
  return QString::number(names.size()) + QStringLiteral(" screens: ") + names.join(QStringLiteral(", "));
}

int HubDayState::screenCount() const { return int(screenNames().size()); }

QStringList HubDayState::screenNames() const { return s_.roomScreens ? s_.roomScreens() : QStringList(); }

int HubDayState::heardLinks() const {
  return int(std::count_if(heard_.begin(), heard_.end(), [](const Heard& h) { return !h.client.isNull(); }));
}

// Empty entries and repeats are dropped and the first place is kept: A, none, B, A gives A, B. A
// link that serves two purposes is therefore asked and listened to once.
std::vector<lan::MasterClient*> HubDayState::clients() const {
  std::vector<lan::MasterClient*> out;
  if (!s_.hubClients) return out;
  for (lan::MasterClient* c : s_.hubClients())
    if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  return out;
}

// Brings heard_ into line with the links held now. It can be called at any time and as often as
// wanted, since links already heard are left alone.
void HubDayState::listen() {
  const std::vector<lan::MasterClient*> now = clients();
  // Links that went, or that the till no longer holds, are let go.
  for (auto it = heard_.begin(); it != heard_.end();) {
    if (!it->client || std::find(now.begin(), now.end(), it->client.data()) == now.end()) {
      disconnect(it->events);
      it = heard_.erase(it);
    } else {
      ++it;
    }
  }
  for (lan::MasterClient* c : now) {
    // A second connection to the same link would run onDay() twice for each message.
    if (std::any_of(heard_.begin(), heard_.end(), [c](const Heard& h) { return h.client.data() == c; })) continue;
    Heard h;
    h.client = c;
    h.events = connect(c, &lan::MasterClient::event, this, [this](const Json& m) {
      try {
        onDay(m);
      } catch (const std::exception& e) {
        s_.log.addLimited(kHub, QStringLiteral("a hub message could not be read by the Hub tab"), QString::fromUtf8(e.what()));
      }
    });
    heard_.push_back(std::move(h));
  }
}

// Puts two separate questions: the orders, sent on each open link and answered through onDay(),
// and the booked money, awaited in askBook(). Either may come back first or not at all.
void HubDayState::askDay() {
  // For today the day is left out of the message rather than sent as a date.
  const std::optional<QString> send = day_picked_ ? std::optional<QString>(wantKey()) : std::nullopt;
  listen();
  const std::vector<lan::MasterClient*> links = clients();
  const int open = int(std::count_if(links.begin(), links.end(), [](lan::MasterClient* c) { return c->isOpen(); }));
  // While no answer has come, the line is repeated every 30 ticks, which is once a minute at the
  // default 2000 ms. As 30 is a multiple of 3, the tick's quick asks do land on it.
  if (ticks_ == 0 || (!hubDay_ && ticks_ % 30 == 0))
    s_.log.add(kHub, QStringLiteral("Hub tab asks for the day"),
               QString::number(open) + QStringLiteral(" of ") + QString::number(links.size()) + QStringLiteral(" sockets open"));
  Json ask = Json::object();
  ask["type"] = "dayOrdersGet";
  if (send) ask["day"] = jr::ss(*send);
  for (lan::MasterClient* c : links)
    if (c->isOpen()) c->send(ask);
  runDetached(askBook(wantKey(), send), QPointer<DevLog>(&s_.log), kHub, QStringLiteral("asking the hub's book"),
              LogLevel::warn);
}

// The key is the day wanted when the question was put. It is compared again after the wait,
// because staff may have stepped to another day meanwhile.
QCoro::Task<> HubDayState::askBook(QString key, std::optional<QString> day) {
  lan::HubBookQuestion q;
  q.day = day;
  q.dayStartsAt = s_.startHour ? s_.startHour() : 4;
  q.timeoutMs = options_.hubTimeoutMs;
  const std::optional<lan::HubBookTotal> book = co_await scope_(lan::hubBookToday(clients(), s_.clock, q));
  // With no answer the earlier total stays on screen, and a total for a day that is no longer
  // wanted is dropped.
  if (!book || wantKey() != key) co_return;
  hubBook_ = book;
  ++version_;
  rebuild();
}

void HubDayState::tick() {
  ++ticks_;
  // Clearing hubDay_, as showDay() does, brings back the quick pace until the new day has been
  // answered.
  if (hubDay_ ? ticks_ % 15 == 0 : ticks_ % 3 == 0) askDay();
  rebuild();
}

void HubDayState::onDay(const Json& m) {
  if (jr::textOr(m, {"type"}) != QLatin1String("dayOrders")) return;
  const std::optional<QString> said = jr::text(m, {"day"});
  const QString want = wantKey();
  // An answer that names no day counts as today's, so it is turned away while another day is
  // picked.
  if (day_picked_ && said.value_or(todayKey()) != want) {
    s_.log.add(kHub, QStringLiteral("Hub tab: an answer for another day"),
               QStringLiteral("said=") + said.value_or(QStringLiteral("null")) + QStringLiteral(" want=") + want);
    return;
  }
  auto list = std::make_shared<Json>(Json::array());
  // A message without the field gives an empty day, which is still applied, while a field of
  // another type is refused. The size is checked before the copy, so an oversized answer is never
  // copied.
  if (const Json* orders = jr::field(m, "orders")) {
    if (!orders->is_array()) {
      s_.log.addLimited(kHub, QStringLiteral("the hub's day is not a list of orders; it is left out"));
      return;
    }
    if (orders->size() > std::size_t(options_.maxOrders)) {
      s_.log.addLimited(kHub, QStringLiteral("the hub's day holds more orders than this till reads; it is left out"),
                        QString::number(orders->size()) + QStringLiteral(" orders"));
      return;
    }
    *list = *orders;
  }
  // Counted before the task starts so that settled() cannot miss it; readDay() counts it down
  // again. Refused messages have returned by now and take no number.
  ++reading_;
  runDetached(readDay(std::move(list), ++answers_, want), QPointer<DevLog>(&s_.log), kHub,
              QStringLiteral("reading the hub's day"), LogLevel::warn);
}

QCoro::Task<> HubDayState::readDay(std::shared_ptr<Json> list, std::uint64_t serial, QString want) {
  QFuture<QList<Order>> reading = readOnWorker(std::move(list));
  QList<Order> orders = co_await scope_(reading);
  --reading_;
  // The newest answer to arrive is shown; one for a day no longer wanted is dropped.
  if (serial > applied_ && (!day_picked_ || wantKey() == want)) {
    // Workers can finish out of turn. If answers 4 and 5 are being read and 5 is done first,
    // applied_ becomes 5, and 4 then fails the test and is dropped.
    applied_ = serial;
    applyDay(std::move(orders));
  }
  Q_EMIT dayRead();
}

// The new list replaces the held day whole; nothing is merged here. The log line is written only
// when the count or the sum differs from the last one logged, so repeated equal answers do not
// fill the log.
void HubDayState::applyDay(QList<Order> orders) {
  double sum = 0;
  int withoutTotal = 0;
  for (const Order& o : orders) {
    sum += o.total;
    if (o.total <= 0) ++withoutTotal;
  }
  const QString signature = QString::number(orders.size()) + QLatin1Char('/') + format::decimals2(sum);
  if (signature != dayLogged_) {
    dayLogged_ = signature;
    s_.log.add(kHub,
               QStringLiteral("the hub’s day: ") + QString::number(orders.size()) + QStringLiteral(" orders, ") +
                   format::decimals2(sum),
               QString::number(withoutTotal) + QStringLiteral(" with no total"));
  }
  hubDay_ = std::move(orders);
  ++version_;
  rebuild();
}

// One signal is not enough when several answers are being read: after the first of two, reading_
// is still 1 and the loop waits again. readDay() lowers the count before it signals, so the last
// signal ends the loop.
QCoro::Task<> HubDayState::settled() {
  while (reading_ > 0) co_await scope_(qCoro(this, &HubDayState::dayRead));
}

// The version has to be raised here, because rebuild() does not compare the live orders and would
// otherwise leave the row models as they were.
void HubDayState::liveChanged() {
  ++version_;
  rebuild();
}

void HubDayState::logShown(const DayTotals& t, const QList<Order>& live) {
  const QString signature = QString::number(t.sales) + QLatin1Char('/') + format::decimals2(t.total);
  if (signature == shownLogged_) return;
  shownLogged_ = signature;
  double liveSum = 0;
  for (const Order& o : live) liveSum += o.total;
  s_.log.add(kHub,
             QStringLiteral("Hub tab shows ") + QString::number(t.sales) + QStringLiteral(" sales, ") +
                 format::decimals2(t.total),
             QStringLiteral("card ") + format::decimals2(t.card) + QStringLiteral(" cash ") + format::decimals2(t.cash) +
                 QStringLiteral(" unpaid ") + format::decimals2(t.owed) + QStringLiteral(" · live list ") +
                 QString::number(live.size()) + QStringLiteral(" orders ") + format::decimals2(liveSum));
}

// The merged day, the totals and the tints are worked out on each call; the filtered list and the
// row models only when forced or when version_ has moved since the last build.
void HubDayState::rebuild(bool force) {
  const QDateTime now = s_.clock.now();
  const QList<Order> live = s_.liveOrders ? s_.liveOrders() : QList<Order>();
  const std::vector<lan::MasterClient*> links = clients();
  const bool open = std::any_of(links.begin(), links.end(), [](lan::MasterClient* c) { return c->isOpen(); });
  // Whether a link is open is one of the things withDay() merges by, so a change of it counts as
  // new data.
  if (open != linkOpen_) {
    linkOpen_ = open;
    ++version_;
  }
  day_ = newestFirst(withDay(hubDay_, day_picked_.has_value(), open, live));
  // Must come before the tints below, which read the change times held in seen_.
  noteChanges(day_, now, seen_);

  const DayTotals totals = dayTotals(day_);
  if (hubDay_) logShown(totals, live);
  if (!hubDay_) {
    summaryLine_ = QStringLiteral("Loading the day…");
    takenLine_.clear();
  } else {
    summaryLine_ = QString::number(totals.sales) + QStringLiteral(" sales · ") + money(totals.total);
    takenLine_ = hubBook_ ? QStringLiteral("taken ") + money(hubBook_->taken()) + QStringLiteral(" (card ") +
                                money(hubBook_->card) + QStringLiteral(", cash ") + money(hubBook_->cash) + QLatin1Char(')')
                          : QString();
  }

  // A change 11,999 ms old still tints its order and one 12,000 ms old does not. Comparing with
  // the last set raises the version when a tint runs out, so it goes from the screen even if no
  // new data came.
  QSet<QString> tinted;
  for (auto it = seen_.changedAt.cbegin(); it != seen_.changedAt.cend(); ++it)
    if (it->msecsTo(now) < 12000) tinted.insert(it.key());
  if (tinted != tinted_) {
    tinted_ = std::move(tinted);
    ++version_;
  }
  // Force is for changes that do not raise the version, such as a new search or an opened row.
  if (force || version_ != builtVersion_) {
    builtVersion_ = version_;
    shown_.clear();
    for (const Order& o : day_)
      if (matches(o, search_)) shown_.push_back(o);
    std::int64_t items = 0;
    for (const Order& o : shown_) items += itemCount(o);
    countLine_ = QString::number(shown_.size()) + QStringLiteral(" orders · ") + QString::number(items) + QStringLiteral(" items");
    narrowLine_ = connected() ? countLine_ : QStringLiteral("The room is not answering");
    emptyText_ = search_.isEmpty() ? QStringLiteral("The hub is holding nothing right now.")
                                   : QStringLiteral("No orders match \"") + search_ + QStringLiteral("\".");
    buildModels();
    if (payments_) payments_->setOrders(day_);
  }
  // Comes last because a new Payments view is given a copy of day_. A view that already exists got
  // the new orders just above.
  makePayments();
  Q_EMIT changed();
}

// Drops, keeps or makes the Payments view to fit the chosen chip and the wanted day. A view for
// the same day is kept, so its list and search live through the ticks.
void HubDayState::makePayments() {
  if (!showPayments_) {
    if (payments_) {
      payments_.reset();
      paymentsKey_.clear();
      Q_EMIT paymentsChanged();
    }
    return;
  }
  const QString key = wantKey();
  if (payments_ && paymentsKey_ == key) return;
  QPointer<HubDayState> self(this);
  HubPaymentsServices p{s_.log};
  p.current = s_.currentClient ? s_.currentClient() : nullptr;
  p.currentNow = s_.currentClient;
  p.currency = s_.currency;
  p.deviceName = s_.deviceName;
  p.book = s_.refunds;
  p.print = [self](Taking t) { return printVia(self, std::move(t)); };
  // Without both the book and the machine p.refund stays empty, and the Payments view then offers
  // no refund.
  if (s_.refunds && s_.machine) {
    refunds::RefundBook* book = s_.refunds;
    std::shared_ptr<refunds::CardRefundMachine> machine = s_.machine;
    QPointer<DevLog> log(&s_.log);
    // The asks are looked up when a refund starts, not when the view is made, so a page attached
    // later is the one used.
    p.refund = [self, book, machine, log](refunds::HubPaymentRefund r) {
      return refundVia(self, book, machine, self ? self->asks_ : nullptr, log, std::move(r));
    };
  }
  payments_ = std::make_unique<HubPayments>(std::move(p), day_picked_ ? std::optional<QString>(key) : std::nullopt, day_);
  connect(payments_.get(), &HubPayments::notice, this, &HubDayState::notice);
  paymentsKey_ = key;
  Q_EMIT paymentsChanged();
}

void HubDayState::choose(const QString& view) {
  if (view == QLatin1String("list")) {
    showLive_ = showPayments_ = showSheet_ = false;
  } else if (view == QLatin1String("sheet")) {
    showSheet_ = true;
    showLive_ = showPayments_ = false;
  } else if (view == QLatin1String("live")) {
    showLive_ = true;
    showPayments_ = showSheet_ = false;
  } else if (view == QLatin1String("payments")) {
    showPayments_ = true;
    showSheet_ = false;
  } else {
    return;
  }
  rebuild(true);
}

// Empty text, a date that cannot be read and today's own date all lead to no picked day, which is
// how today is held.
void HubDayState::showDay(const QString& day) {
  const QDate picked = QDate::fromString(day.trimmed(), Qt::ISODate);
  std::optional<QDate> next;
  if (picked.isValid() && trading_day::keyOf(picked) != todayKey()) next = picked;
  day_picked_ = next;
  // Both answers are cleared before the rebuild, so the old day's money is not shown under the new
  // date; the screen says the day is loading until an answer comes.
  hubDay_.reset();
  hubBook_.reset();
  ++version_;
  rebuild(true);
  askDay();
}

void HubDayState::setSearch(const QString& text) {
  const QString s = text.trimmed().toLower();
  if (s == search_) return;
  search_ = s;
  rebuild(true);
}

void HubDayState::toggleOrder(const QString& key) {
  // remove() tells whether the key was there, so one call both closes an open order and finds that
  // a closed one must be opened.
  if (!openOrders_.remove(key)) openOrders_.insert(key);
  rebuild(true);
}

void HubDayState::toggleSitting(const QString& key) {
  if (!openSittings_.remove(key)) openSittings_.insert(key);
  rebuild(true);
}

void HubDayState::toggleLive() {
  showLive_ = !showLive_;
  rebuild(true);
}

void HubDayState::setNarrow(bool narrow) {
  if (narrow == narrow_) return;
  narrow_ = narrow;
  rebuild(true);
}

// The pointer leads into day_, which each rebuild replaces, so it must not be kept across one.
// Null means no order of the day has that key.
const Order* HubDayState::byKey(const QString& key) const {
  for (const Order& o : day_)
    if (orderKey(o) == key) return &o;
  return nullptr;
}

void HubDayState::advance(const QString& key, const QString& status) {
  const Order* found = byKey(key);
  if (!found || !s_.setStatus) return;
  // A copy is taken because setStatus may change the live feed, and a rebuild caused by that would
  // replace the list the pointer leads into.
  const Order order = *found;
  for (const StationRow& row : kitchen_summary::stationRows(order)) s_.setStatus(order, status, row.station);
  rebuild(true);
}

// A refund already under way keeps its own share of the earlier asks, so attaching another page
// does not take them from it.
void HubDayState::attach(QQuickItem* screen) {
  if (screen) asks_ = std::make_shared<refunds::QmlRefundAsks>(screen);
}

}  // namespace tavrin::hubday
