#pragma once
// The application's services as the tests and benchmarks build them: one builder, wired as the application's
// context wires them, so that a new service (or a new dependency of one) is added here once.
//
// The fixture keeps what it varies itself: the clock, the secure store (an in-memory one, or one that can be told
// to refuse), and the preferences store and device log, which a test may drop and open again as after a restart.
// The graph owns the rest: the HTTP client, the build check, the brand, the native channels, the ticket device,
// and, once `makeServices` ran, the printing services, the printed-order registry and the kitchen memory. The
// device session it makes belongs to the caller.

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/printed_registry.h"
#include "net/zone_client.h"
#include "printing/printer_link.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "printing/tickets/hub_ticket.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_device.h"
#include "roles/manager/manager_session.h"
#include "feed/feed_core.h"
#include "feed/feed_memory.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "starxpand/starxpand.h"

#include <functional>
#include <memory>

namespace tavrin {
class LocalStore;
}

namespace tavrin::test {

// What the fixture keeps itself; the preferences store and the device log are asked for whenever services are
// made, since a restart opens new ones.
struct GraphRoots {
  const Clock& clock;
  SecureStore& secrets;
  std::function<Preferences&()> prefs;
  std::function<DevLog&()> log;
};

class ServiceGraph {
 public:
  explicit ServiceGraph(GraphRoots roots);
  virtual ~ServiceGraph();
  ServiceGraph(const ServiceGraph&) = delete;
  ServiceGraph& operator=(const ServiceGraph&) = delete;

  // Makes the printing services (the printer list loaded, its network time-outs `timeouts`), the printed-order
  // registry and the kitchen memory over the current preferences store and device log.
  void makeServices(PrinterTimeouts timeouts = {});
  // Lets them go (before the preferences store they write to), as the end of the process does, once the prints
  // still under way have ended.
  void dropServices();
  // Waits until no print started on the printing services is under way; false when one still is after
  // `timeoutMs`.
  bool printsEnded(int timeoutMs = 10000);

  // A device session over the graph's services, with `store` as its device database (none: not open).
  std::unique_ptr<DeviceSession> newSession(const SessionOptions& options, SessionLinks links = {},
                                            LocalStore* store = nullptr);
  // The manager session over the graph's services (or `http`, when given), asking `apiBase` for the manager API.
  std::unique_ptr<ManagerSession> newManager(std::function<QString()> apiBase, HttpClient* http = nullptr);
  // What a live order feed is given; `makeServices` must have run.
  FeedServices feedServices();

  ZoneClient http;
  SelfUpdate selfUpdate;
  BrandState brand;
  NativeChannels channels;
  FixedTicketDevice ticketDevice;

  std::unique_ptr<StoredPrinterSettings> printerSettings;
  std::unique_ptr<RawPrinter> raw;
  std::unique_ptr<ReceiptPrinter> receiptPrinter;
  std::unique_ptr<StarXpand> star;
  std::unique_ptr<StarPrinting> starPrinting;
  std::unique_ptr<StationPrinters> printers;
  std::unique_ptr<HubTicket> hubTicket;
  std::unique_ptr<PrintTemplates> templates;
  std::unique_ptr<PrintedRegistry> registry;
  std::unique_ptr<FeedMemory> memory;

 private:
  GraphRoots roots_;
};

}  // namespace tavrin::test
