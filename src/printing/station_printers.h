#pragma once
// The printers this device prints on, each tied to the stations (kitchen, bar, counter, ...) whose tickets it
// takes, and the routing of a ticket to them.
//
// The list lives in the preferences ("app.stationPrinters"), is edited on the device's printer screen and by
// remote jobs, and is merged with the printers that the cloud sends in the device profile (`applyServer`).
// `printFor(station, receipt)` is the one way in which a ticket reaches paper: the paired Star printer for the
// counter, every printer that serves the station, the station's backups when all of those refused, and last the
// device's own roll. Printing never fails to its caller; its account goes to the device log on "print".

#include "core/domain/json.h"
#include "printing/printer_link.h"
#include "printing/receipt.h"
#include "printing/station_printer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace tavrin {

class DevLog;
class Preferences;
class PrinterSettings;
class RawPrinter;
class ReceiptPrinter;
class StarPrinting;

class StationPrinters : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList printers READ printerList NOTIFY changed)

 public:
  static constexpr const char* kPrefsKey = "app.stationPrinters";
  // ESC p 0 25 250, ESC p 1 25 250: a 50 ms pulse on drawer pin 2 with 500 ms off, then the same on pin 5.
  static const QByteArray kDrawerPulse;

  // The services it keeps its list in and prints through. They belong to the application and outlive this
  // object and every print it has started: a print that is still under way when this object goes uses only them.
  // `timeouts`: the network printers' time-outs (tests shorten them).
  StationPrinters(Preferences& prefs, DevLog& log, const PrinterSettings& settings, ReceiptPrinter& ownRoll,
                  const StarPrinting& star, const RawPrinter& spooler, PrinterTimeouts timeouts = {},
                  QObject* parent = nullptr);
  ~StationPrinters() override;

  const std::vector<StationPrinter>& printers() const { return printers_; }
  QVariantList printerList() const;

  // Reads the stored list; an unreadable text leaves the list as far as it was read (the device log says so).
  // Notifies in every case. Edits are saved only once the list has been loaded.
  void load();
  // Each edit saves and notifies; a save that cannot be written throws, after the edit.
  void add(StationPrinter printer);
  void removeAt(int index);
  // Sets the paper of the integrated printer, adding one (empty station and host) when there is none. The same
  // width again neither saves nor notifies.
  void setIntegratedWide(bool wide);
  // Merges the cloud's printer list (the device profile's or the branch policy's "stationPrinters"): the cloud's
  // entries follow the cloud, the device's own stay unless the cloud names the same place. Saves and notifies
  // only when something changed.
  void applyServer(const Json& list);

  // The `wide` flag of the first integrated printer; false without one.
  bool integratedWide() const;
  // The own roll's width in dots: the wide head's when `integratedWide`, else the narrow head's.
  int ownRollWidth() const;

  // Routes a ticket to the printers of a station; true when a printer took it. Never fails.
  QCoro::Task<bool> printFor(QString station, Receipt receipt);
  // The same with the route's outcome: `printed` when a printer took it; `unconfirmed` when it ended with the
  // ticket handed to the own roll without a confirmation (it may be on paper: nothing may print it again);
  // otherwise `notSent`, with what the last printer tried said.
  // With `leaveShopPrinters`, the shop's network printers that the cloud gave every device (those the shop hub
  // prints each order it takes on) are left out: a device linked to the hub prints only on its own.
  // `beforeBytes`, when given, is awaited once, right before the first byte of the ticket goes to any printer (after
  // the status probe and the raster): a caller that must remember a print under way marks it there, so that a stop
  // before it leaves nothing on paper and nothing marked.
  using BeforeBytes = std::function<QCoro::Task<>()>;
  QCoro::Task<PrintResult> printForResult(QString station, Receipt receipt, bool leaveShopPrinters = false,
                                          BeforeBytes beforeBytes = {});
  // Whether a network or spooled printer would take a ticket of the station, leaving out the shop's printers as
  // `printForResult` does.
  bool reaches(const QString& station, bool leaveShopPrinters) const;
  // Sends the drawer pulse to the counter printers; true when at least one took it. Never fails.
  QCoro::Task<bool> kickDrawer();

  // The network printers' link (sending raw bytes, the status probe), with this list's time-outs.
  const PrinterLink& link() const { return services_.link; }

  // Prints and drawer kicks started here and not ended yet, this object gone or not (diagnostics; whoever lets
  // the services go waits for it to reach 0).
  int printsUnderWay() const { return *services_.underWay; }

 Q_SIGNALS:
  void changed();

 private:
  // What a print needs, copied into the print when it starts.
  struct Services {
    DevLog& log;
    const PrinterSettings& settings;
    ReceiptPrinter& ownRoll;
    const StarPrinting& star;
    const RawPrinter& spooler;
    PrinterLink link;
    std::shared_ptr<int> underWay;  // prints under way, shared with them
  };
  class Route;

  void save();
  void log(const QString& message, const QString& detail) const;

  Preferences& prefs_;
  Services services_;
  std::vector<StationPrinter> printers_;
  bool loaded_ = false;  // nothing is saved before the stored list has been read
};

}  // namespace tavrin
