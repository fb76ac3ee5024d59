/*
 * Keeps kitchen tickets that failed to print and tries them again in order. A pass moves the
 * waiting tickets out first, so failures reported while it awaits a printer gather in the emptied
 * list and are joined on at the end.
 */
#include "tables/kitchen_reprints.h"

#include "printing/receipt_printer.h"
#include "printing/station_printers.h"

#include <QPointer>

#include <utility>

namespace tavrin {

namespace {
// At most this many tickets are kept; the oldest go first.
constexpr int kKept = 20;
}  // namespace

void KitchenReprints::failed(std::optional<QString> station, Receipt ticket, QString why) {
  tickets_.push_back(Ticket{std::move(station), std::move(ticket), std::move(why)});
  while (tickets_.size() > kKept) tickets_.removeFirst();
}

QCoro::Task<bool> KitchenReprints::printAgain(StationPrinters* printers, ReceiptPrinter& ownRoll) {
  if (printing_) co_return tickets_.isEmpty();
  printing_ = true;
  // The printers may be destroyed during any await, so each station ticket checks this guarded
  // pointer anew; once it is null, the ticket stays in the list.
  QPointer<StationPrinters> alive(printers);
  const QList<Ticket> waiting = std::exchange(tickets_, {});
  QList<Ticket> left;
  for (const Ticket& t : waiting) {
    if (t.station) {
      bool took = false;
      if (alive) took = co_await alive->printFor(*t.station, t.receipt);
      if (!took) left.push_back(Ticket{t.station, t.receipt, QStringLiteral("no printer of ") + *t.station + QStringLiteral(" took it")});
      continue;
    }
    const PrintResult r = co_await ownRoll.print(t.receipt);
    if (r.outcome == PrintOutcome::notSent) left.push_back(Ticket{t.station, t.receipt, r.message});
  }
  // Tickets that failed meanwhile come after the ones tried here.
  left.append(tickets_);
  tickets_ = std::move(left);
  printing_ = false;
  co_return tickets_.isEmpty();
}

}  // namespace tavrin
