// The live order feed: kitchen and cancellation tickets, their memory and retries, ticket designs, the ruler.
#include "feed/feed_kitchen.h"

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
#include "feed/feed_hosting.h"
#include "feed/feed_memory.h"
#include "feed/terminal_state.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace tavrin {

namespace {

const QString kPrint = QStringLiteral("print");
const QString kKitchen = QStringLiteral("kitchen");
const QString kCollection = QStringLiteral("collection");

// The keys the printed-order registry remembers for a printed kitchen ticket.
QStringList registryKeysOf(const Order& order) {
  QStringList keys;
  if (order.clientOrderId && !order.clientOrderId->isEmpty()) keys << *order.clientOrderId;
  if (feed::uniqueNumber(order.orderNumber)) keys << order.orderNumber;
  return keys;
}

QCoro::Task<> reportPrint(QPointer<DeviceSession> session, QString orderId, QString station, QString status,
                          std::optional<QString> printer, std::optional<QString> error) {
  if (session) co_await session->reportOrderPrint(orderId, station, status, printer, error);
}


// The steps below hold what they need themselves (the device's services outlive the feed) and never touch the feed,
// so a ticket begun is printed, reported and remembered whatever becomes of the feed meanwhile.

// Marks a print under way, on disk before it ends.
QCoro::Task<> markPrinting(FeedMemory* memory, QString key) { co_await memory->beginPrint(key); }

// Prints a cancellation ticket on the own roll and, unless it surely did not go out, remembers it as printed.
QCoro::Task<> printCancellation(std::shared_ptr<ReceiptPrinter> roll, PrintedRegistry* registry, Receipt ticket,
                                ReceiptPrintOptions options, QString orderId) {
  const PrintResult r = co_await roll->print(ticket, options);
  if (r.outcome != PrintOutcome::notSent) registry->add(QStringLiteral("cancel:") + orderId);
}

}  // namespace

FeedKitchen::FeedKitchen(FeedCore& core)
    : c_(core),
      s_(core.s),
      options_(core.options),
      ownRoll_(std::make_shared<ReceiptPrinter>(s_.channels, s_.printerSettings, s_.log)) {}

FeedKitchen::~FeedKitchen() = default;

void FeedKitchen::loadDesigns() {
  Preferences& prefs = s_.prefs;
  if (const auto text = prefs.getString(TerminalState::kDesignsKey); text && !text->isEmpty()) {
    const std::optional<Json> designs = jr::parse(text->toStdString());
    if (designs && designs->is_object()) {
      printTemplates_ = *designs;
      printTemplateVersion_ = prefs.getString(TerminalState::kDesignsVersionKey);
    }
  }
}

void FeedKitchen::dispose() {
  // Tickets still waiting here are owed: the next feed prints them.
  for (const KitchenJob& job : printQueue_)
    if (!job.cancel) s_.memory.owe(feed::copyKeyOf(job.order), feed::keysOf(job.order));
  printQueue_.clear();
}

bool FeedKitchen::printCondition() const {
  if (!c_.printerEnabled) return false;
  if (printsOnlyWithoutTheHub() && c_.hosting->lanConnected()) return false;
  return ticketKind() != QLatin1String("none");
}

bool FeedKitchen::printsOnlyWithoutTheHub() const {
  const bool hostsHere = c_.session && c_.session->shouldHostMaster();
  const bool printArrivals = c_.session && c_.session->printArrivals();
  return !(hostsHere || c_.kitchenDevice() || printArrivals);
}

// --- kitchen printing ------------------------------------------------------------------------------------------------

QString FeedKitchen::ticketKind() const {
  const QString prints = c_.session ? c_.session->prints() : QString();
  return feed::ticketKindOf(prints, c_.kitchenDevice(), c_.printerEnabled);
}

std::optional<Json> FeedKitchen::getTemplateBlocks() const {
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

Receipt FeedKitchen::ticketFor(const Order& order, bool tallIsWide) const {
  const bool collection = ticketKind() == kCollection;
  std::optional<Json> design = s_.templates.pick(s_.printerSettings.headDesign(), collection ? kCollection : kKitchen);
  if (!design) design = getTemplateBlocks();

  const bool printArrivals = c_.session && c_.session->printArrivals();
  QString ticketStation = c_.station;
  if (printArrivals && (c_.station.isEmpty() || c_.station == QLatin1String("counter"))) ticketStation.clear();

  const int rollDots = c_.printers ? c_.printers->ownRollWidth() : s_.printerSettings.head().dots;
  if (design) {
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
              *design, order, c_.branchName, cols, lines, c_.deviceName, ticketStation, tallIsWide,
              TemplateOptions::rowWidthFor(s_.printerSettings.head().dots)))
        return *ticket;
    } catch (const std::exception& e) {
      s_.log.add(kPrint, QStringLiteral("The ticket design could not be used"), QString::fromUtf8(e.what()),
                 LogLevel::warn);
    }
  }
  bool clamped = false;
  Receipt ticket = kitchen_ticket::buildKitchenTicket(order, design ? design : getTemplateBlocks(), c_.branchName,
                                                      c_.deviceName, ticketStation, s_.printerSettings.deviceDesign(),
                                                      &clamped);
  if (clamped)
    s_.log.addLimited(kPrint, QStringLiteral("The ticket design asks for more blank lines than a ticket takes"),
                      QStringLiteral("cut to %1").arg(kitchen_ticket::kMostBlankLines));
  return ticket;
}

QCoro::Task<FeedKitchen::Planned> FeedKitchen::plan(Order order, bool forStations, bool hubsPrinters) {
  std::shared_ptr<ReceiptPrinter> roll = ownRoll_;
  const bool serial = co_await scope_(roll->serialRoll());
  Planned p;
  p.roll = std::move(roll);
  p.star = &s_.star;
  p.hubTicket = &s_.hubTicket;
  p.collection = ticketKind() == kCollection;
  p.ticket = p.collection ? kitchen_ticket::buildCollectionTicket(order, c_.branchName) : ticketFor(order, !serial);
  p.rollDots = c_.printers ? c_.printers->ownRollWidth() : s_.printerSettings.head().dots;
  p.station = c_.station;
  p.drawOnHub = !p.collection && !serial;
  p.hubPrints = !(c_.session && c_.session->shouldHostMaster()) && (hubsPrinters || c_.hosting->lanConnected());
  p.order = std::move(order);
  if (forStations && c_.printers) {
    p.printers = c_.printers;
    // The station's printers take the wide ticket: the own roll's one, unless that roll is a serial head.
    if (p.collection || !serial)
      p.stationTicket = p.ticket;
    else
      p.stationTicket = ticketFor(p.order);
  }
  co_return p;
}

QCoro::Task<PrintResult> FeedKitchen::printKitchen(Order order) {
  // The caller is owed a result: a feed closed before the ticket was made answers so.
  const Kept<Planned> planned = co_await keepingFailure(plan(std::move(order), false));
  if (planned.ownerGone()) co_return PrintResult(PrintOutcome::notSent, QStringLiteral("The feed was closed"));
  if (planned.failed()) planned.rethrow();
  const PrintResult printed = co_await printPlanned(*planned.value);
  co_return printed;
}

// A made ticket on the device's own roll, or on a paired Star printer; drawn by the hub where it draws them.
QCoro::Task<PrintResult> FeedKitchen::printPlanned(Planned p) {
  if (const auto paired = co_await p.star->saved()) {
    const bool printed = co_await p.star->printReceipt(p.ticket);
    if (printed)
      co_return PrintResult(PrintOutcome::printed,
                            QStringLiteral("Printed on ") + paired->toMap().value(QStringLiteral("model")).toString());
    co_return PrintResult(PrintOutcome::notSent, QStringLiteral("The Star printer did not answer"));
  }
  std::optional<QByteArray> drawn;
  if (p.drawOnHub) {
    const HubDrawn answer = co_await p.hubTicket->draw(p.order, p.rollDots < paper::kWideDots ? 32 : 48, p.station);
    if (answer.answered && !answer.bytes)
      co_return PrintResult(PrintOutcome::printed, QStringLiteral("nothing on this station"));
    drawn = answer.bytes;
  }
  ReceiptPrintOptions options;
  options.width = p.rollDots;
  options.asText = true;
  options.ownRoll = true;
  options.drawn = drawn;
  const PrintResult printed = co_await p.roll->print(p.ticket, options);
  co_return printed;
}

QCoro::Task<> FeedKitchen::printAndRemember(Planned p, Remembered r) {
  FeedMemory& memory = *r.memory;
  DevLog& log = *r.log;
  const QString shortRef = p.order.shortRef();
  const bool marked = co_await memory.beginPrint(r.key);  // on disk before a byte goes out
  (void)marked;  // a mark that could not be written is logged; the ticket still prints
  const PrintResult result = co_await printPlanned(p);
  bool printedHere = result.outcome == PrintOutcome::printed;
  bool unsure = result.outcome == PrintOutcome::unconfirmed;
  bool anywhere = !result.noPrinter;

  // What the device's own printer did is logged and reported as it is.
  if (printedHere) {
    log.add(kPrint, QStringLiteral("Order ticket printed for #") + shortRef, r.kind);
    runDetached(reportPrint(r.session, p.order.id, r.reportStation, QStringLiteral("printed"), QStringLiteral("local"),
                            std::nullopt),
                QPointer<DevLog>(&log), kPrint, QStringLiteral("reporting a print"));
  } else {
    log.add(kPrint, QStringLiteral("Order ticket did NOT print for #") + shortRef,
            r.kind + QStringLiteral(" — ") + result.message, LogLevel::warn);
    if (!result.noPrinter && !r.retry)
      runDetached(reportPrint(r.session, p.order.id, r.reportStation, QStringLiteral("failed"), std::nullopt,
                              result.message),
                  QPointer<DevLog>(&log), kPrint, QStringLiteral("reporting a print"));
  }

  // Then the station's printers get the ticket (never after an unconfirmed hand-over: it may be on paper). The
  // shop's printers are the hub's while it is linked: only the device's own are asked then, and with none of
  // those the hub's ticket is the one.
  bool hubsTicket = false;
  if (result.outcome == PrintOutcome::notSent && p.printers && p.stationTicket) {
    if (p.hubPrints && !p.printers->reaches(p.station, true)) {
      hubsTicket = true;
      log.add(kPrint, QStringLiteral("Order ticket for #") + shortRef + QStringLiteral(" left to the shop hub's printers"),
              r.kind);
    } else {
      anywhere = anywhere || !p.printers->printers().empty();
      // Nothing is on paper yet: the mark goes while the printers are asked whether they can print and the ticket
      // is drawn, and comes back right before the first byte goes out. A stop in between leaves the ticket owed.
      co_await memory.printNotStarted(r.key);
      StationPrinters::BeforeBytes mark = [memory = &memory, key = r.key] { return markPrinting(memory, key); };
      const PrintResult viaStation =
          co_await p.printers->printForResult(p.station, *p.stationTicket, p.hubPrints, std::move(mark));
      printedHere = viaStation.outcome == PrintOutcome::printed;
      unsure = viaStation.outcome == PrintOutcome::unconfirmed;
    }
  }

  // A ticket that reached no printer is tried again later; one that may be on paper never.
  if (printedHere || unsure || hubsTicket) {
    memory.printDone(r.key);
    r.registry->addAll(registryKeysOf(p.order));
  } else if (!anywhere) {
    memory.printDone(r.key);  // no printer at all here: nothing to try again
  } else {
    memory.printFailed(r.key, r.keys);
  }
}

void FeedKitchen::queueCancel(const Order& order) { printQueue_.push_back(KitchenJob{order, false, true}); }

void FeedKitchen::printSoon() {
  if (!printQueue_.empty()) QTimer::singleShot(0, this, [this] { c_.spawn(printLoop(), "printing kitchen tickets"); });
}

void FeedKitchen::queuePrint(const Order& order, bool retry, bool hubsPrinters) {
  const QString key = feed::copyKeyOf(order);
  if (queuedKeys_.contains(key)) return;
  queuedKeys_.insert(key);
  // Owed from now on: if the till stops before it prints, the next feed prints it.
  s_.memory.owe(key, feed::keysOf(order));
  printQueue_.push_back(KitchenJob{order, retry, false, hubsPrinters});
}

QCoro::Task<> FeedKitchen::printLoop() {
  if (printLoopRunning_) co_return;
  printLoopRunning_ = true;
  while (!printQueue_.empty()) {
    KitchenJob job = std::move(printQueue_.front());
    printQueue_.pop_front();
    co_await scope_(printOne(std::move(job)));
  }
  printLoopRunning_ = false;
}

QCoro::Task<> FeedKitchen::printOne(KitchenJob job) {
  if (job.cancel) {
    ReceiptPrintOptions options;
    options.width = (c_.printers && c_.printers->integratedWide()) ? 576 : 384;
    options.asText = true;
    options.ownRoll = true;
    Receipt ticket = kitchen_ticket::buildCancellationTicket(job.order, c_.station);
    // The cancellation is remembered as handled before its ticket goes out.
    Preferences& prefs = s_.prefs;
    co_await scope_(prefs.written());
    co_await scope_(printCancellation(ownRoll_, &s_.printed, std::move(ticket), options, job.order.id));
    co_return;
  }

  // Made while the feed is here; printed, reported and remembered by a step that finishes without it.
  Planned planned = co_await scope_(plan(job.order, true, job.hubsPrinters));
  Remembered r;
  r.memory = &s_.memory;
  r.registry = &s_.printed;
  r.log = &s_.log;
  r.session = c_.session;
  r.key = feed::copyKeyOf(job.order);
  r.keys = feed::keysOf(job.order);
  r.kind = ticketKind();
  r.reportStation = c_.station.isEmpty() ? kKitchen : c_.station;
  r.retry = job.retry;
  const QString key = r.key;
  co_await scope_(printAndRemember(std::move(planned), std::move(r)));
  queuedKeys_.remove(key);
}

void FeedKitchen::retryFailedPrints() {
  FeedMemory& memory = s_.memory;
  if (memory.retries().isEmpty() || c_.disposed) return;
  const bool kitchen = c_.kitchenDevice();
  const bool unpaidToKitchen = c_.session && c_.session->unpaidToKitchen();
  const bool canPrint = printCondition();
  const QDateTime now = s_.clock.now();
  bool queued = false;
  for (const Order& o : std::as_const(lastWorking_)) {
    const QString key = feed::copyKeyOf(o);
    const auto it = memory.retries().constFind(key);
    if (it == memory.retries().constEnd() || queuedKeys_.contains(key) || memory.printing(key)) continue;
    if (!feed::isKitchens(o, kitchen, unpaidToKitchen)) {
      memory.dropRetry(key);  // the kitchen has moved on: the ticket is no longer wanted
      continue;
    }
    if (it->tries >= options_.printTries) {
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
    if (it->tries > 0 && it->lastTry.isValid() && it->lastTry.msecsTo(now) < options_.printRetryEveryMs) continue;
    queuePrint(o, it->tries > 0);
    queued = true;
  }
  if (queued) printSoon();
}

// --- designs and the ruler -------------------------------------------------------------------------------------------

QCoro::Task<> FeedKitchen::syncPrintTemplate() {
  std::optional<QString> token = c_.deviceToken;
  if (!token && c_.session) token = c_.session->fields().deviceToken;
  if (!token || token->isEmpty()) co_return;
  try {
    HttpRequest request;
    request.url = QUrl(c_.apiBase() + QStringLiteral("/api/device/print-template"));
    request.headers = c_.headers();
    request.timeoutMs = options_.templateTimeoutMs;
    const HttpResponse response = co_await scope_(s_.http.send(std::move(request)));
    if (response.status != 200) co_return;
    const std::optional<Json> body =
        jr::parse(std::string_view(response.body.constData(), size_t(response.body.size())));
    if (!body || !body->is_object()) co_return;
    const QString version = jr::textOr(*body, {"version"});
    if (!version.isEmpty() && printTemplateVersion_ && version == *printTemplateVersion_) co_return;
    const auto templates = body->find("templates");
    if (templates == body->end() || !templates->is_object()) co_return;
    printTemplates_ = *templates;
    printTemplateVersion_ = version;
    s_.templates.apply(printTemplates_, version);
    s_.prefs.setString(TerminalState::kDesignsKey, QString::fromStdString(printTemplates_.dump()));
    if (!version.isEmpty()) s_.prefs.setString(TerminalState::kDesignsVersionKey, version);
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // The designs in hand stay in use.
  }
}

QCoro::Task<PrintResult> FeedKitchen::printRuler() {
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
