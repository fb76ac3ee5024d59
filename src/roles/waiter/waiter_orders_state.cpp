/*
 * Turns the table store's orders into two lists of cards, those in progress and the day's earlier
 * ones. Store signals, a timer, the mine-only switch and collecting all end in rebuild(), which
 * works everything out afresh and syncs the two models. Collecting and pull-to-refresh run as
 * detached tasks, each guarded by a flag or set that is filled before the task starts and cleared
 * when its wait ends.
 */
#include "roles/waiter/waiter_orders_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/waiter/waiter_follow.h"
#include "roles/waiter/waiter_rules.h"
#include "tables/tables_state.h"

#include <algorithm>

namespace tavrin {

namespace {

// Cuts the first "Exception: " wherever it stands, so "Exception: no link" becomes "no link"; text
// without it comes back unchanged.
QString withoutException(QString text) {
  const QString prefix = QStringLiteral("Exception: ");
  const qsizetype at = text.indexOf(prefix);
  if (at >= 0) text.remove(at, prefix.size());
  return text;
}

}  // namespace

QVariant WaiterCardsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const WaiterCard& c = rows_[std::size_t(index.row())];
  switch (role) {
    case IdRole: return c.id;
    case TitleRole: return c.title;
    case AgeRole: return c.age;
    case ToneRole: return c.tone;
    case ReadyRole: return c.ready;
    case PreparingRole: return c.preparing;
    case RefRole: return c.ref;
    case SummaryRole: return c.summary;
    case CollectingRole: return c.collecting;
    default: return {};
  }
}

QHash<int, QByteArray> WaiterCardsModel::roleNames() const {
  return {{IdRole, "orderId"},     {TitleRole, "title"},     {AgeRole, "age"},
          {ToneRole, "tone"},      {ReadyRole, "ready"},     {PreparingRole, "preparing"},
          {RefRole, "ref"},        {SummaryRole, "summary"}, {CollectingRole, "collecting"}};
}

void WaiterCardsModel::sync(std::vector<WaiterCard> next) {
  syncRows(rows_, std::move(next), [](const WaiterCard& c) { return c.id; });
}

WaiterOrdersState::WaiterOrdersState(TablesState* tables, const Clock& clock, DevLog& log,
                                     WaiterOrdersTimings timings, QObject* parent)
    : QObject(parent), tables_(tables), clock_(clock), log_(log) {
  waiter::followProperties(tables, this, "storeChanged()");
  tick_.setInterval(timings.rebuildMs);
  connect(&tick_, &QTimer::timeout, this, &WaiterOrdersState::rebuild);
  tick_.start();
  rebuild();
}

WaiterOrdersState::~WaiterOrdersState() { dispose(); }

// With tables_ null, collect() and pullDown() return at once and a further rebuild() would empty
// both lists.
void WaiterOrdersState::dispose() {
  tick_.stop();
  scope_.close();
  if (tables_) disconnect(tables_, nullptr, this, nullptr);
  tables_ = nullptr;
}

void WaiterOrdersState::storeChanged() { rebuild(); }

void WaiterOrdersState::setMineOnly(bool on) {
  if (on == mineOnly_) return;
  mineOnly_ = on;
  // This emits viewChanged only if the name, banner or counts moved, so the emit below is still
  // needed for the switch itself; watchers may hear twice.
  rebuild();
  Q_EMIT viewChanged();
}

void WaiterOrdersState::setEarlierOpen(bool open) {
  if (open == earlierOpen_) return;
  earlierOpen_ = open;
  Q_EMIT viewChanged();
}

QString WaiterOrdersState::emptyText() const {
  if (activeShown_ > 0) return {};
  return mineOnly_ ? QStringLiteral("Nothing of yours in the kitchen right now")
                   : QStringLiteral("Nothing in the kitchen right now");
}

QString WaiterOrdersState::earlierTitle() const {
  return earlierShown_ > 0 ? QStringLiteral("EARLIER · ") + QString::number(earlierShown_) : QString();
}

// Gives 0 for a missing or invalid time, which sorts last within its rank and shows age 0. A
// remembered instant is used only while the order's createdAt is unchanged.
qint64 WaiterOrdersState::createdMs(const Order& o, QHash<QString, CreatedAt>& seen) {
  if (!o.createdAt || !o.createdAt->isValid()) return 0;
  // Turning a local time into an instant asks the system's zone each time: each order's is worked out once.
  const auto known = created_.constFind(o.id);
  if (known != created_.cend() && known->when == *o.createdAt) {
    seen.insert(o.id, *known);
    return known->ms;
  }
  const CreatedAt made{*o.createdAt, o.createdAt->toMSecsSinceEpoch()};
  seen.insert(o.id, made);
  return made.ms;
}

void WaiterOrdersState::rebuild() {
  // The name, banner and two counts are joined into one text to tell at the end whether
  // viewChanged is due. Changes inside a card reach the view through the models instead.
  const QString before = me_ + u'|' + banner_ + u'|' + QString::number(activeShown_) + u'|' + QString::number(earlierShown_);
  std::vector<WaiterCard> activeCards;
  std::vector<WaiterCard> earlierCards;
  me_.clear();
  banner_.clear();
  QHash<QString, CreatedAt> seen;
  if (tables_ && !tables_->disposed()) {
    me_ = tables_->currentStaff().value_or(QString()).trimmed();
    const bool onlyMine = mineOnly_;
    const qint64 nowMs = clock_.nowMs();
    banner_ = waiter::readyBanner(tables_->readyAlert());
    QSet<QString> readyIds;
    for (const Order& o : tables_->readyAlert()) readyIds.insert(o.id);
    struct Ranked {
      int rank;
      qint64 ms;
      const Order* order;
    };
    // Ranked holds bare pointers to the store's orders, so nothing built from it may outlive this
    // block; the card copies what it needs.
    const auto card = [&](const Ranked& r, bool withReady) {
      const Order& o = *r.order;
      WaiterCard c;
      c.id = o.id;
      c.title = waiter::cardTitle(o);
      // Whole minutes, rounded down: 150,000 ms gives 2. A creation time ahead of the clock gives
      // 0, and the cap keeps the value within int.
      c.age = r.ms > 0 && nowMs > r.ms ? int(std::min<qint64>((nowMs - r.ms) / 60'000, 1'000'000)) : 0;
      c.tone = int(waiter::ageTone(c.age));
      c.ready = withReady && (o.status == QLatin1String("ready") || readyIds.contains(o.id));
      c.preparing = o.status == QLatin1String("preparing");
      c.ref = o.shortRef();
      c.summary = waiter::summary(o.items);
      c.collecting = withReady && collecting_.contains(o.id);
      return c;
    };
    std::vector<Ranked> active;
    QSet<QString> activeIds;
    const QList<Order>& storeActive = tables_->activeOrders();
    active.reserve(std::size_t(storeActive.size()));
    for (const Order& o : storeActive) {
      // Noted before the mine-only filter, so an active order that the filter hides cannot turn up
      // among the earlier ones.
      activeIds.insert(o.id);
      if (!onlyMine || waiter::isMine(o, me_)) active.push_back({waiter::statusRank(o.status), createdMs(o, seen), &o});
    }
    // Ready first, then preparing, then accepted and received, then the rest; newest first within a rank.
    std::stable_sort(active.begin(), active.end(), [](const Ranked& a, const Ranked& b) {
      if (a.rank != b.rank) return a.rank < b.rank;
      return a.ms > b.ms;
    });
    activeCards.reserve(active.size());
    for (const Ranked& r : active) activeCards.push_back(card(r, true));

    // The day's other orders, newest first.
    std::vector<Ranked> earlier;
    const auto& day = tables_->readyOrders().dayOrders();
    earlier.reserve(std::size_t(day.size()));
    for (auto it = day.cbegin(); it != day.cend(); ++it) {
      const Order& o = *it.value();
      // Ranks below 3 are ready, preparing, accepted and received. A day order with one of these
      // that is missing from the active list is shown in neither list.
      if (activeIds.contains(o.id) || waiter::statusRank(o.status) < 3) continue;
      if (onlyMine && !waiter::isMine(o, me_)) continue;
      earlier.push_back({3, createdMs(o, seen), &o});
    }
    std::sort(earlier.begin(), earlier.end(), [](const Ranked& a, const Ranked& b) {
      if (a.ms != b.ms) return a.ms > b.ms;
      // The id settles equal times, so such cards do not swap places from one rebuild to the next.
      return a.order->id < b.order->id;
    });
    earlierCards.reserve(earlier.size());
    for (const Ranked& r : earlier) earlierCards.push_back(card(r, false));
  }
  // Replaced whole, after both loops have filled it, so times of orders no longer shown are
  // dropped and the cache cannot grow without end.
  created_ = std::move(seen);
  // The counts are taken before the vectors are moved into the models.
  activeShown_ = int(activeCards.size());
  earlierShown_ = int(earlierCards.size());
  active_.sync(std::move(activeCards));
  earlier_.sync(std::move(earlierCards));
  const QString after = me_ + u'|' + banner_ + u'|' + QString::number(activeShown_) + u'|' + QString::number(earlierShown_);
  if (after != before) Q_EMIT viewChanged();
}

void WaiterOrdersState::collect(const QString& orderId) {
  if (!tables_ || collecting_.contains(orderId)) return;
  // The label is read now, because the order may have left the active list by the time the store
  // has answered.
  const QString label = waiter::collectLabel(tables_->activeOrders(), orderId);
  // Marked before the rebuild so that the card shows it is being collected; a second tap on the
  // same order is ignored until collectOne removes the mark.
  collecting_.insert(orderId);
  rebuild();
  runDetached(collectOne(orderId, label), &log_, QStringLiteral("waiter"), QStringLiteral("collecting an order"));
}

QCoro::Task<> WaiterOrdersState::collectOne(QString orderId, QString label) {
  QPointer<TablesState> tables = tables_;
  QString failure;
  try {
    if (!tables) throw std::runtime_error("the table store has gone");
    co_await scope_(tables->acknowledgeReady(orderId));
  } catch (const std::exception& e) {
    failure = withoutException(QString::fromUtf8(e.what()));
    // An empty failure means success below, so an exception without a message needs some text.
    if (failure.isEmpty()) failure = QStringLiteral("unknown error");
  }
  // The mark goes on success and failure alike, and the cards are rebuilt before either signal, so
  // listeners find the lists up to date.
  collecting_.remove(orderId);
  rebuild();
  if (failure.isEmpty())
    Q_EMIT collected(waiter::collectedText(label));
  else
    Q_EMIT collectFailed(failure);
}

void WaiterOrdersState::pullDown() {
  if (refreshing_ || !tables_) return;
  refreshing_ = true;
  Q_EMIT viewChanged();
  runDetached(refresh(), &log_, QStringLiteral("waiter"), QStringLiteral("checking the ready orders"),
              LogLevel::warn);
}

// Touches no list itself: new orders arrive through the store's own signals. The flag is cleared
// after a failure too, so the next pull is accepted.
QCoro::Task<> WaiterOrdersState::refresh() {
  QPointer<TablesState> tables = tables_;
  try {
    if (tables) co_await scope_(tables->checkReadyForMe());
  } catch (const std::exception&) {
    // A check that fails ends quietly; the lists stay as they were.
  }
  refreshing_ = false;
  Q_EMIT viewChanged();
}

}  // namespace tavrin
