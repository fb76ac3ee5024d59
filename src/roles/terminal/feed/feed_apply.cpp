// The live order feed: merging each list, the bell, kitchen and cancellation tickets, ticket designs, the ruler.
#include "roles/terminal/feed/terminal_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"
#include "printing/paper.h"
#include "printing/printer_settings.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "printing/tickets/hub_ticket.h"
#include "printing/tickets/kitchen_ticket.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_template.h"
#include "roles/terminal/feed/feed_memory.h"
#include "services/detached.h"
#include "session/device_session.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace tavrin {

namespace {

// Turns each order list given to the feed into bells, web arrivals and print jobs, then prints
// those jobs one at a time. `applyOrders` compares the list with `FeedMemory` and the printed
// registry, marks what it has seen and fills `printQueue_`; `printLoop` drains it through
// `printOne` and `printKitchen`. A ticket that fails stays in the memory's retries, and
// `retryFailedPrints` queues it again when a later list still shows the order. The coroutines can
// outlive the `TerminalState`, so they hold a `QPointer` to it and copy what they need before they
// wait. The rest fetches the ticket designs those prints use and prints a test ruler.
const QString kPrint = QStringLiteral("print");
const QString kKitchen = QStringLiteral("kitchen");
const QString kCollection = QStringLiteral("collection");

// The keys the printed-order registry remembers for a printed kitchen ticket.
QStringList registryKeysOf(const Order& order) {
  QStringList keys;
  if (order.clientOrderId && !order.clientOrderId->isEmpty()) keys << *order.clientOrderId;
  // A number that `uniqueNumber` refuses could belong to another order too, so it is left out.
  // `known` in `applyOrders` looks up the same two keys, so the two places must change together.
  if (feed::uniqueNumber(order.orderNumber)) keys << order.orderNumber;
  return keys;
}

// The arguments are taken by value because the coroutine may still be running after its caller has
// returned. A session that is already gone makes this a no-op.
QCoro::Task<> reportPrint(QPointer<DeviceSession> session, QString orderId, QString station, QString status,
                          std::optional<QString> printer, std::optional<QString> error) {
  if (session) co_await session->reportOrderPrint(orderId, station, status, printer, error);
}

}  // namespace

// --- merging -----------------------------------------------------------------------------------------------------

QList<Order> TerminalState::keepTheNewerStatus(const QList<Order>& list) {
  // Remembers one copy per order key and lets the higher status rank win, so a late list cannot
  // move an order backwards. If the kept copy has rank 3 and the list brings rank 2, the whole
  // kept order goes out, not just its status. At equal rank the incoming order wins, so its other
  // changes still get through.
  const qint64 day = tradingDay();
  QList<Order> out;
  out.reserve(list.size());
  for (const Order& order : list) {
    const QString key = feed::copyKeyOf(order);
    // Without a key there is nothing to compare with, so the order passes through and is not
    // remembered.
    if (key.isEmpty()) {
      out.push_back(order);
      continue;
    }
    auto it = newestCopy_.find(key);
    if (it == newestCopy_.end()) {
      newestCopy_.insert(key, KeptCopy{order, day});
      out.push_back(order);
    } else if (feed::statusRank(it->order.status) > feed::statusRank(order.status)) {
      // The day moves forward even when the kept copy wins, otherwise the daily pruning would
      // count the entry as old while lists still bring it.
      it->day = day;
      out.push_back(it->order);
    } else {
      it->order = order;
      it->day = day;
      out.push_back(order);
    }
  }
  return out;
}

// Decides whether new orders print here. A device that only stands in for the hub stops as soon as
// its hub link is up, otherwise both would print the same ticket.
bool TerminalState::printCondition() const {
  if (!printerEnabled_) return false;
  if (printsOnlyWithoutTheHub() && lanConnected_) return false;
  return ticketKind() != QLatin1String("none");
}

bool TerminalState::printsOnlyWithoutTheHub() const {
  // Hosting the hub, being a kitchen device or being set to print arrivals each makes the device
  // print regardless of the link; only with none of the three does it wait for the link to be
  // down.
  const bool hostsHere = session_ && session_->shouldHostMaster();
  const bool printArrivals = session_ && session_->printArrivals();
  return !(hostsHere || kitchenDevice() || printArrivals);
}

QCoro::Task<> TerminalState::applyOrders(QList<Order> list) {
  FeedMemory& memory = s_.memory;
  PrintedRegistry& registry = s_.printed;

  // At a new trading day, what is older than yesterday goes, except the orders of this list.
  const qint64 day = tradingDay();
  // Runs once per trading day, on the first list that arrives in it.
  if (day != prunedDay_) {
    QSet<QString> present;
    for (const Order& o : list) {
      for (const QString& k : feed::keysOf(o)) present.insert(k);
      // `newestCopy_` is keyed by the copy key, so that key has to be in the set as well as the
      // keys `memory` uses.
      present.insert(feed::copyKeyOf(o));
    }
    memory.prune(present);
    for (auto it = newestCopy_.begin(); it != newestCopy_.end();) {
      // On day 100 an entry last seen on day 98 goes and one from day 99 stays, since only days
      // below 99 match. An order still in the list is kept whatever its age.
      if (it->day < day - 1 && !present.contains(it.key()))
        it = newestCopy_.erase(it);
      else
        ++it;
    }
    // Erasing entries does not give back the table's memory; this does.
    newestCopy_.squeeze();
    // Orders the hub here took before yesterday's trading day and no list has brought since are not coming.
    for (auto it = hubTook_.begin(); it != hubTook_.end();)
      it = *it < day - 1 ? hubTook_.erase(it) : std::next(it);
    prunedDay_ = day;
  }

  const bool kitchen = kitchenDevice();
  const bool unpaidToKitchen = session_ && session_->unpaidToKitchen();

  QList<Order> working;
  // A kitchen device with a station works only on orders that have lines for it. Announcements,
  // cancellations and retries all use `working`, while the full list can still be shown through
  // `view_`.
  if (kitchen && !station_.isEmpty()) {
    for (const Order& o : list)
      if (!o.linesFor(station_).isEmpty()) working.push_back(o);
  } else {
    working = list;
  }

  // An order counts as known if its id, unique number or client id was seen in this feed's memory,
  // or if the client id or number is in the printed registry. Several keys are tried because the
  // same order may have been recorded under a different one.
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
  for (const Order& o : working) {
    if (feed::isKitchens(o, kitchen, unpaidToKitchen) && !feed::markedPrinted(o) && !known(o)) {
      const QStringList keys = feed::keysOf(o);
      bool twice = false;
      // One shared key is enough to treat two entries as the same order, even when their ids
      // differ.
      for (const QString& k : keys) twice = twice || freshKeys.contains(k);
      if (!twice) {
        fresh.push_back(o);
        for (const QString& k : keys) freshKeys.insert(k);
      }
    }
    // The `cancel:` key is the one `printOne` writes once the cancellation ticket has gone out.
    // Orders stopped before `cancelFloor_` raise no alarm and are only marked as seen below.
    if (feed::stoppable(o) && !memory.knowsCancel(o.id) &&
        !registry.contains(QStringLiteral("cancel:") + o.id) && feed::killedSince(o, cancelFloor_))
      cancels.push_back(o);
  }

  // Everything is marked before anything waits, so an apply that overlaps this one announces nothing twice.
  for (const Order& o : working)
    if (feed::stoppable(o) && !feed::killedSince(o, cancelFloor_)) memory.seeCancel(o.id);
  for (const Order& o : cancels) memory.seeCancel(o.id);
  for (const Order& o : working)
    if (feed::isKitchens(o, kitchen, unpaidToKitchen)) memory.see(feed::keysOf(o));

  // The first list only marks what is already there, unless this feed takes over from one that ran a moment ago.
  const bool announce = primed_ || catchUp_;
  // True only for the first list of a feed that takes over from an earlier one. It has to be
  // worked out before `catchUp_` is cleared and before `primed_` is set at the end.
  const bool catchingUp = !primed_ && catchUp_;
  catchUp_ = false;

  if (announce && !cancels.isEmpty()) {
    if (bellOn_) spawn(bell_->wrong(), "sounding the alarm tone");
    if (printerEnabled_)
      for (const Order& o : cancels) {
        // The flags are retry and cancel. A cancellation skips `queuePrint`, so it is never
        // recorded as owed and `retryFailedPrints` does not bring it back.
        printQueue_.push_back(KitchenJob{o, false, true});
      }
  }

  if (announce && !fresh.isEmpty()) {
    // The bell rings once for the whole batch, so a single order with allergens makes that ring
    // urgent.
    const bool urgent = std::any_of(fresh.cbegin(), fresh.cend(), [](const Order& o) { return o.hasAllergens(); });
    if (bellOn_) spawn(bell_->ring(3, urgent), "ringing the bell");
    spawn(bell_->lamp(), "lighting the lamp");

    QList<Order> web;
    for (const Order& o : fresh)
      if (feed::fromTheWeb(o)) web.push_back(o);
    if (!web.isEmpty()) {
      // Prepending puts the last order of the batch in front: A then B gives B, A. Trimming from
      // the back therefore drops the oldest arrivals first.
      for (const Order& o : web) webArrivals_.prepend(o);
      while (webArrivals_.size() > kWebArrivalLimit) webArrivals_.removeLast();
      notify();
    }

    // A till that prints only while its hub link is down leaves what came in during its restart to the hub's
    // printers when a hub is named: its new link has not reported yet, and the hub printed those tickets.
    const bool leftToTheHub =
        catchingUp && printsOnlyWithoutTheHub() && session_ && session_->masterUrl().has_value();
    if (leftToTheHub)
      s_.log.add(QStringLiteral("print"),
                 QStringLiteral("Orders that came in during the restart are left to the hub's printers"),
                 QStringLiteral("%1 order(s)").arg(fresh.size()));
    if (printCondition() && !leftToTheHub)
      for (const Order& o : fresh) {
        // The device that placed the order does not queue its ticket from the feed.
        if (o.deviceName && !o.deviceName->isEmpty() && *o.deviceName == deviceName_) continue;  // placed here
        if (o.clientOrderId && hubTook_.contains(*o.clientOrderId)) continue;  // the hub here printed it
        queuePrint(o, false);
      }
  }

  // Orders the hub here printed as it took them are remembered as printed once they are on the board.
  if (!hubTook_.isEmpty())
    for (const Order& o : working)
      if (o.clientOrderId && hubTook_.remove(*o.clientOrderId)) registry.add(*o.clientOrderId);

  primed_ = true;
  // Set before `retryFailedPrints` below, which searches this list for the orders still owed a
  // ticket.
  lastWorking_ = working;
  orders_ = keepTheNewerStatus(view_ == QLatin1String("all") ? list : working);
  memory.alive();
  retryFailedPrints();
  // The tickets print from the next turn of the event loop on, so the new list shows first.
  if (!printQueue_.empty()) QTimer::singleShot(0, this, [this] { spawn(printLoop(), "printing kitchen tickets"); });
  co_return;
}

void TerminalState::webArrivalsSeen() {
  if (webArrivals_.isEmpty()) return;
  webArrivals_.clear();
  notify();
}

// --- kitchen printing ------------------------------------------------------------------------------------------------

QString TerminalState::ticketKind() const {
  const QString prints = session_ ? session_->prints() : QString();
  return feed::ticketKindOf(prints, kitchenDevice(), printerEnabled_);
}

std::optional<Json> TerminalState::getTemplateBlocks() const {
  // The device's own design is looked up first and `kitchen` only when that key is absent. A
  // design that is found but has no `blocks` array gives none, without trying the other.
  const std::string venue = jr::ss(s_.printerSettings.deviceDesign());
  const Json* design = nullptr;
  if (const auto it = printTemplates_.find(venue); it != printTemplates_.end())
    design = &*it;
  else if (const auto k = printTemplates_.find("kitchen"); k != printTemplates_.end())
    design = &*k;
  if (!design || !design->is_object()) return std::nullopt;
  const auto blocks = design->find("blocks");
  if (blocks == design->end() || !blocks->is_array()) return std::nullopt;
  return *blocks;
}

// Picks the design in steps: the one for the print head, then the blocks from `getTemplateBlocks`.
// If the template builder throws or returns nothing, `buildKitchenTicket` makes the ticket, so a
// bad design does not stop the print.
Receipt TerminalState::ticketFor(const Order& order, bool tallIsWide) const {
  const bool collection = ticketKind() == kCollection;
  std::optional<Json> design = s_.templates.pick(s_.printerSettings.headDesign(), collection ? kCollection : kKitchen);
  if (!design) design = getTemplateBlocks();

  const bool printArrivals = session_ && session_->printArrivals();
  QString ticketStation = station_;
  // An empty station means every line of the order. A counter that prints arrivals needs the full
  // ticket, not only the lines marked `counter`.
  if (printArrivals && (station_.isEmpty() || station_ == QLatin1String("counter"))) ticketStation.clear();

  const int rollDots = printers_ ? printers_->ownRollWidth() : s_.printerSettings.head().dots;
  if (design) {
    // A roll of exactly `kWideDots` already gets 48 columns; only narrower ones get 32.
    const int cols = rollDots < paper::kWideDots ? 32 : 48;
    QList<OrderItem> lines;
    if (ticketStation.isEmpty()) {
      lines = order.items;
    } else {
      for (const OrderItem& item : order.items)
        if (item.station == ticketStation) lines.push_back(item);
    }
    try {
      if (auto ticket = ticket_template::buildFromTemplate(
              *design, order, branchName_, cols, lines, deviceName_, ticketStation, tallIsWide,
              TemplateOptions::rowWidthFor(s_.printerSettings.head().dots)))
        return *ticket;
    } catch (const std::exception& e) {
      s_.log.add(kPrint, QStringLiteral("The ticket design could not be used"), QString::fromUtf8(e.what()),
                 LogLevel::warn);
    }
  }
  bool clamped = false;
  Receipt ticket = kitchen_ticket::buildKitchenTicket(order, design ? design : getTemplateBlocks(), branchName_,
                                                      deviceName_, ticketStation, s_.printerSettings.deviceDesign(),
                                                      &clamped);
  if (clamped)
    s_.log.addLimited(kPrint, QStringLiteral("The ticket design asks for more blank lines than a ticket takes"),
                      QStringLiteral("cut to %1").arg(kitchen_ticket::kMostBlankLines));
  return ticket;
}

// Tries the saved Star printer first and the device's own roll otherwise. The answer tells
// `printOne` whether to fall back: only `notSent` sends the ticket on to the station's printers.
QCoro::Task<PrintResult> TerminalState::printKitchen(Order order) {
  QPointer<TerminalState> self(this);
  // The roll, the services and later the station are put in locals because `this` may be gone
  // after any of the waits below.
  const std::shared_ptr<ReceiptPrinter> roll = ownRoll_;
  const StarPrinting& star = s_.star;
  HubTicket& hubTicket = s_.hubTicket;

  const bool serial = co_await roll->serialRoll();
  if (!self) co_return PrintResult(PrintOutcome::notSent, QStringLiteral("The feed was closed"));
  const bool collection = ticketKind() == kCollection;
  const Receipt ticket =
      collection ? kitchen_ticket::buildCollectionTicket(order, branchName_) : ticketFor(order, !serial);
  const int rollDots = printers_ ? printers_->ownRollWidth() : s_.printerSettings.head().dots;
  const QString station = station_;

  // A saved Star printer replaces the roll: when it does not answer, the roll is not tried and the
  // ticket is reported as not sent.
  if (const auto paired = co_await star.saved()) {
    if (co_await star.printReceipt(ticket))
      co_return PrintResult(PrintOutcome::printed,
                            QStringLiteral("Printed on ") + paired->toMap().value(QStringLiteral("model")).toString());
    co_return PrintResult(PrintOutcome::notSent, QStringLiteral("The Star printer did not answer"));
  }

  std::optional<QByteArray> drawn;
  if (!collection && !serial) {
    const HubDrawn answer = co_await hubTicket.draw(order, rollDots < paper::kWideDots ? 32 : 48, station);
    // An answer without bytes means there is nothing to print for this station. It counts as
    // printed so that the ticket is neither passed to other printers nor tried again. With no
    // answer at all, `drawn` stays empty and only the ticket built above is handed over.
    if (answer.answered && !answer.bytes)
      co_return PrintResult(PrintOutcome::printed, QStringLiteral("nothing on this station"));
    drawn = answer.bytes;
  }
  ReceiptPrintOptions options;
  options.width = rollDots;
  options.asText = true;
  options.ownRoll = true;
  options.drawn = drawn;
  co_return co_await roll->print(ticket, options);
}

void TerminalState::queuePrint(const Order& order, bool retry) {
  const QString key = feed::copyKeyOf(order);
  // The key stays in the set until `printOne` has finished with the order, so this also stops a
  // second job while the first is printing.
  if (queuedKeys_.contains(key)) return;
  queuedKeys_.insert(key);
  // Owed from now on: if the till stops before it prints, the next feed prints it.
  s_.memory.owe(key, feed::keysOf(order));
  printQueue_.push_back(KitchenJob{order, retry, false});
}

QCoro::Task<> TerminalState::printLoop() {
  // Several timers may start this coroutine. Only one loop runs, so tickets go out one after
  // another in queue order, and the running loop also picks up jobs added meanwhile.
  if (printLoopRunning_) co_return;
  printLoopRunning_ = true;
  QPointer<TerminalState> self(this);
  while (self && !printQueue_.empty()) {
    KitchenJob job = std::move(printQueue_.front());
    // Removed before the wait, because new orders can be pushed onto the queue while this one
    // prints.
    printQueue_.pop_front();
    co_await printOne(std::move(job));
  }
  if (self) printLoopRunning_ = false;
}

QCoro::Task<> TerminalState::printOne(KitchenJob job) {
  QPointer<TerminalState> self(this);
  FeedMemory& memory = s_.memory;
  PrintedRegistry& registry = s_.printed;
  DevLog& log = s_.log;
  const Order order = job.order;

  if (job.cancel) {
    const std::shared_ptr<ReceiptPrinter> roll = ownRoll_;
    ReceiptPrintOptions options;
    options.width = (printers_ && printers_->integratedWide()) ? 576 : 384;
    options.asText = true;
    options.ownRoll = true;
    const Receipt ticket = kitchen_ticket::buildCancellationTicket(order, station_);
    // The cancellation is remembered as handled before its ticket goes out.
    Preferences& prefs = s_.prefs;
    co_await prefs.written();
    if (!self) co_return;
    const PrintResult r = co_await roll->print(ticket, options);
    // An unconfirmed ticket is recorded as well, since it may be on paper; only `notSent` leaves
    // the key out.
    if (r.outcome != PrintOutcome::notSent) registry.add(QStringLiteral("cancel:") + order.id);
    co_return;
  }

  const QString key = feed::copyKeyOf(order);
  const QStringList keys = feed::keysOf(order);
  const QString kind = ticketKind();
  const QString station = station_;
  const QString reportStation = station.isEmpty() ? kKitchen : station;
  const QPointer<DeviceSession> session = session_;
  const QString shortRef = order.shortRef();

  // The memory is watched apart from the state because it comes from the services and may still
  // exist when the state is gone.
  QPointer<FeedMemory> memoryAlive(&memory);
  const bool marked = co_await memory.beginPrint(key);  // on disk before a byte goes out
  if (!self) {
    if (memoryAlive) memoryAlive->printFailed(key, keys);  // nothing went out: the next feed tries it
    co_return;
  }
  (void)marked;  // a mark that could not be written is logged; the ticket still prints
  // The state may have closed during this wait, so the code below works on the locals and touches
  // members only behind `self`.
  const PrintResult result = co_await printKitchen(order);
  bool printedHere = result.outcome == PrintOutcome::printed;
  bool unsure = result.outcome == PrintOutcome::unconfirmed;
  // Stays false only if neither this device nor its station has a printer. Such a ticket is closed
  // below instead of being retried on every list.
  bool anywhere = !result.noPrinter;

  // What the device's own printer did is logged and reported as it is.
  if (printedHere) {
    log.add(kPrint, QStringLiteral("Order ticket printed for #") + shortRef, kind);
    runDetached(reportPrint(session, order.id, reportStation, QStringLiteral("printed"), QStringLiteral("local"),
                            std::nullopt),
                QPointer<DevLog>(&log), kPrint, QStringLiteral("reporting a print"));
  } else {
    log.add(kPrint, QStringLiteral("Order ticket did NOT print for #") + shortRef,
            kind + QStringLiteral(" — ") + result.message, LogLevel::warn);
    // Only the first failure is reported to the session; retries would repeat it.
    if (!result.noPrinter && !job.retry)
      runDetached(reportPrint(session, order.id, reportStation, QStringLiteral("failed"), std::nullopt, result.message),
                  QPointer<DevLog>(&log), kPrint, QStringLiteral("reporting a print"));
  }

  // Then the station's printers get the ticket (never after an unconfirmed hand-over: it may be on paper).
  if (result.outcome == PrintOutcome::notSent && self && printers_) {
    StationPrinters* printers = printers_;
    anywhere = anywhere || !printers->printers().empty();
    const Receipt ticket =
        kind == kCollection ? kitchen_ticket::buildCollectionTicket(order, branchName_) : ticketFor(order);
    const PrintResult viaStation = co_await printers->printForResult(station, ticket);
    // The station's result replaces the one from the device's own printer, and it alone decides
    // whether the ticket is done.
    printedHere = viaStation.outcome == PrintOutcome::printed;
    unsure = viaStation.outcome == PrintOutcome::unconfirmed;
  }
  if (self) queuedKeys_.remove(key);

  // A ticket that reached no printer is tried again later; one that may be on paper never.
  if (printedHere || unsure) {
    memory.printDone(key);
    // The registry is what lets `known` recognise this order when the feed's own memory does not.
    registry.addAll(registryKeysOf(order));
  } else if (!anywhere) {
    memory.printDone(key);  // no printer at all here: nothing to try again
  } else {
    memory.printFailed(key, keys);
  }
}

// Goes through the orders of the last list only, so an owed ticket whose order is not listed stays
// as it is until the order shows up again.
void TerminalState::retryFailedPrints() {
  FeedMemory& memory = s_.memory;
  if (memory.retries().isEmpty() || disposed_) return;
  const bool kitchen = kitchenDevice();
  const bool unpaidToKitchen = session_ && session_->unpaidToKitchen();
  const bool canPrint = printCondition();
  const QDateTime now = s_.clock.now();
  bool queued = false;
  for (const Order& o : lastWorking_) {
    const QString key = feed::copyKeyOf(o);
    const auto it = memory.retries().constFind(key);
    if (it == memory.retries().constEnd() || queuedKeys_.contains(key) || memory.printing(key)) continue;
    if (!feed::isKitchens(o, kitchen, unpaidToKitchen)) {
      memory.dropRetry(key);  // the kitchen has moved on: the ticket is no longer wanted
      continue;
    }
    if (it->tries >= options_.printTries) {
      // Logged before the drop, because `it` points into the table that `dropRetry` changes.
      s_.log.add(kPrint, QStringLiteral("Order ticket gave up for #") + o.shortRef(),
                 QStringLiteral("%1 tries").arg(it->tries), LogLevel::warn);
      memory.dropRetry(key);
      continue;
    }
    if (!canPrint) {
      // Printing was switched off here, or another device prints arrivals now: the ticket is no longer owed.
      memory.dropRetry(key);
      continue;
    }
    // A ticket that was owed but never tried has 0 tries and is queued at once. Otherwise the
    // pause must have passed: with a pause of 30000 ms, a try 12000 ms ago waits for a later list.
    if (it->tries > 0 && it->lastTry.isValid() && it->lastTry.msecsTo(now) < options_.printRetryEveryMs) continue;
    queuePrint(o, it->tries > 0);
    queued = true;
  }
  if (queued) QTimer::singleShot(0, this, [this] { spawn(printLoop(), "printing kitchen tickets"); });
}

// --- designs and the ruler -------------------------------------------------------------------------------------------

QCoro::Task<> TerminalState::syncPrintTemplate() {
  QPointer<TerminalState> self(this);
  // The feed's own token comes first and the session's is the fallback; without either, no request
  // is made.
  std::optional<QString> token = deviceToken_;
  if (!token && session_) token = session_->fields().deviceToken;
  if (!token || token->isEmpty()) co_return;
  try {
    HttpRequest request;
    request.url = QUrl(apiBase() + QStringLiteral("/api/device/print-template"));
    request.headers = headers();
    request.timeoutMs = options_.templateTimeoutMs;
    const HttpResponse response = co_await s_.http.send(std::move(request));
    if (!self || response.status != 200) co_return;
    const std::optional<Json> body =
        jr::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!body || !body->is_object()) co_return;
    const QString version = jr::textOr(*body, {"version"});
    // A known version ends here, so nothing is applied or saved again. An empty version never
    // matches, so those designs are applied each time.
    if (!version.isEmpty() && printTemplateVersion_ && version == *printTemplateVersion_) co_return;
    const auto templates = body->find("templates");
    if (templates == body->end() || !templates->is_object()) co_return;
    // Reached only after the status, the JSON and the `templates` object have been checked, so a
    // malformed answer cannot wipe the designs in hand.
    printTemplates_ = *templates;
    printTemplateVersion_ = version;
    s_.templates.apply(printTemplates_, version);
    s_.prefs.setString(kDesignsKey, QString::fromStdString(printTemplates_.dump()));
    if (!version.isEmpty()) s_.prefs.setString(kDesignsVersionKey, version);
  } catch (...) {
    // The designs in hand stay in use.
  }
}

QCoro::Task<PrintResult> TerminalState::printRuler() {
  // Read once, so the marks and the printed width and turn come from the same settings.
  const HeadSettings head = s_.printerSettings.head();
  std::vector<ReceiptLine> lines;
  lines.push_back(ReceiptLine{.text = QStringLiteral("RULER"), .align = LineAlign::center, .bold = true});
  lines.push_back(ReceiptLine::rule());
  lines.push_back(ReceiptLine{.text = feed::rulerSegments(head.dots)});
  lines.push_back(ReceiptLine::rule());
  lines.push_back(ReceiptLine{.text = QStringLiteral("width %1 dots   turn %2").arg(head.dots).arg(head.shift),
                              .align = LineAlign::center});
  lines.push_back(ReceiptLine{.text = QStringLiteral("each | is 48 dots from the last"), .align = LineAlign::center});
  lines.push_back(ReceiptLine::spacer(3));
  const std::shared_ptr<ReceiptPrinter> roll = ownRoll_;
  const Receipt ruler(std::move(lines));
  co_return co_await roll->print(ruler);
}

}  // namespace tavrin
