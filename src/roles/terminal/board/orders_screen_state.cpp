// The Orders tab's state.
#include "roles/terminal/board/orders_screen_state.h"

#include "core/domain/format.h"
#include "core/domain/order_rules.h"
#include "core/platform/tasks.h"
#include "feed/terminal_state.h"
#include "lan/lan_room.h"
#include "roles/terminal/board/board_rules.h"
#include "roles/terminal/board/board_view.h"
#include "journey/journey_views.h"

#include <QColor>

#include <algorithm>

namespace tavrin::board {

namespace {

// Hands one status change of one station to the feed. The feed queues it before its first wait, so changes handed
// over one after another stand in the queue in that order.
void sendStatus(TerminalState& feed, const Order& order, const QString& status, const QString& station,
                QPointer<DevLog> log) {
  // The parameter is a const reference, so a copy is made that can be moved into the call.
  Order named = order;
  StatusChange change;
  change.station = station;
  runDetached(feed.setStatus(std::move(named), status, std::move(change)), std::move(log), QStringLiteral("order"),
              QStringLiteral("sending a status change"));
}

}  // namespace

BoardLane::BoardLane(QString title, QColor colour, bool listsFull, QObject* parent)
    : QObject(parent), title_(std::move(title)), colour_(colour), listsFull_(listsFull), tiles_(tileRoles(), this) {}

// `s_` is declared before `feed_`, so the services are in place when `feed_` takes its address
// from them. `feed_` is a QPointer and turns null when the feed is destroyed, while the reference
// in `s_` would dangle; so methods test `feed_` before they touch the feed.
OrdersScreenState::OrdersScreenState(BoardServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)), feed_(&s_.feed), list_(listRoles(), this),
      history_(historyRoles(), this) {
  // `lanes_` has room for three, and the `lanes()` getter lists exactly three, so the rules' lane
  // table must match that number.
  for (std::size_t i = 0; i < orders::lanes().size(); ++i) {
    const orders::Lane& lane = orders::lanes()[i];
    // One status of the three is enough to make a lane list its tiles full.
    const bool making = lane.holds(QStringLiteral("received")) || lane.holds(QStringLiteral("accepted")) ||
                        lane.holds(QStringLiteral("preparing"));
    // The lane is a QObject child of this state, which deletes it; `lanes_` only points to it.
    lanes_[i] = new BoardLane(QString::fromLatin1(lane.title), QColor::fromRgba(lane.colour), making, this);
  }
  // Only the interval is set here; `opened` starts the tick.
  tick_.setInterval(s_.tickMs);
  connect(&tick_, &QTimer::timeout, this, &OrdersScreenState::rebuild);
  // A single shot at interval 0 fires once the event loop has dealt with what was waiting. Each
  // unfinished slice arms it again, which lets input and frames in between two slices.
  slicing_.setSingleShot(true);
  slicing_.setInterval(0);
  connect(&slicing_, &QTimer::timeout, this, [this] {
    if (disposed_ || !feed_) return;
    if (!makeSlice()) {
      slicing_.start();
      return;
    }
    // `next_` is emptied before the board moves on, so no finished list stays behind. The clock is
    // read anew because turns have passed since `rebuild` chose these orders.
    QList<Order> chosen = std::move(next_);
    next_ = {};
    show(std::move(chosen), s_.clock.now());
  });
  feedConnection_ = connect(feed_.data(), &TerminalState::changed, this, &OrdersScreenState::onFeed);
  // Every emission of `changed` passes through `summarise`, so code that emits it need not update
  // the kitchen summary itself.
  connect(this, &OrdersScreenState::changed, this, &OrdersScreenState::summarise);
  menuChanged();
}

OrdersScreenState::~OrdersScreenState() { dispose(); }

// May be called more than once: the owner can call it early and the destructor calls it again. The
// flag is set first, and the other methods that would rebuild or reach the feed's setters check
// it.
void OrdersScreenState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  tick_.stop();
  slicing_.stop();
  next_ = {};
  disconnect(feedConnection_);
  shownOnScreen_ = false;
}

void OrdersScreenState::opened() {
  if (disposed_) return;
  shownOnScreen_ = true;
  tick_.start();
  rebuild();
}

// Only the tick stops here. Slices already under way run on to their end, and the signal tells the
// screen that `shown` has turned false.
void OrdersScreenState::closed() {
  shownOnScreen_ = false;
  tick_.stop();
  Q_EMIT changed();
}

// A change that comes while the tab is hidden is passed over without loss, since `opened` rebuilds
// from the feed's current orders.
void OrdersScreenState::onFeed() {
  if (shownOnScreen_) rebuild();
}

void OrdersScreenState::rebuild() {
  if (disposed_ || !feed_) return;
  const QDateTime now = s_.clock.now();
  // The hooks are optional: without `pendingLocal` there are no orders of this till's own to add,
  // and without `startHour` the day starts at 4.
  const QList<Order> pending = s_.pendingLocal ? s_.pendingLocal() : QList<Order>{};
  QList<Order> chosen =
      orders::chooseOrders(pending, feed_->orders(), feed_->view(), now, s_.startHour ? s_.startHour() : 4);
  // A rush on the board: the views of its new orders are made a slice per turn (a slice made already stays made).
  if (feed_->view() != QLatin1String("all")) {
    // Counting stops as soon as the limit is passed. With `kSlice` at 40, a list with 40 unmade
    // orders is shown at once, and one with 41 goes through slices.
    qsizetype unmade = 0;
    for (const Order& o : std::as_const(chosen))
      if (!views_.holds(o) && ++unmade > kSlice) break;
    if (unmade > kSlice) {
      // A newer list replaces the one in work and is walked from its start; orders whose views are
      // held already are skipped, so that costs little. A running timer is left alone and picks up
      // the new list at its next turn.
      next_ = std::move(chosen);
      nextAt_ = 0;
      if (!slicing_.isActive()) slicing_.start();
      return;
    }
  }
  // This list can be shown now, so an older one still being sliced is dropped; otherwise it would
  // finish later and put outdated orders on the board.
  slicing_.stop();
  next_ = {};
  show(std::move(chosen), now);
}

bool OrdersScreenState::makeSlice() {
  // The slice's views and the rows the board will show of them now, so that moving to the list only hands them on.
  QList<Order> slice;
  // `nextAt_` moves past held orders as well as those gathered, so the next slice goes on where
  // this one ended.
  for (; nextAt_ < next_.size() && slice.size() < kSlice; ++nextAt_)
    if (!views_.holds(next_.at(nextAt_))) slice.push_back(next_.at(nextAt_));
  // The rows returned are thrown away; the call is made for the views it leaves in `views_`.
  if (!slice.isEmpty()) {
    board::boardRows(slice, s_.clock.now(), views_);
  }
  // Looks ahead for unmade orders and stops on the first without passing it. With 95 unmade orders
  // the slices take 40, 40 and 15; the third finds nothing left and returns true, so the board
  // moves in that same turn.
  for (; nextAt_ < next_.size(); ++nextAt_)
    if (!views_.holds(next_.at(nextAt_))) return false;
  return true;
}

void OrdersScreenState::show(QList<Order> chosen, const QDateTime& now) {
  shown_ = std::move(chosen);

  // Views of orders no longer shown are let go, which keeps the store from growing as orders come
  // and go.
  views_.keepOnly(shown_);
  kitchen_ = 0;
  ready_ = 0;
  // Every status other than "ready" counts as kitchen, so the two counts add up to `shownCount`.
  for (const Order& o : shown_) (o.status == QLatin1String("ready") ? ready_ : kitchen_) += 1;

  if (feed_->view() == QLatin1String("all")) {
    // The first order's currency stands for the whole list, in the chips, the rows and the total.
    const QString currency = shown_.isEmpty() ? format::kFallbackCurrency : shown_.front().currency;
    // The chips are worked out from all shown orders, not the filtered ones, so the other staff
    // stay there to be picked.
    chips_ = staffChips(shown_, filter_, currency);
    chipsShown_ = orders::chipRowShown(orders::serverTotals(shown_), filter_);
    const QList<Order> listed = orders::listedOrders(shown_, filter_);
    double total = 0;
    for (const Order& o : listed) total += o.total;
    listedCount_ = orders::orderCount(int(listed.size()));
    listedTotal_ = format::money(total, currency);
    history_.sync(historyRows(listed, currency, views_));
    // The models of the view not in use are emptied, here and in the other branch, so no old rows
    // remain when the view changes.
    for (BoardLane* lane : lanes_) lane->model().sync({});
    list_.sync({});
  } else {
    // Lanes and list rows are both filled whichever layout is set.
    BoardRows rows = board::boardRows(shown_, now, views_);
    for (std::size_t i = 0; i < lanes_.size(); ++i) lanes_[i]->model().sync(std::move(rows.lanes[i]));
    list_.sync(std::move(rows.list));
    history_.sync({});
  }

  const orders::Strip strip = orders::workingStrip(feed_->statusQueueCount(), feed_->deadLetterCount(),
                                                   feed_->isLanActive() || feed_->masterRunning());
  strip_ = {strip.shown, strip.red, strip.text};
  const bool master = s_.masterUrl && s_.masterUrl().has_value();
  const orders::Dot dot =
      orders::connectionDot(feed_->hosting(), feed_->isLanActive(), master, feed_->masterClients());
  dot_ = {dot.blue, dot.flashing, dot.label, dot.tooltip};
  // Emitted last, because bindings read the properties again on this signal and must find counts,
  // strip and dot from the same pass.
  Q_EMIT changed();
}

void OrdersScreenState::menuChanged() {
  summary_.setMenu(s_.menuCategories ? s_.menuCategories() : QList<Category>{},
                   s_.menuItems ? s_.menuItems() : QList<MenuItem>{});
}

void OrdersScreenState::setSummaryShown(bool shown) {
  if (summaryShown_ == shown) return;
  summaryShown_ = shown;
  // Changes were passed over while the strip was hidden, so the sums are caught up at once when it
  // appears; when it is hidden this call returns early.
  summarise();
}

void OrdersScreenState::summarise() {
  if (disposed_ || !feed_ || !summaryShown_) return;
  // In the "all" view the list stays empty, which clears the summary.
  QList<Order> orders;
  if (feed_->view() != QLatin1String("all")) {
    const bool list = feed_->layout() == QLatin1String("list");
    for (const Order& o : shown_)
      if (!list || orders::waitingAnywhere(kitchen_summary::stationRows(o))) orders.push_back(o);
  }
  // The tick rebuilds with the same orders: the sums stand (lists the feed hands on unchanged share their data).
  const auto same = [](const Order& a, const Order& b) {
    // Comparing the items' data pointers avoids going through the lines. `summarised_` keeps its
    // share of the old data, so that address cannot be reused for other lines. An equal list built
    // afresh merely causes one more summing.
    return a.id == b.id && a.status == b.status && a.stationStatus == b.stationStatus &&
           a.items.constData() == b.items.constData() && a.items.size() == b.items.size();
  };
  // The sizes are compared first because this form of `std::equal` would read past the end of a
  // shorter second list.
  if (orders.size() == summarised_.size() && std::equal(orders.begin(), orders.end(), summarised_.begin(), same))
    return;
  summarised_ = orders;
  summary_.setOrders(std::move(orders));
}

QVariantMap OrdersScreenState::journeyBar(const QString& orderId) const {
  const auto order = find(orderId);
  if (!order) return QVariantMap{{QStringLiteral("plain"), true}, {QStringLiteral("segments"), QVariantList{}}};
  return journey::barView(*order, s_.clock.now());
}

// Searches only the orders on show and returns a copy, so a caller's order stays valid even if
// `shown_` is replaced meanwhile.
std::optional<Order> OrdersScreenState::find(const QString& orderId) const {
  for (const Order& o : shown_)
    if (o.id == orderId) return o;
  return std::nullopt;
}

bool OrdersScreenState::canAdvance(const QString& orderId) const {
  const auto order = find(orderId);
  return order && orders::advanceTarget(kitchen_summary::stationRows(*order)).has_value();
}

// The target and stations come from one copy of the order, taken before the first change is sent.
// True means the changes were handed over, not that they have gone through.
bool OrdersScreenState::advance(const QString& orderId) {
  const auto order = find(orderId);
  if (!order || !feed_ || disposed_) return false;
  const QList<StationRow> rows = kitchen_summary::stationRows(*order);
  const auto target = orders::advanceTarget(rows);
  if (!target) return false;
  for (const QString& station : orders::advanceStations(rows, *target))
    sendStatus(*feed_, *order, *target, station, s_.log);
  return true;
}

QString OrdersScreenState::closeTitle(const QString& orderId) const {
  const auto order = find(orderId);
  return order ? orders::closeTitle(*order) : QString();
}

bool OrdersScreenState::closeOrder(const QString& orderId) {
  const auto order = find(orderId);
  if (!order || !feed_ || disposed_) return false;
  const QList<StationRow> rows = kitchen_summary::stationRows(*order);
  // An order without station rows has nothing to send, so it reports false rather than a close
  // that did nothing.
  if (rows.isEmpty()) return false;
  for (const StationRow& r : rows) sendStatus(*feed_, *order, QStringLiteral("delivered"), r.station, s_.log);
  return true;
}

void OrdersScreenState::showOrderDetails(const QString& orderId) {
  const auto order = find(orderId);
  if (!order || disposed_) return;
  // The hook is tried first; the short sheet is built only when it is unset or returns false.
  if (s_.showOrderDetails && s_.showOrderDetails(*order)) return;
  QStringList lines;
  for (const OrderItem& item : order->items) lines << QString::number(item.quantity) + QStringLiteral("× ") + item.name;
  QStringList stations;
  for (const StationRow& r : kitchen_summary::stationRows(*order))
    stations << r.station.toUpper() + QStringLiteral(" · ") + orders::stationStage(r.status).word;
  Q_EMIT detailsStandIn(QVariantMap{{QStringLiteral("title"), QStringLiteral("#") + order->shortRef()},
                                    {QStringLiteral("place"), orders::orderTypeLabel(*order)},
                                    {QStringLiteral("status"), order->status.toUpper()},
                                    {QStringLiteral("lines"), lines},
                                    {QStringLiteral("stations"), stations}});
}

void OrdersScreenState::tapChip(const QString& key) {
  // An empty key becomes no value, the tap on "Everyone". The filter is applied in `show`, hence
  // the rebuild.
  filter_ = orders::filterAfterTap(filter_, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
  rebuild();
}

void OrdersScreenState::setView(const QString& view) {
  if (feed_ && !disposed_) feed_->setView(view);
}

void OrdersScreenState::setLayout(const QString& layout) {
  if (feed_ && !disposed_) feed_->setLayout(layout);
}

void OrdersScreenState::toggleBell() {
  if (!feed_ || disposed_) return;
  // The wanted state is read before the call, and the notice goes out without waiting for the
  // switch to finish.
  const bool on = !feed_->bellOn();
  runDetached(feed_->setBellEnabled(on), s_.log, QStringLiteral("order"), QStringLiteral("switching the bell"));
  Q_EMIT notice(on ? QStringLiteral("Sound ON — new orders chime") : QStringLiteral("Sound muted on this device"));
}

void OrdersScreenState::togglePrinter() {
  if (!feed_ || disposed_) return;
  const bool on = !feed_->printerEnabled();
  runDetached(feed_->setPrinterEnabled(on), s_.log, QStringLiteral("order"), QStringLiteral("switching auto-print"));
  Q_EMIT notice(on ? QStringLiteral("Auto-print ON — new orders print a kitchen ticket")
                   : QStringLiteral("Auto-print OFF"));
}

void OrdersScreenState::refresh() {
  if (!feed_ || disposed_) return;
  runDetached(feed_->refresh(), s_.log, QStringLiteral("order"), QStringLiteral("reading the orders"),
              LogLevel::warn);
}

QString OrdersScreenState::view() const { return feed_ ? feed_->view() : QStringLiteral("active"); }
QString OrdersScreenState::layout() const { return feed_ ? feed_->layout() : QStringLiteral("grid"); }
bool OrdersScreenState::loading() const { return feed_ && feed_->loading(); }
bool OrdersScreenState::offline() const { return feed_ && feed_->offline(); }
bool OrdersScreenState::lanConnected() const { return feed_ && feed_->lanConnected(); }
bool OrdersScreenState::bellOn() const { return feed_ && feed_->bellOn(); }
bool OrdersScreenState::printerEnabled() const { return feed_ && feed_->printerEnabled(); }

QString OrdersScreenState::lastSync() const {
  if (!feed_ || !feed_->lastSync()) return {};
  return format::hhmm(feed_->lastSync()->toLocalTime());
}

QString OrdersScreenState::subtitle() const {
  if (!feed_) return {};
  const QString device = feed_->deviceName();
  const QString branch = feed_->branchName();
  if (device.isEmpty() && branch.isEmpty()) return {};
  // Without a device name the branch stands alone. A station is added only to a line that has one
  // of the two.
  QString line = device.isEmpty() ? branch : format::shortDeviceName(device, branch);
  if (!feed_->station().isEmpty()) line += QStringLiteral(" · ") + feed_->station().toUpper();
  return line;
}

QString OrdersScreenState::emptyText() const {
  return view() == QLatin1String("all") ? QStringLiteral("No orders yet") : QStringLiteral("No active orders");
}

QString OrdersScreenState::displaysTitle() const {
  return feed_ ? orders::displaysTitle(feed_->masterRunning(), int(feed_->masterClientList().size())) : QString();
}

QString OrdersScreenState::displaysNote() const {
  if (!feed_ || !feed_->masterRunning())
    return QStringLiteral("This terminal is not hosting the LAN hub, so no displays connect to it. The branch "
                          "master is assigned from the platform console.");
  if (feed_->masterClientList().empty())
    return QStringLiteral("No displays connected. Check that the kitchen and bar screens are on the same Wi-Fi "
                          "network as this till — a guest network cannot reach it.");
  return {};
}

QVariantList OrdersScreenState::displays() const {
  QVariantList out;
  if (!feed_ || !feed_->masterRunning()) return out;
  const QDateTime now = s_.clock.now();
  for (const lan::RoomPeer& peer : feed_->masterClientList()) {
    // A named display has its address in the subtitle; an unnamed one has it as the title, so it
    // is not repeated below.
    const bool named = !peer.name.isEmpty();
    QStringList parts;
    if (!peer.detail().isEmpty()) parts << peer.detail();
    if (named) parts << peer.address;
    parts << orders::ago(peer.since, now);
    out.push_back(QVariantMap{
        {QStringLiteral("title"), format::shortDeviceName(named ? peer.name : peer.address, feed_->branchName())},
        {QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))}});
  }
  return out;
}

}  // namespace tavrin::board
