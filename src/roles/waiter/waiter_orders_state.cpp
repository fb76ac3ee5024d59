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

void WaiterOrdersState::rebuild() {
  const QString before = me_ + u'|' + banner_ + u'|' + QString::number(activeShown_) + u'|' + QString::number(earlierShown_);
  std::vector<WaiterCard> activeCards;
  std::vector<WaiterCard> earlierCards;
  me_.clear();
  banner_.clear();
  if (tables_ && !tables_->disposed()) {
    me_ = tables_->currentStaff().value_or(QString()).trimmed();
    const bool onlyMine = mineOnly_;
    const QDateTime now = clock_.now();
    banner_ = waiter::readyBanner(tables_->readyAlert());
    QSet<QString> readyIds;
    for (const Order& o : tables_->readyAlert()) readyIds.insert(o.id);
    const auto card = [&](const Order& o, bool withReady) {
      WaiterCard c;
      c.id = o.id;
      c.title = waiter::cardTitle(o);
      c.age = waiter::ageMinutes(o, now);
      c.tone = int(waiter::ageTone(c.age));
      c.ready = withReady && (o.status == QLatin1String("ready") || readyIds.contains(o.id));
      c.preparing = o.status == QLatin1String("preparing");
      c.ref = o.shortRef();
      c.summary = waiter::summary(o.linesFor(QString()));
      c.collecting = withReady && collecting_.contains(o.id);
      return c;
    };
    QList<Order> active;
    QSet<QString> activeIds;
    for (const Order& o : tables_->activeOrders()) {
      activeIds.insert(o.id);
      if (!onlyMine || waiter::isMine(o, me_)) active.append(o);
    }
    active = waiter::sortActive(std::move(active));
    activeCards.reserve(std::size_t(active.size()));
    for (const Order& o : active) activeCards.push_back(card(o, true));

    // The day's other orders, newest first.
    std::vector<const Order*> earlier;
    const auto& day = tables_->readyOrders().dayOrders();
    earlier.reserve(std::size_t(day.size()));
    for (auto it = day.cbegin(); it != day.cend(); ++it) {
      const Order& o = it.value();
      if (activeIds.contains(o.id) || waiter::statusRank(o.status) < 3) continue;
      if (onlyMine && !waiter::isMine(o, me_)) continue;
      earlier.push_back(&o);
    }
    const auto created = [](const Order* o) -> qint64 { return o->createdAt ? o->createdAt->toMSecsSinceEpoch() : 0; };
    std::stable_sort(earlier.begin(), earlier.end(), [&](const Order* a, const Order* b) {
      if (created(a) != created(b)) return created(a) > created(b);
      return a->id < b->id;
    });
    earlierCards.reserve(earlier.size());
    for (const Order* o : earlier) earlierCards.push_back(card(*o, false));
  }
  activeShown_ = int(activeCards.size());
  earlierShown_ = int(earlierCards.size());
  active_.sync(std::move(activeCards));
  earlier_.sync(std::move(earlierCards));
  const QString after = me_ + u'|' + banner_ + u'|' + QString::number(activeShown_) + u'|' + QString::number(earlierShown_);
  if (after != before) Q_EMIT viewChanged();
}

void WaiterOrdersState::collect(const QString& orderId) {
  if (!tables_ || collecting_.contains(orderId)) return;
  const QString label = waiter::collectLabel(tables_->activeOrders(), orderId);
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
    if (failure.isEmpty()) failure = QStringLiteral("unknown error");
  }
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
