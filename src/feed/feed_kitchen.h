#pragma once
// The feed's kitchen printing: kitchen (or collection) tickets once per order and cancellation tickets, printed
// one at a time from a queue, on the device's own roll (or a paired Star printer) and then the station's printers;
// what is printed, under way and owed kept in `FeedMemory` across restarts, failed tickets tried again; the ticket
// designs from the cloud; the ruler.

#include "core/platform/task_scope.h"
#include "printing/receipt.h"
#include "printing/receipt_printer.h"
#include "feed/feed_core.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <deque>
#include <memory>

namespace tavrin {

class DevLog;
class DeviceSession;
class FeedMemory;
class HubTicket;
class PrintedRegistry;
class StarPrinting;
class StationPrinters;

class FeedKitchen : public QObject {
 public:
  explicit FeedKitchen(FeedCore& core);
  ~FeedKitchen() override;

  // At load: the designs stored by the last fetch.
  void loadDesigns();
  // Tickets still waiting are owed: the next feed prints them.
  void dispose();

  // Whether this device prints kitchen tickets now.
  bool printCondition() const;
  // A till that prints kitchen tickets only while its hub link is down (no hub here, not a kitchen display, not
  // set to print arrivals).
  bool printsOnlyWithoutTheHub() const;
  // Queues the order's kitchen ticket (once per order), owed from now on. `hubsPrinters`: the order came in while
  // this device was restarting and a hub another device hosts is named; the hub printed it on the shop's printers
  // as it took it, so they are left to the hub even before this device's new link reports.
  void queuePrint(const Order& order, bool retry, bool hubsPrinters = false);
  // Queues a cancellation ticket for the own roll.
  void queueCancel(const Order& order);
  // Prints what is queued from the next turn of the event loop on.
  void printSoon();
  // The orders of the last apply, from which failed tickets are tried again.
  void setLastWorking(QList<Order> working) { lastWorking_ = std::move(working); }
  void retryFailedPrints();
  // Whether no kitchen ticket is waiting to be printed or being printed.
  bool printQueueIdle() const { return !printLoopRunning_ && printQueue_.empty(); }

  QString ticketKind() const;
  // The order's kitchen or collection ticket for this device.
  Receipt ticketFor(const Order& order, bool tallIsWide = true) const;
  std::optional<Json> getTemplateBlocks() const;
  QCoro::Task<PrintResult> printKitchen(Order order);
  QCoro::Task<> syncPrintTemplate();
  QCoro::Task<PrintResult> printRuler();

  // The device's own roll, shared with the prints under way.
  std::shared_ptr<ReceiptPrinter> ownRoll() const { return ownRoll_; }
  const Json& printTemplates() const { return printTemplates_; }
  const std::optional<QString>& printTemplateVersion() const { return printTemplateVersion_; }

 private:
  // A kitchen ticket waiting to be printed.
  struct KitchenJob {
    Order order;
    bool retry = false;   // a ticket that failed before
    bool cancel = false;  // a cancellation ticket for the own roll
    bool hubsPrinters = false;  // the shop's printers are left to the hub (see `queuePrint`)
  };

  // A ticket made for printing: what it needs, taken from the feed while it is here.
  struct Planned {
    Order order;
    Receipt ticket;                        // for the own roll (or a paired Star printer)
    std::optional<Receipt> stationTicket;  // for the station's printers, when they are asked
    std::shared_ptr<ReceiptPrinter> roll;
    const StarPrinting* star = nullptr;
    HubTicket* hubTicket = nullptr;
    QPointer<StationPrinters> printers;
    QString station;
    int rollDots = 0;
    bool collection = false;
    bool drawOnHub = false;  // the hub draws the ticket for a graphic roll
    // Linked to a shop hub that another device hosts: the hub prints each order it takes on the shop's network
    // printers, so this device leaves those to it and prints on its own printers only.
    bool hubPrints = false;
  };
  // Where a printed ticket is reported and remembered.
  struct Remembered {
    FeedMemory* memory = nullptr;
    PrintedRegistry* registry = nullptr;
    DevLog* log = nullptr;
    QPointer<DeviceSession> session;
    QString key;
    QStringList keys;
    QString kind;
    QString reportStation;
    bool retry = false;
  };

  QCoro::Task<> printLoop();
  QCoro::Task<> printOne(KitchenJob job);
  QCoro::Task<Planned> plan(Order order, bool forStations, bool hubsPrinters = false);
  // The steps that finish without the feed: they touch nothing of it.
  static QCoro::Task<PrintResult> printPlanned(Planned p);
  static QCoro::Task<> printAndRemember(Planned p, Remembered r);

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  std::shared_ptr<ReceiptPrinter> ownRoll_;  // shared with the prints under way
  Json printTemplates_ = Json::object();
  std::optional<QString> printTemplateVersion_;
  std::deque<KitchenJob> printQueue_;
  bool printLoopRunning_ = false;
  QSet<QString> queuedKeys_;
  QList<Order> lastWorking_;
  TaskScope scope_;
};

}  // namespace tavrin
