// The live order feed: merging each list, the bell, and what each list sends to the kitchen printer.
#include "feed/feed_merge.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/storage/printed_registry.h"
#include "feed/feed_hosting.h"
#include "feed/feed_kitchen.h"
#include "feed/feed_memory.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"

#include <algorithm>

namespace tavrin {

FeedMerge::FeedMerge(FeedCore& core)
    : c_(core),
      s_(core.s),
      options_(core.options),
      startedAt_(s_.clock.now()),
      cancelFloor_(startedAt_.addMSecs(-options_.killedGraceMs)) {}

FeedMerge::~FeedMerge() = default;

void FeedMerge::load() {
  // Whether this feed takes over from one that ran a moment ago: then its first list prints what came in
  // meanwhile, and cancellations since that feed's last moment print their tickets.
  catchUp_ = s_.memory.ranRecently(options_.catchUpWindowMs);
  if (catchUp_ && s_.memory.aliveAt() && *s_.memory.aliveAt() < startedAt_)
    cancelFloor_ = s_.memory.aliveAt()->addMSecs(-options_.killedGraceMs);
  s_.memory.alive(true);
}

void FeedMerge::standIn(KeptCopy& kept, const QList<Order>& list, qsizetype i) {
  if (!board_ || !board_->isSharedWith(list)) board_ = std::make_shared<const QList<Order>>(list);
  kept.copy = std::shared_ptr<const Order>(board_, &board_->at(i));
  kept.onBoard = true;
}

QList<Order> FeedMerge::keepTheNewerStatus(const QList<Order>& list) {
  const qint64 day = c_.tradingDay();
  // The list as it came, shared, unless a copy held here outranks one of its orders: only then is a list made.
  QList<Order> out = list;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const Order& order = list[i];
    const QString key = feed::copyKeyOf(order);
    if (key.isEmpty()) continue;
    const int rank = feed::statusRank(order.status);
    auto it = newestCopy_.find(key);
    if (it == newestCopy_.end()) {
      it = newestCopy_.insert(key, KeptCopy{});
      standIn(*it, list, i);
      it->rank = rank;
    } else if (it->rank > rank) {
      out[i] = it->order();
    } else {
      standIn(*it, list, i);
      it->rank = rank;
    }
    it->day = day;
  }
  // Each copy on the board stands for itself there; one the board no longer lists keeps a copy of its own, so no
  // older board stays held for it.
  if (!out.isSharedWith(list))
    for (qsizetype i = 0; i < out.size(); ++i)
      if (const QString key = feed::copyKeyOf(list[i]); !key.isEmpty()) standIn(newestCopy_[key], out, i);
  if (board_ && !board_->isSharedWith(out)) board_.reset();
  const auto onThisBoard = [this](const KeptCopy& kept) {
    return board_ && !kept.copy.owner_before(board_) && !board_.owner_before(kept.copy);
  };
  for (KeptCopy& kept : newestCopy_)
    if (kept.onBoard && !onThisBoard(kept)) {
      kept.copy = std::make_shared<const Order>(*kept.copy);
      kept.onBoard = false;
    }
  return out;
}

QCoro::Task<> FeedMerge::applyOrders(QList<Order> list) {
  FeedMemory& memory = s_.memory;
  PrintedRegistry& registry = s_.printed;
  FeedKitchen& kitchenPrinter = *c_.kitchen;
  FeedHosting& hosting = *c_.hosting;

  // At a new trading day, what is older than yesterday goes, except the orders of this list.
  const qint64 day = c_.tradingDay();
  if (day != prunedDay_) {
    QSet<QString> present;
    for (const Order& o : std::as_const(list)) {
      for (const QString& k : feed::keysOf(o)) present.insert(k);
      present.insert(feed::copyKeyOf(o));
    }
    memory.prune(present);
    for (auto it = newestCopy_.begin(); it != newestCopy_.end();) {
      if (it->day < day - 1 && !present.contains(it.key()))
        it = newestCopy_.erase(it);
      else
        ++it;
    }
    newestCopy_.squeeze();
    // Orders the hub here took before yesterday's trading day and no list has brought since are not coming.
    hosting.pruneHubTook(day);
    prunedDay_ = day;
  }

  const bool kitchen = c_.kitchenDevice();
  const bool unpaidToKitchen = c_.session && c_.session->unpaidToKitchen();

  QList<Order> working;
  if (kitchen && !c_.station.isEmpty()) {
    for (const Order& o : std::as_const(list))
      if (!o.linesFor(c_.station).isEmpty()) working.push_back(o);
  } else {
    working = list;
  }

  auto known = [&](const Order& o) {
    if (memory.knows(o.id)) return true;
    const bool dashed = feed::uniqueNumber(o.orderNumber);
    if (dashed && memory.knows(o.orderNumber)) return true;
    const QString cid = o.clientOrderId.value_or(QString());
    if (memory.knows(cid)) return true;
    if (registry.contains(cid)) return true;
    return dashed && registry.contains(o.orderNumber);
  };

  QList<Order> fresh;
  QList<Order> cancels;
  QSet<QString> freshKeys;  // one order listed twice in one list is announced once
  for (const Order& o : std::as_const(working)) {
    if (feed::isKitchens(o, kitchen, unpaidToKitchen) && !feed::markedPrinted(o) && !known(o)) {
      const QStringList keys = feed::keysOf(o);
      bool twice = false;
      for (const QString& k : keys) twice = twice || freshKeys.contains(k);
      if (!twice) {
        fresh.push_back(o);
        for (const QString& k : keys) freshKeys.insert(k);
      }
    }
    if (feed::stoppable(o) && !memory.knowsCancel(o.id) &&
        !registry.contains(QStringLiteral("cancel:") + o.id) && feed::killedSince(o, cancelFloor_))
      cancels.push_back(o);
  }

  // Everything is marked before anything waits, so an apply that overlaps this one announces nothing twice.
  for (const Order& o : std::as_const(working))
    if (feed::stoppable(o) && !feed::killedSince(o, cancelFloor_)) memory.seeCancel(o.id);
  for (const Order& o : cancels) memory.seeCancel(o.id);
  for (const Order& o : std::as_const(working))
    if (feed::isKitchens(o, kitchen, unpaidToKitchen)) memory.see(feed::keysOf(o));

  // The first list only marks what is already there, unless this feed takes over from one that ran a moment ago.
  const bool announce = primed_ || catchUp_;
  const bool catchingUp = !primed_ && catchUp_;
  catchUp_ = false;

  if (announce && !cancels.isEmpty()) {
    if (c_.bellOn) c_.spawn(c_.bell->wrong(), "sounding the alarm tone");
    if (c_.printerEnabled)
      for (const Order& o : cancels) {
        kitchenPrinter.queueCancel(o);
      }
  }

  if (announce && !fresh.isEmpty()) {
    const bool urgent = std::any_of(fresh.cbegin(), fresh.cend(), [](const Order& o) { return o.hasAllergens(); });
    if (c_.bellOn) c_.spawn(c_.bell->ring(3, urgent), "ringing the bell");
    c_.spawn(c_.bell->lamp(), "lighting the lamp");

    QList<Order> web;
    for (const Order& o : fresh)
      if (feed::fromTheWeb(o)) web.push_back(o);
    if (!web.isEmpty()) {
      for (const Order& o : web) webArrivals_.prepend(o);
      while (webArrivals_.size() > TerminalState::kWebArrivalLimit) webArrivals_.removeLast();
      c_.notify();
    }

    // A till that prints only while its hub link is down leaves what came in during its restart to the hub's
    // printers when a hub is named: its new link has not reported yet, and the hub printed those tickets.
    const bool leftToTheHub =
        catchingUp && kitchenPrinter.printsOnlyWithoutTheHub() && c_.session && c_.session->masterUrl().has_value();
    if (leftToTheHub)
      s_.log.add(QStringLiteral("print"),
                 QStringLiteral("Orders that came in during the restart are left to the hub's printers"),
                 QStringLiteral("%1 order(s)").arg(fresh.size()));
    // A kitchen display prints them, but leaves the shop's printers to a hub named elsewhere, which printed them.
    const bool hubsPrinters = catchingUp && c_.session && c_.session->masterUrl().has_value() &&
                              !c_.session->shouldHostMaster();
    if (kitchenPrinter.printCondition() && !leftToTheHub)
      for (const Order& o : fresh) {
        if (o.deviceName && !o.deviceName->isEmpty() && *o.deviceName == c_.deviceName) continue;  // placed here
        if (o.clientOrderId && hosting.hubPrinted(*o.clientOrderId)) continue;  // the hub here printed it
        kitchenPrinter.queuePrint(o, false, hubsPrinters);
      }
  }

  // Orders the hub here printed as it took them are remembered as printed once they are on the board.
  hosting.settleHubTook(working);

  primed_ = true;
  kitchenPrinter.setLastWorking(working);
  c_.orders = keepTheNewerStatus(c_.view == QLatin1String("all") ? list : working);
  memory.alive();
  kitchenPrinter.retryFailedPrints();
  // The tickets print from the next turn of the event loop on, so the new list shows first.
  kitchenPrinter.printSoon();
  co_return;
}

void FeedMerge::webArrivalsSeen() {
  if (webArrivals_.isEmpty()) return;
  webArrivals_.clear();
  c_.notify();
}

}  // namespace tavrin
