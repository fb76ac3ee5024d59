/*
 * Turns the order feed into the kitchen screen's cards and totals, and sends the cook's taps back
 * to the feed. Signals from the feed, the session and the menu, as well as the timers, lead to
 * `rebuild`, which reads everything afresh, filters and sorts the orders, refills the card list
 * and the summary, and then emits `changed` for the properties. A bump goes the other way, through
 * `send` into the feed, while `undo_` keeps what is needed to revert it. Once `disposed_` is set,
 * the actions and timer bodies change nothing more.
 */
#include "roles/kds/kds_screen_state.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "feed/terminal_state.h"
#include "printing/station_printers.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

#include <QTimeZone>

#include <algorithm>

namespace tavrin {

namespace {

// The mask drops the alpha byte, and the zero padding keeps dark colours at six digits: 0xFF00A1B2
// becomes "#00A1B2".
QString hex(kds::Argb colour) { return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper(); }

bool isActive(const QString& status) {
  return status == QLatin1String("received") || status == QLatin1String("accepted") ||
         status == QLatin1String("preparing");
}

// The width the "all" view's grid has: the screen less its margins and, when it shows, the rail.
double gridAvailable(const kds::KdsBoard& board, bool rail, double width) {
  // A 1280 px screen leaves 1256 px, or 1044 px beside the rail. The floor of zero keeps a very
  // narrow window from giving a negative width.
  return std::max(0.0, width - 24 - (rail && board.withRail ? kds::kRailRoom : 0));
}

}  // namespace

KdsScreenState::KdsScreenState(KdsScreenServices services, KdsScreenTimings timings, QObject* parent)
    : QObject(parent), s_(services), t_(timings) {
  // `width_` still holds its default of 1280 here. The board has to exist before the first
  // `rebuild`, which asks it how many cards fit; `setWidth` lays it out again for the real width.
  board_ = kds::KdsBoard::forWidth(laneSetting(), productTotals(), width_);
  tickTimer_.setInterval(t_.tickMs);
  connect(&tickTimer_, &QTimer::timeout, this, &KdsScreenState::tick);
  backToLive_.setSingleShot(true);
  connect(&backToLive_, &QTimer::timeout, this, &KdsScreenState::backToLive);
  undoTimer_.setInterval(t_.undoTickMs);
  connect(&undoTimer_, &QTimer::timeout, this, &KdsScreenState::undoTick);
  feedChanged_ = connect(&s_.feed, &TerminalState::changed, this, &KdsScreenState::rebuild);
  sessionChanged_ = connect(&s_.session, &DeviceSession::changed, this, [this] {
    // The lane setting and the totals switch are read through the session, so the board is worked
    // out again first; `rebuild` then uses it to count the cards.
    board_ = kds::KdsBoard::forWidth(laneSetting(), productTotals(), width_);
    rebuild();
  });
  if (s_.menu) {
    menuChanged_ = connect(s_.menu, &MenuRepo::changed, this, [this] {
      summary_.setMenu(s_.menu->categories(), s_.menu->items());
      rebuild();
    });
    // The signal only tells of later changes, so the menu as it stands now is handed over before
    // the first `rebuild`.
    summary_.setMenu(s_.menu->categories(), s_.menu->items());
  }
  tickTimer_.start();
  rebuild();
}

KdsScreenState::~KdsScreenState() { dispose(); }

// Works once, whether the owner calls it early or only the destructor does. The flag goes up
// before the scope closes, so anything that runs during the closing already meets the guards.
// Status changes are detached from `scope_` and are not stopped here.
void KdsScreenState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  scope_.close();
  tickTimer_.stop();
  backToLive_.stop();
  undoTimer_.stop();
  disconnect(feedChanged_);
  disconnect(sessionChanged_);
  disconnect(menuChanged_);
}

// --- the rebuild --------------------------------------------------------------------------------------------------

void KdsScreenState::rebuild() {
  if (disposed_) return;
  // One clock reading serves the filter, the cancelled tickets and the ages on the cards, so a
  // single pass cannot disagree with itself.
  const QDateTime now = s_.clock.now();
  kds::ShowRules rules;
  rules.station = s_.feed.station().trimmed();
  rules.all = all_;
  rules.unpaidToKitchen = s_.session.unpaidToKitchen();
  // This is more than a query: a cancelled order met here for the first time has its showing time
  // started in `tickets_`.
  shown_ = kds::shownOrders(s_.feed.orders(), rules, now, tickets_);
  // With 9 orders shown and 4 lanes in the live view, the first 4 become cards and `waitingText`
  // reports "+5 waiting".
  onScreen_ = kds::onScreen(board_, all_, int(shown_.size()));

  const QTimeZone zone = QTimeZone::systemTimeZone();
  // Shared by all cards of this pass, so an option that many orders carry need not be looked up in
  // the menu again. It is made anew each time, so no answer outlives a menu change.
  kds::QuietOptions quiet(s_.menu ? s_.menu->items() : QList<MenuItem>{});
  std::vector<MapRowsModel::Row> rows;
  rows.reserve(std::size_t(onScreen_));
  QList<Order> onScreen;
  onScreen.reserve(onScreen_);
  for (int i = 0; i < onScreen_; ++i) {
    const Order& order = shown_[i];
    rows.push_back({order.id, cardOf(order, now, zone, quiet)});
    onScreen.push_back(order);
  }
  cards_.sync(std::move(rows));
  // The summary gets only the orders that have a card, so its totals agree with what the cook
  // sees, not with the waiting orders. `changed` follows last, when the cards, counts and summary
  // match.
  summary_.setOrders(std::move(onScreen));
  Q_EMIT changed();
}

QVariantMap KdsScreenState::cardOf(const Order& order, const QDateTime& now, const QTimeZone& zone,
                                   kds::QuietOptions& quiet) const {
  const QString station = s_.feed.station().trimmed();
  const QString mine = kds::mine(order, station);
  const qint64 minutes = kds::mins(order, now);
  const auto table = kds::table(order);
  QVariantMap card;
  card.insert(QStringLiteral("id"), order.id);
  card.insert(QStringLiteral("shortRef"), order.shortRef());
  card.insert(QStringLiteral("title"), kds::title(order));
  // Without a table the title is already "#" and the short reference, so it is repeated here only
  // when the title is taken by the table.
  card.insert(QStringLiteral("tableRef"), table ? QStringLiteral("#") + order.shortRef() : QString());
  card.insert(QStringLiteral("age"), kds::age(minutes));
  card.insert(QStringLiteral("ageColor"), hex(kds::ageColor(minutes)));
  card.insert(QStringLiteral("created"), kds::createdTime(order, zone));
  card.insert(QStringLiteral("mine"), mine);
  card.insert(QStringLiteral("statusLabel"), kds::statusLabel(mine));
  card.insert(QStringLiteral("statusColor"), hex(kds::statusColor(mine)));
  const kds::Chip service = kds::serviceChip(order);
  card.insert(QStringLiteral("serviceText"), service.text);
  card.insert(QStringLiteral("serviceColor"), hex(service.colour));
  const QList<RemovedLine> removed = kds::removedHere(order, station);
  // Only removals that concern this station mark the card, so a line taken off at the bar does not
  // flag the grill's copy.
  card.insert(QStringLiteral("modified"), !removed.isEmpty());
  card.insert(QStringLiteral("placeChip"), table ? QString() : kds::placeChip(order).value_or(QString()));
  card.insert(QStringLiteral("taker"), order.takenBy.value_or(QString()).trimmed());
  card.insert(QStringLiteral("customer"), order.details->customerName.trimmed());
  card.insert(QStringLiteral("pickup"), kds::pickupChip(order).value_or(QString()));
  card.insert(QStringLiteral("note"), kds::orderNote(order).value_or(QString()));
  const bool cancelled = order.status == QLatin1String("cancelled");
  card.insert(QStringLiteral("cancelled"), cancelled);
  card.insert(QStringLiteral("cancelReason"), order.details->cancelReason.value_or(QString()).trimmed());
  card.insert(QStringLiteral("allergic"), order.hasAllergens());
  card.insert(QStringLiteral("allergyText"), order.hasAllergens() ? kds::allergyBanner(order.allergens) : QString());

  QVariantList lines;
  for (const OrderItem& item : order.items) {
    // Each station's card lists its own lines only; with an empty station name every line passes.
    if (!kds::isLineFor(item, station)) continue;
    QStringList off;
    for (const QString& label : item.removedLabels) off << QStringLiteral("NO ") + label.toUpper();
    QStringList notes;
    for (const QString& note : item.notes()) notes << QStringLiteral("✎ ") + note;
    lines.push_back(QVariantMap{{QStringLiteral("qty"), QStringLiteral("%1×").arg(item.quantity)},
                                {QStringLiteral("name"), item.name},
                                {QStringLiteral("allergy"), kds::lineAllergyChip(item)},
                                {QStringLiteral("options"), kds::optionsLine(item, quiet)},
                                {QStringLiteral("off"), off},
                                {QStringLiteral("notes"), notes}});
  }
  card.insert(QStringLiteral("lines"), lines);
  card.insert(QStringLiteral("removed"), kds::removedRows(removed));

  // The bump button follows this station's status, which may be ahead of or behind that of the
  // whole order.
  const auto next = kds::next(mine);
  // Judged by the whole order's status, and only in the "all" view. The live view admits active
  // orders and cancelled tickets, and the latter are told apart by `cancelled`.
  const bool inactive = all_ && !isActive(order.status);
  card.insert(QStringLiteral("hasNext"), next.has_value());
  card.insert(QStringLiteral("nextStatus"), next ? next->status : QString());
  card.insert(QStringLiteral("nextLabel"), next ? next->label : QString());
  card.insert(QStringLiteral("nextColor"), next ? hex(next->colour) : QString());
  card.insert(QStringLiteral("inactive"), inactive);
  const bool received = mine == QLatin1String("received");
  card.insert(QStringLiteral("borderWidth"), received ? 2 : 3);
  // Qt reads eight digits as #AARRGGBB, so a new ticket gets a faint white edge (alpha 0x33 of
  // 0xFF, a fifth) that is also thinner than the coloured ones.
  card.insert(QStringLiteral("borderColor"), received ? QStringLiteral("#33FFFFFF") : hex(kds::statusColor(mine)));
  return card;
}

// --- actions ------------------------------------------------------------------------------------------------------

void KdsScreenState::setWidth(double screenWidth) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // widths. An unchanged width returns early and spares a full rebuild.
  if (disposed_ || !(screenWidth > 0) || screenWidth == width_) return;
  width_ = screenWidth;
  board_ = kds::KdsBoard::forWidth(laneSetting(), productTotals(), width_);
  rebuild();
}

// Searches the whole feed, not just the orders on screen, and returns a copy that stays valid when
// the feed replaces its list.
std::optional<Order> KdsScreenState::orderById(const QString& id) const {
  for (const Order& order : s_.feed.orders())
    if (order.id == id) return order;
  return std::nullopt;
}

void KdsScreenState::send(const Order& order, const QString& status, const QString& station, bool undo) {
  StatusChange change;
  // Without a station the field stays unset rather than holding an empty name.
  if (!station.isEmpty()) change.station = station;
  change.undo = undo;
  // The feed owns the change from here: it is queued and delivered even when the screen goes.
  runDetached(s_.feed.setStatus(order, status, change), QPointer<DevLog>(&s_.log), QStringLiteral("order"),
              QStringLiteral("a kitchen bump"));
}

void KdsScreenState::bump(const QString& orderId, const QString& to) {
  if (disposed_ || to.isEmpty()) return;
  const std::optional<Order> order = orderById(orderId);
  if (!order) return;
  const QString station = s_.feed.station().trimmed();
  // Taken from the copy made before the change goes out, so `takeBack` knows the old status even
  // if the feed updates its list at once.
  const QString from = kds::mine(*order, station);
  send(*order, to, station, false);
  // There is one slot, so a second bump replaces the first and only the latest can be taken back.
  // The monotonic time keeps a change of the wall clock from stretching or cutting the 60 seconds.
  undo_ = Undo{s_.clock.monotonicMs(), *order, station, from, to};
  undoTimer_.start();
  rebuild();
}

void KdsScreenState::takeBack() {
  if (disposed_ || !undo_) return;
  // Copied out and cleared before sending, so a second press, or a signal raised by the send,
  // finds nothing left to undo.
  const Undo undo = *undo_;
  undo_.reset();
  undoTimer_.stop();
  // Uses the station stored with the bump, so the right status is reverted even if the device has
  // been given another station since.
  send(undo.order, undo.from, undo.station, true);
  rebuild();
}

qint64 KdsScreenState::undoSeconds() const {
  // The division cuts off, so 59,999 ms counts as 59 seconds and is still live, while 60,000 ms
  // ends the offer.
  return undo_ ? (s_.clock.monotonicMs() - undo_->atMs) / 1000 : 0;
}

void KdsScreenState::undoTick() {
  if (disposed_) {
    undoTimer_.stop();
    return;
  }
  // While the offer lasts, the rebuild is there to emit `changed`, which moves the countdown on
  // the button. Afterwards, or with no undo left, the timer stops itself.
  if (undo_ && kds::undoLive(undoSeconds())) {
    rebuild();
    return;
  }
  undoTimer_.stop();
  undo_.reset();
  rebuild();
}

void KdsScreenState::clearTicket(const QString& orderId) {
  if (disposed_ || orderId.isEmpty()) return;
  // Noted in `tickets_` alone; the feed is not told. The "all" view does not consult that record,
  // so the order can still be found there.
  tickets_.clear(orderId, s_.clock.now());
  rebuild();
}

void KdsScreenState::setAll(bool on) {
  if (disposed_) return;
  // Set before `setView`, so if the feed signals a change from within that call, the rebuild
  // already works for the new view.
  all_ = on;
  backToLive_.stop();
  s_.feed.setView(on ? QStringLiteral("all") : QStringLiteral("active"));
  if (on) {
    lastTouchMs_ = s_.clock.monotonicMs();
    backToLive_.start(t_.backToLiveMs);
  }
  rebuild();
}

void KdsScreenState::poke() {
  if (disposed_ || !all_) return;
  lastTouchMs_ = s_.clock.monotonicMs();
  // Starting a running QTimer restarts its full interval, so repeated touches keep pushing the
  // return to live further off.
  backToLive_.start(t_.backToLiveMs);
}

void KdsScreenState::backToLive() {
  if (disposed_ || !all_) return;
  // Measured from the last touch rather than trusted to the timer. After 45,000 ms of quiet the
  // timer is set for the remaining 15,000; the lower bound of 1 avoids a zero wait, and the upper
  // one keeps to the configured interval.
  const std::int64_t quiet = s_.clock.monotonicMs() - lastTouchMs_;
  if (quiet >= 60'000) {
    setAll(false);
    return;
  }
  // Woken early (the clock says less than a minute): look again when the minute is up.
  backToLive_.start(int(std::clamp<std::int64_t>(60'000 - quiet, 1, t_.backToLiveMs)));
}

// Time alone changes more than the ages: a cancelled ticket whose showing time is over drops out
// on this rebuild, without any signal from the feed.
void KdsScreenState::tick() { rebuild(); }

void KdsScreenState::act(const QString& value) {
  if (disposed_) return;
  const QPointer<DevLog> log(&s_.log);
  // Starts a feed task without waiting for it; the label names it in the log. The switches below
  // read the current state at the moment of the press and ask for its opposite, and an unknown
  // value does nothing.
  const auto run = [&log](QCoro::Task<> task, const char* what) {
    runDetached(std::move(task), log, QStringLiteral("kitchen"), QString::fromLatin1(what));
  };
  if (value == QLatin1String("bell")) {
    run(s_.feed.setBellEnabled(!s_.feed.bellOn()), "the bell switch");
  } else if (value == QLatin1String("printer")) {
    run(s_.feed.setPrinterEnabled(!s_.feed.printerEnabled()), "the auto-print switch");
  } else if (value == QLatin1String("products")) {
    run(s_.feed.setShowProducts(!s_.feed.showProducts()), "the products switch");
  } else if (value == QLatin1String("roll")) {
    run(s_.feed.toggleOwnRollWide(), "the roll width");
  } else if (value == QLatin1String("refresh")) {
    run(s_.feed.refresh(), "a refresh");
  } else if (value == QLatin1String("lanes")) {
    // The board is not worked out here; that is done by the handler of the session's `changed`.
    s_.session.settings().setKdsLanes(kds::nextLaneSetting(laneSetting()));
  } else if (value == QLatin1String("totals")) {
    s_.session.settings().setProductSummary(!productTotals());
  }
}

QString KdsScreenState::printTicket(const QString& orderId) {
  if (disposed_) return {};
  const std::optional<Order> order = orderById(orderId);
  if (!order) return {};
  // The text is returned without waiting for the print, so it reports a start, not a success. An
  // id the feed no longer holds gives an empty text and prints nothing.
  runDetached(print(*order), QPointer<DevLog>(&s_.log), QStringLiteral("print"),
              QStringLiteral("a ticket asked for on the pass"));
  return QStringLiteral("Printing #") + order->shortRef() + QStringLiteral("…");
}

// Takes the order by value because the coroutine can outlive the caller's copy. Waiting through
// `scope_` ties it to the life of this screen.
QCoro::Task<> KdsScreenState::print(Order order) {
  // The outcome is the feed's to log; the pass sees only the message bar.
  co_await scope_(s_.feed.printKitchen(std::move(order)));
}

// --- reads --------------------------------------------------------------------------------------------------------

QString KdsScreenState::modeLabel() const { return kds::modeLabel(all_, int(shown_.size())); }
QString KdsScreenState::waitingText() const { return kds::waitingText(int(shown_.size()), onScreen_); }
QString KdsScreenState::undoText() const { return undo_ ? kds::undoText(undo_->order, undo_->to) : QString(); }
QString KdsScreenState::undoLabel() const { return undo_ ? kds::undoLabel(undoSeconds()) : QString(); }
QString KdsScreenState::station() const { return s_.feed.station().trimmed(); }

// Letter case does not matter, and an empty or unlisted station falls back to the menu icon.
QString KdsScreenState::stationIcon() const {
  const QString key = station().toLower();
  if (key == QLatin1String("bar")) return QStringLiteral("bar");
  if (key == QLatin1String("kitchen")) return QStringLiteral("kitchen");
  if (key == QLatin1String("grill")) return QStringLiteral("grill");
  if (key == QLatin1String("pastry") || key == QLatin1String("bakery")) return QStringLiteral("bakery");
  return QStringLiteral("menu");
}

QString KdsScreenState::deviceLabel() const {
  // The device's own name comes first, then the branch name, then a fixed title, so the top bar is
  // not left blank when both are unset.
  const QString name = s_.feed.deviceName().trimmed();
  if (!name.isEmpty()) return format::shortDeviceName(name, s_.feed.branchName());
  const QString shop = s_.feed.branchName().trimmed();
  return shop.isEmpty() ? QStringLiteral("Kitchen Display") : shop;
}

QString KdsScreenState::lastSyncText() const {
  const auto& last = s_.feed.lastSync();
  return last ? format::hhmm(*last) : QString();
}

bool KdsScreenState::hubConnected() const { return s_.feed.lanConnected(); }
bool KdsScreenState::bellOn() const { return s_.feed.bellOn(); }
bool KdsScreenState::printerOn() const { return s_.feed.printerEnabled(); }
bool KdsScreenState::productsOn() const { return s_.feed.showProducts(); }
// A feed without printers counts as a narrow roll.
bool KdsScreenState::rollWide() const { return s_.feed.printers() && s_.feed.printers()->integratedWide(); }
bool KdsScreenState::productTotals() const { return s_.session.productSummary(); }
int KdsScreenState::laneSetting() const { return s_.session.kdsLanesHere(); }

int KdsScreenState::gridColumns() const { return kds::gridColumns(gridAvailable(board_, railShows(), width_)); }
double KdsScreenState::gridCardWidth() const { return kds::gridCardWidth(gridAvailable(board_, railShows(), width_)); }

}  // namespace tavrin
