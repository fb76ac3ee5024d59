/*
 * Builds the services in the order they need one another and lets them go with the users first.
 * The roots' `prefs` and `log` are asked anew on each `makeServices`, so after a restart the new
 * services sit on the newly opened stores. `newSession` and `newManager` need only the roots and
 * the members that live as long as the graph, while `feedServices` hands out what `makeServices`
 * made.
 */
#include "support/graph/service_graph.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace tavrin::test {

// `http` reads `roots.clock` before `roots` is moved from, because `roots_` is declared last in
// the class and so initialised last.
ServiceGraph::ServiceGraph(GraphRoots roots)
    : http(roots.clock, ZoneClientOptions{{QStringLiteral("support.invalid")}}),
      selfUpdate(http),
      roots_(std::move(roots)) {}

ServiceGraph::~ServiceGraph() { dropServices(); }

void ServiceGraph::makeServices(PrinterTimeouts timeouts) {
  Preferences& prefs = roots_.prefs();
  DevLog& log = roots_.log();
  // Drop earlier services before making new ones: this line already frees the old settings while
  // the old printers made over them still stand.
  printerSettings = std::make_unique<StoredPrinterSettings>(prefs);
  raw = std::make_unique<RawPrinter>(channels, log);
  receiptPrinter = std::make_unique<ReceiptPrinter>(channels, *printerSettings, log);
  star = std::make_unique<StarXpand>(channels);
  starPrinting = std::make_unique<StarPrinting>(prefs, *star);
  printers = std::make_unique<StationPrinters>(prefs, log, *printerSettings, *receiptPrinter, *starPrinting, *raw,
                                               timeouts);
  printers->load();
  hubTicket = std::make_unique<HubTicket>(log, roots_.clock, ticketDevice);
  templates = std::make_unique<PrintTemplates>(prefs, log, http, ticketDevice);
  registry = std::make_unique<PrintedRegistry>(prefs, log);
  memory = std::make_unique<FeedMemory>(prefs, log, roots_.clock);
}

bool ServiceGraph::printsEnded(int timeoutMs) {
  if (!printers || printers->printsUnderWay() == 0) return true;
  return waitUntil([&] { return printers->printsUnderWay() == 0; }, timeoutMs);
}

void ServiceGraph::dropServices() {
  // A print still under way goes on with the services it was started with: it ends before they go.
  if (!printsEnded()) {
    const char* what = "a print was still under way when the printing services were let go";
    // `current_test_info` is null outside a running test, as in a separate host program; a warning
    // then takes the place of the test failure.
    if (::testing::UnitTest::GetInstance()->current_test_info()) ADD_FAILURE() << what;
    else qWarning("%s", what);
  }
  // Users go before what they were made with, `printers` before `raw`, `starPrinting` before
  // `star`. Resetting an empty pointer does nothing, so the destructor may repeat an explicit
  // drop.
  memory.reset();
  registry.reset();
  printers.reset();
  templates.reset();
  hubTicket.reset();
  starPrinting.reset();
  star.reset();
  receiptPrinter.reset();
  raw.reset();
  printerSettings.reset();
}

std::unique_ptr<DeviceSession> ServiceGraph::newSession(const SessionOptions& options, SessionLinks links,
                                                        LocalStore* store) {
  return std::make_unique<DeviceSession>(SessionServices{roots_.prefs(), roots_.secrets, roots_.log(), roots_.clock,
                                                         http, brand, selfUpdate, store},
                                         links, options);
}

std::unique_ptr<ManagerSession> ServiceGraph::newManager(std::function<QString()> apiBase, HttpClient* client) {
  return std::make_unique<ManagerSession>(ManagerServices{roots_.secrets, roots_.prefs(), roots_.clock,
                                                          client ? *client : http, roots_.log(), std::move(apiBase)});
}

FeedServices ServiceGraph::feedServices() {
  return FeedServices{roots_.prefs(), roots_.log(), roots_.clock, http,       *registry,  *memory,
                      channels,       *printerSettings, *starPrinting, *hubTicket, *templates, brand};
}

}  // namespace tavrin::test
