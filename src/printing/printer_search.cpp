/*
 * Runs the Star search and the network sweep side by side and reports each through the same
 * callback, turning a failed or absent search into empty hits.
 */
#include "printing/printer_search.h"

#include "core/platform/tasks.h"
#include "printing/printer_scan.h"

namespace tavrin {

namespace {

QCoro::Task<> searchStar(StarXpand* bridge, std::function<void(const PrinterHits&)> landed) {
  PrinterHits hits;
  if (bridge) {
    const Kept<QList<StarXpandPrinter>> found = co_await keepingFailure(bridge->findPrinters());
    // A failed search leaves no value, so the hits stay empty and the callback below still runs.
    if (found.value) hits.stars = *found.value;
  }
  landed(hits);
}

QCoro::Task<> searchNetwork(const PrinterScan* scan, int port, std::function<void(const PrinterHits&)> landed) {
  PrinterHits hits;
  if (scan) {
    const Kept<QStringList> found = co_await keepingFailure(scan->sweep(port));
    if (found.value) hits.addresses = *found.value;
  }
  landed(hits);
}

}  // namespace

QCoro::Task<> searchPrinters(PrinterSearchParts parts, std::function<void(const PrinterHits&)> landed) {
  // Both start now; whichever ends first lands first.
  QCoro::Task<> star = searchStar(parts.bridge, landed);
  QCoro::Task<> network = searchNetwork(parts.scan, parts.port, landed);
  // The order of these waits does not delay the network hits, since each search calls the callback
  // itself.
  co_await std::move(star);
  co_await std::move(network);
}

}  // namespace tavrin
